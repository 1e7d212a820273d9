// Speech synthesis straight from the speech service (path "/text2audio"): an MP3 clip, or the
// service's JSON error. No feature of the module uses it yet. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/AudioClip.h"
#include "src/services/Base.h"

namespace sprout {

struct TtsResponse {
    int err_no = 0;
    std::string err_msg;
    std::string sn;
    int idx = 0;
    std::shared_ptr<const engine::AudioClip> clip;
    bool Success() const { return err_no == 0; }
};

class Tts final : public Base {
  public:
    enum class Pronouncer { Female = 0, Male = 1, Teshunan = 2, Duxiaoyao = 3, Duyaya = 4 };
    using Callback = std::function<void(const TtsResponse&)>;

    // `endpoint`: the synthesis address, "/text2audio" included.
    Tts(std::string apiKey, std::string secretKey, std::string endpoint)
        : Base(std::move(apiKey), std::move(secretKey)), endpoint_(std::move(endpoint)) {}

    // Calls back with the clip or the service's error; a transport error is only logged.
    engine::Task<void> Synthesis(std::string text, Callback callback,
                                 Pronouncer per = Pronouncer::Female);

  private:
    std::string endpoint_;
};

}  // namespace sprout
