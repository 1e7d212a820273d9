// The speech service's credentials and access token, shared by recognition and synthesis. Each
// client fetches its own token once, through the game server; a failed fetch is not repeated, so
// the client stays Failed for its whole life. The token is registered as a log secret the moment
// it arrives, and the key and the secret at construction: none of them ever reaches a log line.
// Main thread only; the routines run on the frame loop.
#pragma once

#include <string>

#include "engine/core/Lifetime.h"
#include "engine/core/Task.h"

namespace sprout {

class Base {
  public:
    enum class TokenFetchStatus { NotFetched = 0, Fetching = 1, Success = 2, Failed = 3 };

    struct TokenResponse {
        std::string access_token;
    };

    Base(std::string apiKey, std::string secretKey);
    virtual ~Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    engine::Task<void> GetAccessToken();
    // Ends once a token fetch has ended, starting one if none was made yet.
    engine::Task<void> PreAction();

    TokenFetchStatus Status() const { return tokenFetchStatus; }
    const std::string& AccessToken() const { return Token; }
    // The stable identifier this device sends as "cuid" (a hash, so nothing of the machine leaks).
    static const std::string& DeviceUniqueIdentifier();

  protected:
    // Every line of the client carries it, except the transport-error and token-failure lines of
    // recognition and synthesis.
    static constexpr const char* kTag = "[Speech] ";

    std::string APIKey;
    std::string SecretKey;
    std::string Token;
    TokenFetchStatus tokenFetchStatus = TokenFetchStatus::NotFetched;
};

}  // namespace sprout
