/*
 * Fetches the speech service's access token and derives the device identifier sent with requests.
 * tokenFetchStatus coordinates the coroutines: a request awaits PreAction, which starts the fetch
 * or waits for a running one, and then checks whether it ended in Success or Failed. The token is
 * stored before the status says Success, so whoever sees that status can use it.
 */
#include "src/services/Base.h"

#include <spdlog/fmt/fmt.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>

#include "engine/core/Awaiters.h"
#include "engine/core/Log.h"
#include "engine/net/WebClient.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/Platform.h"

namespace sprout {

Base::Base(std::string apiKey, std::string secretKey)
    : APIKey(std::move(apiKey)), SecretKey(std::move(secretKey)) {
    // Registers the members, as the parameters have been moved from by now.
    engine::log::RegisterSecret(APIKey);
    engine::log::RegisterSecret(SecretKey);
}

const std::string& Base::DeviceUniqueIdentifier() {
    // FNV-1a of the machine's id: stable per device, and the id itself never leaves it.
    static const std::string id = [] {
        std::string machine;
        // The second path is tried only when the first is unreadable or its first line is empty.
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            std::ifstream file(path);
            if (file && std::getline(file, machine) && !machine.empty())
                break;
        }
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : "sprout:" + machine) {
            // Through unsigned char, so bytes from 0x80 up are not sign-extended into the upper
            // bits of the hash. The multiplication wraps modulo 2^64, which is well defined for
            // unsigned types.
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        // Zero-padded to 16 hex digits, so the identifier is always 23 characters long.
        return fmt::format("sprout-{:016x}", hash);
    }();
    return id;
}

// Has no guard against a second call; PreAction is what avoids starting another fetch.
engine::Task<void> Base::GetAccessToken() {
    // Set before the request is awaited, so a PreAction running meanwhile waits instead of
    // fetching too.
    tokenFetchStatus = TokenFetchStatus::Fetching;
    engine::log::Info("{}Start fetching token...", kTag);
    const std::string address = fmt::format(
        "{}/apibaidutoken/oauth/2.0/"
        "token?grant_type=client_credentials&client_id={}&client_secret={}",
        GameConfig::ApiBaseUrl, APIKey, SecretKey);
    const engine::WebResponse response =
        co_await Platform::Current().Web().Send(engine::WebRequest::Get(address));
    std::string error = response.error;
    if (error.empty() && !response.Succeeded())
        error = fmt::format("HTTP {}", response.status);
    if (error.empty()) {
        // The answer holds the token: it is read, never logged.
        const auto json = nlohmann::json::parse(response.Text(), nullptr, false);
        // The order matters: operator[] on a const object requires the key to exist, and get needs
        // a string. An empty token counts as a failure.
        if (json.is_object() && json.contains("access_token") && json["access_token"].is_string() &&
            !json["access_token"].get<std::string>().empty()) {
            Token = json["access_token"].get<std::string>();
            engine::log::RegisterSecret(Token);
            engine::log::Info("{}Token has been fetched successfully", kTag);
            tokenFetchStatus = TokenFetchStatus::Success;
            co_return;
        }
        error = "the token answer has no access_token";
    }
    engine::log::Error("{}{}", kTag, error);
    engine::log::Error("{}Token was fetched failed. Please check your APIKey and SecretKey", kTag);
    tokenFetchStatus = TokenFetchStatus::Failed;
}

// Returns at once after Success or Failed, without a retry, so the caller must check the status.
engine::Task<void> Base::PreAction() {
    if (tokenFetchStatus == TokenFetchStatus::NotFetched) {
        engine::log::Info("{}Token has not been fetched, now fetching...", kTag);
        co_await GetAccessToken();
    }
    if (tokenFetchStatus == TokenFetchStatus::Fetching) {
        engine::log::Info("{}Token is still being fetched, waiting...", kTag);
        // Polls once per frame, which leaves the frame loop free to finish the other coroutine's
        // request.
        while (tokenFetchStatus == TokenFetchStatus::Fetching)
            co_await engine::NextFrame();
    }
}

}  // namespace sprout
