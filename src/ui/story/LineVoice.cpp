/*
 * Loads and plays one voice at a time, with line_ as a ticket. Play and Stop both raise it, and
 * Run compares its own number after the load and again when the clip's time is up, so work begun
 * for an earlier line falls silent.
 */
#include "src/ui/story/LineVoice.h"

#include <exception>
#include <memory>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "src/architecture/Platform.h"

namespace sprout {

void LineVoice::Play(engine::Lifetime& owner, engine::audio::AudioSource& source,
                     std::string address, Playing playing) {
    Run(owner, source, std::move(address), ++line_, std::move(playing)).Forget(owner);
}

// The address and the callback are taken by value because Play returns while the load is still
// waiting.
engine::Task<void> LineVoice::Run(engine::Lifetime& owner, engine::audio::AudioSource& source,
                                  std::string address, std::uint64_t line, Playing playing) {
    playing(true);
    std::shared_ptr<const engine::AudioClip> clip;
    try {
        clip = co_await Platform::Current().Assets().Load<engine::AudioClip>(address);
        // Noted before the line check, so a clip that arrives too late to play is still given back
        // by Release. A failed load is not noted.
        held_.push_back(address);
    } catch (const std::exception&) {
        clip = nullptr;
    }
    if (!clip)
        engine::log::Warning("没有这个语音 {}", address);
    if (line != line_)
        co_return;  // the child has gone on; that line's voice would talk over this one
    if (!clip) {
        playing(false);
        co_return;
    }
    source.Stop();
    source.SetClip(clip);
    source.Play();
    engine::FrameLoop::Require().After(owner, clip->Length(),
                                       [this, line, playing = std::move(playing)] {
                                           // Without this check the timer of an earlier line would
                                           // report false while a later one is still sounding.
                                           if (line == line_)
                                               playing(false);
                                       });
}

void LineVoice::Stop(engine::audio::AudioSource& source) {
    ++line_;
    source.Stop();
}

void LineVoice::Release() {
    if (!Platform::IsInstalled())
        return;
    auto& assets = Platform::Current().Assets();
    // An address loaded twice stands in the list twice and is released twice, one release for each
    // load.
    for (const auto& address : held_)
        assets.Release(address);
    held_.clear();
}

}  // namespace sprout
