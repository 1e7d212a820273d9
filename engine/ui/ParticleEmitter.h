// A simple particle image effect: sprites (or tinted squares without one) emitted from the pivot
// of its node, in bursts (Burst) and continuously (rate per second while playing). Each particle
// flies at `speed` in a direction within `spread` degrees around `angle`, falls with `gravity`,
// grows from startSize to endSize and, with `fade`, fades out over its lifetime. Click effects
// burst once; progress bars emit while they fill.
//
// Particles live in canvas units relative to the node's pivot (y up), scaled with the node; the
// renderer draws them over the node's own graphic. Simulated on FrameLoop::Current() (game time)
// every frame while the node lives, when a loop exists at construction; Simulate() steps it by
// hand otherwise. The pool has a fixed capacity (allocated once; a frame allocates nothing):
// particles beyond it are not emitted. Randomness is a seeded generator per emitter, so a test
// sees the same particles every run. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Texture.h"
#include "engine/ui/Color.h"
#include "engine/ui/Component.h"
#include "engine/ui/Vec2.h"

namespace engine::ui {

class ParticleEmitter final : public Component {
  public:
    struct Particle {
        Vec2 position;  // canvas units from the pivot, y up
        Vec2 velocity;  // canvas units per second
        float age = 0;
        float lifetime = 0;
        float rotation = 0;  // degrees, counter-clockwise
        float spin = 0;      // degrees per second
        bool alive = false;
    };

    explicit ParticleEmitter(Node& owner, int capacity = 64);

    std::shared_ptr<const Texture> sprite;  // none: squares of `color`
    Color color;
    float lifetime = 0.8f;  // seconds
    float speed = 400;      // canvas units per second
    float angle = 90;       // degrees, 0 = right, 90 = up
    float spread = 360;     // degrees around `angle`
    float rate = 0;         // particles per second while playing
    float startSize = 32;   // canvas units
    float endSize = 8;
    float gravity = 0;    // canvas units per second², downwards
    float spinRange = 0;  // each particle spins at up to ± this many degrees per second
    bool fade = true;
    bool playing = false;  // continuous emission on or off

    void Burst(int count);
    void Simulate(float seconds);
    void Clear();

    int Capacity() const { return static_cast<int>(particles_.size()); }
    int AliveCount() const { return alive_; }
    // Every slot of the pool; only those with `alive` set are drawn.
    std::span<const Particle> Particles() const { return particles_; }
    // A particle's size and colour at its age.
    float SizeOf(const Particle& p) const;
    Color ColorOf(const Particle& p) const;

    void Seed(std::uint32_t seed) { random_ = seed ? seed : 1; }

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;

  private:
    void Emit();
    float Random01();

    std::vector<Particle> particles_;
    int alive_ = 0;
    float pending_ = 0;  // fractional particles owed by the rate
    std::uint32_t random_ = 0x9E3779B9u;
};

}  // namespace engine::ui
