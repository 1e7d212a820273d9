/*
 * Watches a slider's value each frame and answers a change with a particle burst and, in most
 * cases, a sound. The emitter and the slider are looked up once, at the first update, and kept as
 * plain pointers.
 */
#include "src/ui/common/ProgressParticle.h"

#include "engine/core/FrameLoop.h"
#include "engine/ui/Node.h"
#include "src/audio/AudioController.h"
#include "src/audio/SoundAudioNames.h"

namespace sprout {

ProgressParticle::ProgressParticle(engine::ui::Node& owner) : Component(owner) {
    engine::FrameLoop::Require().OnUpdate(owner.Life(), [this] { Update(); });
}

void ProgressParticle::Update() {
    if (!started_) {
        // At the first frame the template is whole: the bar is three levels up.
        started_ = true;
        _particleSystem = Owner().GetComponent<engine::ui::ParticleEmitter>();
        engine::ui::Node* bar = &Owner();
        // The walk stops at the top of a shallower tree. Without a slider there, later updates
        // return early, since the lookup is not repeated.
        for (int i = 0; i < 3 && bar; ++i)
            bar = bar->Parent();
        _scrollbar = bar ? bar->GetComponent<engine::ui::Slider>() : nullptr;
    }
    // While the node is hidden lastSize stays as it was, so a change made meanwhile is noticed
    // once it is active again.
    if (!_scrollbar || !Owner().ActiveInHierarchy())
        return;
    const float size = _scrollbar->Value();
    if (size == lastSize)
        return;
    // A change away from 0 is silent: 0 to 0.1 only bursts, 0.1 to 0.2 also sounds. The same holds
    // after the bar has returned to 0.
    if (lastSize != 0 && AudioController::HasInstance())
        AudioController::Instance().PlaySound(std::string(SoundAudioNames::ProgressAddAudio),
                                              kSoundFactor);
    lastSize = size;
    if (_particleSystem)
        _particleSystem->Burst(kBurst);
}

}  // namespace sprout
