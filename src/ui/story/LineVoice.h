// The voice of the line on show, for the dialogue panel and the guide's dialog box: loads the
// clip, stops the source and plays it, and reports playing (true at once, false when the clip has
// ended or could not load: "没有这个语音 " and the address). A clip that arrives after a later
// line has started is dropped, so two lines never talk at once. Every clip loaded stays held
// until Release.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/core/Task.h"
#include "engine/media/audio/AudioSource.h"

namespace sprout {

class LineVoice {
  public:
    using Playing = std::function<void(bool)>;

    // A new line's voice; `owner` ends the load, the play and the reports.
    void Play(engine::Lifetime& owner, engine::audio::AudioSource& source, std::string address,
              Playing playing);
    // Silences the source; a clip still loading is dropped and nothing more is reported.
    void Stop(engine::audio::AudioSource& source);
    // Gives back every clip loaded so far.
    void Release();

  private:
    engine::Task<void> Run(engine::Lifetime& owner, engine::audio::AudioSource& source,
                           std::string address, std::uint64_t line, Playing playing);

    std::uint64_t line_ = 0;
    std::vector<std::string> held_;
};

}  // namespace sprout
