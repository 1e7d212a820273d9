// Helpers for the reference server's tests: a GameServer on 127.0.0.1 and a free port, the
// module's way of posting audio (libcurl's multipart form with the Content-Type replaced by
// "audio/pcm;rate=16000"), raw socket exchanges for requests no well-behaved client sends, and
// audio made the way the module makes it.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/Audio.h"
#include "server/GameServer.h"

namespace sprout::server::test {

constexpr const char* kClientId = "TestClientId0123456789ab";
constexpr const char* kClientSecret = "TestClientSecret0123456789abcdef";

// Settings for a test server: port 0, the test credentials, short time limits.
ServerSettings TestSettings();

struct HttpReply {
    long status = 0;
    std::string contentType;
    std::string body;
    std::string error;  // transport failure
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
};

class RunningServer {
  public:
    explicit RunningServer(ServerSettings settings = TestSettings());
    // For servers whose recognisers a test replaces before the start.
    RunningServer(ServerSettings settings, int devPid, std::shared_ptr<Recognizer> recognizer);
    GameServer& Server() { return *server_; }
    std::string Url(const std::string& pathAndQuery) const;
    // A token from the server's own token endpoint.
    std::string Token();

  private:
    std::unique_ptr<GameServer> server_;
};

HttpReply Get(const std::string& url);
// As the module posts: a multipart form with one file part "audio", the request's Content-Type
// replaced by `contentType`.
HttpReply PostForm(const std::string& url, const std::string& audioBytes,
                   const std::string& contentType = "audio/pcm;rate=16000");
HttpReply PostRaw(const std::string& url, const std::string& body, const std::string& contentType);
// Writes `request` on a new connection (in pieces, stopping once an answer comes), reads until
// the server closes or `limitMs` passes.
std::string RawExchange(int port, const std::string& request, int limitMs = 5000);

// The module's recording of a sound file: 30 s at 16 kHz, the file's samples from offset 0
// decoded to float (x / 32768) and written back as trunc(f * 32767), zeros after `keepSamples`.
Pcm ModuleRecording(const Pcm& file, std::size_t keepSamples);

// Spoken English by espeak-ng, resampled by sox to 16 kHz mono 16-bit; empty when the tools fail.
Pcm Speak(const std::string& text, int wordsPerMinute = 130, const std::string& voice = "en-us");

// A port on 127.0.0.1 that nobody listened on a moment ago (bound, then released).
int FreePort();

// A fresh folder under $SPROUT_TEST_TMP (or the system's temp folder), removed by the caller.
std::filesystem::path TempFolder(const std::string& name);

}  // namespace sprout::server::test
