// Forwards recognition to the real speech service with the server's own credentials (settings
// upstreamTokenUrl, upstreamAsrUrl, upstreamClientId, upstreamClientSecret; never the module's).
// The server fetches its upstream token with client credentials, keeps it until shortly before it
// expires, and fetches a new one once when the service refuses it. The audio goes up as raw PCM
// ("audio/pcm;rate=16000"), the service's answer comes back as it is when it is an AsrResponse.
// The upstream token and secret are registered as log secrets. Thread-safe (libcurl easy handles
// per call; curl_global_init must have run, as GameServer does).
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "server/Recognizer.h"
#include "server/ServerSettings.h"

namespace sprout::server {

class UpstreamRecognizer : public Recognizer {
  public:
    explicit UpstreamRecognizer(const ServerSettings& settings);
    AsrAnswer Recognize(const AsrRequest& request) override;

  private:
    // Empty with `error` set when the token cannot be had.
    std::string Token(bool refresh, std::string& error);

    std::string tokenUrl_;
    std::string asrUrl_;
    std::string clientId_;
    std::string clientSecret_;
    long timeoutSeconds_;

    std::mutex mutex_;
    std::string token_;
    std::chrono::steady_clock::time_point tokenExpiry_{};
};

}  // namespace sprout::server
