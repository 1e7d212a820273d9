// A microphone that "hears" a sound file: recording takes the file's frames (converted to 16 kHz
// mono, exact length) at the pace of the frame loop's real time, then silence after the file's
// end. For tests, demos and machines without a microphone (setting microphoneWavFile). Any file
// the asset catalogue decodes as an AudioClip works (WAV or MP3).
//
// A folder instead of a file holds one answer per recording: its .wav and .mp3 files in name
// order, one each, starting over after the last (a test's or a demo's scripted answers).
//
// A file that is missing or does not decode is logged when the microphone is made (a folder's
// file when its recording starts); Start then returns false and the clip stays empty. Main
// thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/audio/Microphone.h"

namespace engine::audio {

class WavMicrophone final : public Microphone {
  public:
    WavMicrophone(FrameLoop& loop, std::filesystem::path file);

    std::string_view Name() const override { return name_; }
    // The file's frames at 16 kHz mono (0 when it could not be read).
    std::size_t SourceFrames() const { return sound_ ? sound_->Frames() : 0; }

  protected:
    bool Open() override;
    bool Poll() override;
    void Close() override;

  private:
    static std::shared_ptr<const AudioClip> Read(const std::filesystem::path& file);

    std::string name_;
    std::vector<std::filesystem::path> playlist_;
    std::size_t next_ = 0;
    std::shared_ptr<const AudioClip> sound_;
    double startTime_ = 0;
    std::int64_t fed_ = 0;
};

}  // namespace engine::audio
