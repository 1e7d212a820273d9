/*
 * Turns recorded audio into text through the speech service. A clip becomes 16-bit PCM, the PCM is
 * wrapped in a one-part form, and the form is posted once the base class has finished its token
 * fetch. The answer is parsed without exceptions, and the outcome reaches the caller through a
 * callback, where an empty optional means failure.
 */
#include "src/services/Asr.h"

#include <spdlog/fmt/fmt.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/net/WebClient.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/Platform.h"

namespace sprout {

// Each sample becomes two bytes, low byte first: 0.5 gives 16383.5, cut to 16383 (0x3fff), stored
// as ff 3f. Full scale is symmetric, so -1 gives -32767 and -32768 is never produced. An empty
// clip gives an empty vector.
std::vector<std::uint8_t> Asr::ConvertAudioClipToPCM16(const engine::AudioClip& clip) {
    std::vector<std::uint8_t> bytes(clip.samples.size() * 2);
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        // Clamped first: a sample past full scale would overflow the cast.
        const float sample = std::clamp(clip.samples[i], -1.0f, 1.0f);
        const auto value = static_cast<std::int16_t>(sample * 32767.0f);
        // The same bits as unsigned, so that the shift below works on a non-negative value.
        const auto bits = static_cast<std::uint16_t>(value);
        bytes[2 * i] = static_cast<std::uint8_t>(bits & 0xff);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    return bytes;
}

std::optional<AsrResponse> Asr::ParseResponse(const std::string& text) {
    // With exceptions turned off, bad text yields a discarded value, which fails the is_object
    // test just like an array or a number.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    AsrResponse response;
    if (auto it = json.find("err_no"); it != json.end() && it->is_number_integer())
        response.err_no = it->get<int>();
    if (auto it = json.find("err_msg"); it != json.end() && it->is_string())
        response.err_msg = it->get<std::string>();
    if (auto it = json.find("sn"); it != json.end() && it->is_string())
        response.sn = it->get<std::string>();
    // Entries that are not strings are dropped and the rest move up: ["a", 5, "b"] is read as "a",
    // "b".
    if (auto it = json.find("result"); it != json.end() && it->is_array())
        for (const auto& entry : *it)
            if (entry.is_string())
                response.result.push_back(entry.get<std::string>());
    return response;
}

std::vector<std::uint8_t> Asr::FormBody(const std::vector<std::uint8_t>& pcm) {
    // Fixed and long: recorded audio will not hold it by chance.
    static constexpr std::string_view kBoundary = "----SproutAudioBoundary7f3a9c2e51d84b06";
    const std::string head = fmt::format(
        "--{}\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"audio.pcm\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n",
        kBoundary);
    // The leading line break belongs to the delimiter, not to the audio; the two dashes after the
    // boundary close the form.
    const std::string tail = fmt::format("\r\n--{}--\r\n", kBoundary);
    std::vector<std::uint8_t> body;
    body.reserve(head.size() + pcm.size() + tail.size());
    body.insert(body.end(), head.begin(), head.end());
    body.insert(body.end(), pcm.begin(), pcm.end());
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
}

// The data and the callback are taken by value, so they live in the coroutine while it is
// suspended.
engine::Task<void> Asr::Recognize(std::vector<std::uint8_t> data, Language language,
                                  Callback callback) {
    // Must come before the address is built, because Token is empty until the fetch has succeeded.
    co_await PreAction();
    if (tokenFetchStatus == TokenFetchStatus::Failed) {
        engine::log::Error("Token fetched failed, please check your APIKey and SecretKey");
        callback(std::nullopt);
        co_return;
    }
    const char* model = language == Language::CN ? "1537" : "1737";
    const std::string address =
        fmt::format("{}/apivoice?dev_pid={}&cuid={}&token={}", GameConfig::ApiBaseUrl, model,
                    DeviceUniqueIdentifier(), Token);
    auto request = engine::WebRequest::Post(address);
    // A one-part form whose own content type is replaced: the service reads the rate from it.
    request.SetBody(FormBody(data), "audio/pcm;rate=16000");
    const engine::WebResponse response =
        co_await Platform::Current().Web().Send(std::move(request));
    std::string error = response.error;
    // A transport error keeps its own text; the HTTP status is reported only when there is none.
    if (error.empty() && !response.Succeeded())
        error = fmt::format("HTTP {}", response.status);
    if (!error.empty()) {
        engine::log::Error("{}", error);
        callback(std::nullopt);
        co_return;
    }
    const std::string text = response.Text();
    engine::log::Info("{}{}", kTag, text);
    auto parsed = ParseResponse(text);
    if (!parsed)
        engine::log::Error("{}the recognition answer is not JSON", kTag);
    // An answer whose err_no reports an error still arrives here as a value, so the receiver has
    // to look at its fields too.
    callback(parsed);
}

}  // namespace sprout
