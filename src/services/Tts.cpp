/*
 * Turns text into speech with one GET request and hands the outcome to a callback. PreAction is
 * awaited first, because the token status checked next and the token put into the address are read
 * after it. The reply's content type then picks the branch: audio is decoded into a clip, anything
 * else is read as a JSON error.
 */
#include "src/services/Tts.h"

#include <spdlog/fmt/fmt.h>
#include <nlohmann/json.hpp>

#include <exception>

#include "engine/core/Log.h"
#include "engine/net/WebClient.h"
#include "src/architecture/Platform.h"

namespace sprout {

engine::Task<void> Tts::Synthesis(std::string text, Callback callback, Pronouncer per) {
    co_await PreAction();
    if (tokenFetchStatus == TokenFetchStatus::Failed) {
        const std::string message =
            "Token was fetched failed. Please check your APIKey and SecretKey";
        engine::log::Error("{}", message);
        TtsResponse failed;
        // TtsResponse starts with err_no 0, which Success() reads as success, so a failure has to
        // set another value.
        failed.err_no = -1;
        failed.err_msg = message;
        callback(failed);
        co_return;
    }
    // The encoded string already holds the field name, which is why the address format has no
    // "tex=" of its own. The text is moved from here and must not be read further down.
    const std::string tex =
        engine::WebRequest::EncodeForm(std::vector<engine::FormField>{{"tex", std::move(text)}});
    // Kept apart from the token so that the log line and the address can share it. The voice goes
    // out as its enum number: Duxiaoyao gives per=3.
    const std::string rest = fmt::format("cuid={}&ctp=1&lan=zh&spd=5&pit=8&vol=10&per={}",
                                         DeviceUniqueIdentifier(), static_cast<int>(per));
    engine::log::Info("{}{}?{}&{}", kTag, endpoint_, tex, rest);  // without the token
    const std::string address = fmt::format("{}?{}&tok={}&{}", endpoint_, tex, Token, rest);
    const engine::WebResponse response =
        co_await Platform::Current().Web().Send(engine::WebRequest::Get(address));
    if (!response.error.empty()) {
        engine::log::Error("{}", response.error);
        co_return;
    }
    engine::log::Info("{}response type: {}", kTag, response.contentType);
    TtsResponse answer;
    // A substring test, so a type with a subtype or parameters after "audio" matches too.
    if (response.contentType.find("audio") != std::string::npos) {
        try {
            answer.clip = std::make_shared<const engine::AudioClip>(
                engine::AudioClip::Decode("text2audio.mp3", response.body));
        } catch (const std::exception& e) {
            engine::log::Error("{}the synthesised clip does not decode: {}", kTag, e.what());
            // A decode failure becomes an ordinary error answer: the clip stays null and the
            // exception does not leave the coroutine.
            answer.err_no = -1;
            answer.err_msg = e.what();
        }
        callback(answer);
        co_return;
    }
    const std::string body = response.Text();
    engine::log::Error("{}{}", kTag, body);
    // With exceptions switched off, a body that is not JSON gives a discarded value. That is no
    // object, so the callback gets -1 and an empty message.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    answer.err_no = -1;  // an answer that is neither audio nor the service's error
    if (json.is_object()) {
        // The type is checked before get, which throws on a mismatch. A missing or wrongly typed
        // field keeps its default: "err_no": "500" as a string leaves -1.
        if (auto it = json.find("err_no"); it != json.end() && it->is_number_integer())
            answer.err_no = it->get<int>();
        if (auto it = json.find("err_msg"); it != json.end() && it->is_string())
            answer.err_msg = it->get<std::string>();
        if (auto it = json.find("sn"); it != json.end() && it->is_string())
            answer.sn = it->get<std::string>();
        if (auto it = json.find("idx"); it != json.end() && it->is_number_integer())
            answer.idx = it->get<int>();
    }
    callback(answer);
}

}  // namespace sprout
