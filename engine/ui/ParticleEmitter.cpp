/*
 * Runs a fixed pool of particles. Simulate ages and moves the live ones, frees those past their
 * lifetime, then emits what the rate owes; Burst fills free slots directly. SizeOf and ColorOf
 * derive the look from age on demand. The alive count must match the slots' flags, because Burst
 * relies on it to stop.
 */
#include "engine/ui/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/FrameLoop.h"
#include "engine/ui/Node.h"

namespace engine::ui {

ParticleEmitter::ParticleEmitter(Node& owner, int capacity)
    : Component(owner), particles_(static_cast<size_t>(std::max(capacity, 0))) {
    if (FrameLoop* loop = FrameLoop::Current()) {
        loop->OnUpdate(owner.Life(), [this, loop] {
            if (IsActiveAndEnabled())
                Simulate(static_cast<float>(loop->DeltaTime()));
        });
    }
}

float ParticleEmitter::Random01() {
    // xorshift32: cheap, and the same sequence every run for a given seed.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    // The top 24 bits fit a float exactly, so the result is at least 0 and below 1. The state must
    // not be zero, or it would stay zero; Seed turns 0 into 1.
    return static_cast<float>(random_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEmitter::Emit() {
    auto slot = std::find_if(particles_.begin(), particles_.end(),
                             [](const Particle& p) { return !p.alive; });
    if (slot == particles_.end())
        return;
    // With angle 90 and spread 60 the direction falls between 60 and 120 degrees.
    const float degrees = angle + (Random01() - 0.5f) * spread;
    const float radians = degrees * std::numbers::pi_v<float> / 180;
    *slot = Particle{};
    slot->velocity = Vec2{std::cos(radians), std::sin(radians)} * speed;
    slot->lifetime = std::max(lifetime, 1e-3f);
    slot->spin = (Random01() * 2 - 1) * spinRange;
    slot->alive = true;
    ++alive_;
}

void ParticleEmitter::Burst(int count) {
    for (int i = 0; i < count && alive_ < Capacity(); ++i)
        Emit();
}

void ParticleEmitter::Clear() {
    for (auto& p : particles_)
        p.alive = false;
    alive_ = 0;
    pending_ = 0;
}

void ParticleEmitter::Simulate(float seconds) {
    if (seconds <= 0)
        return;
    for (auto& p : particles_) {
        if (!p.alive)
            continue;
        p.age += seconds;
        // Retired before emission below, so a slot freed in this step can be reused in it.
        if (p.age >= p.lifetime) {
            p.alive = false;
            --alive_;
            continue;
        }
        p.velocity.y -= gravity * seconds;
        p.position = p.position + p.velocity * seconds;
        p.rotation += p.spin * seconds;
    }
    if (!playing || rate <= 0)
        return;
    // Owed particles beyond the pool are dropped, not saved up for a burst later.
    pending_ = std::min(pending_ + rate * seconds, static_cast<float>(Capacity()));
    // Rate 30 over 0.05 s owes 1.5: one particle now, and 0.5 stays for the next step.
    while (pending_ >= 1) {
        pending_ -= 1;
        Burst(1);
    }
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1;
    return startSize + (endSize - startSize) * t;
}

Color ParticleEmitter::ColorOf(const Particle& p) const {
    Color c = color;
    if (fade && p.lifetime > 0)
        c.a *= 1 - std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return c;
}

// Settings and generator state are copied, live particles are not: the copy starts empty.
std::unique_ptr<Component> ParticleEmitter::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<ParticleEmitter>(owner, Capacity());
    CopyBaseTo(*copy);
    copy->sprite = sprite;
    copy->color = color;
    copy->lifetime = lifetime;
    copy->speed = speed;
    copy->angle = angle;
    copy->spread = spread;
    copy->rate = rate;
    copy->startSize = startSize;
    copy->endSize = endSize;
    copy->gravity = gravity;
    copy->spinRange = spinRange;
    copy->fade = fade;
    copy->playing = playing;
    copy->random_ = random_;
    return copy;
}

}  // namespace engine::ui
