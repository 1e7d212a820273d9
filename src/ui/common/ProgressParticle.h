// Sparks at the tip of a growing bar: placed on a ParticleEmitter three levels under a Slider
// used as a bar (bar → area → handle → sparks). Every frame the bar's size differs from the last
// one seen, the sparks burst, and from the second change on the progress sound plays softly.
// Main thread only.
#pragma once

#include "engine/ui/Component.h"
#include "engine/ui/ParticleEmitter.h"
#include "engine/ui/Slider.h"

namespace sprout {

class ProgressParticle final : public engine::ui::Component {
  public:
    static constexpr int kBurst = 6;
    static constexpr float kSoundFactor = 0.3f;

    explicit ProgressParticle(engine::ui::Node& owner);

  private:
    void Update();

    engine::ui::ParticleEmitter* _particleSystem = nullptr;
    engine::ui::Slider* _scrollbar = nullptr;
    bool started_ = false;
    float lastSize = 0;
};

}  // namespace sprout
