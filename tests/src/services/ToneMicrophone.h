// A microphone for tests that hears a steady tone: a second of sound every second of the frame
// clock, so a recording holds exactly as much as the clock has run.
#pragma once

#include <string_view>
#include <vector>

#include "engine/media/audio/Microphone.h"

namespace sprout::test {

class ToneMicrophone final : public engine::audio::Microphone {
  public:
    explicit ToneMicrophone(engine::FrameLoop& loop) : Microphone(loop) {}
    std::string_view Name() const override { return "tone"; }

  protected:
    bool Open() override {
        last_ = Now();
        return true;
    }
    bool Poll() override {
        const auto frames = static_cast<std::size_t>((Now() - last_) * kSampleRate);
        last_ += static_cast<double>(frames) / kSampleRate;
        std::vector<float> tone(frames, 0.25f);
        Append(tone.data(), tone.size());
        return true;
    }
    void Close() override {}

  private:
    double last_ = 0;
};

}  // namespace sprout::test
