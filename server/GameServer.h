// The reference game server: every endpoint the module calls, on cpp-httplib, so that the module
// runs and is tested whole without outside services.
//
//   GET  /apibaidutoken/oauth/2.0/token   client credentials -> access token (kept in memory)
//   POST /apivoice                         speech recognition (upstream, local or scripted)
//   GET  /text2audio                       speech synthesis (espeak-ng + ffmpeg) -> MP3
//
// Limits: bodies over maxBodyBytes are refused before they are read (by their Content-Length, or
// as soon as a chunked body passes the cap); each read and write on a connection has a time
// limit, so a slow client frees its worker; requests to unknown paths or with the wrong method are
// refused before their body is read. Handlers never throw out: every bad request gets an answer.
// Logging: method, path and status only; query strings (tokens, secrets) never reach the log.
//
// Threading: Start and Stop from one thread; handlers run on the server's worker pool.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "server/Recognizer.h"
#include "server/ServerSettings.h"
#include "server/Synthesizer.h"
#include "server/TokenStore.h"

namespace sprout::server {

class GameServer {
  public:
    // A POST handler that gets the whole body, already read within maxBodyBytes.
    using BodyHandler =
        std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>;

    explicit GameServer(ServerSettings settings);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Replaces the recogniser the settings chose for one dev_pid (tests, tools). Before Start.
    void SetRecognizer(int devPid, std::shared_ptr<Recognizer> recognizer);

    // Extension point for the endpoints added later (before Start).
    void AddGet(const std::string& path, httplib::Server::Handler handler);
    void AddPost(const std::string& path, BodyHandler handler);

    // Binds (port 0: any free port) and serves on a background thread. False when it cannot bind.
    bool Start();
    void Stop();
    int Port() const { return port_; }
    const ServerSettings& Settings() const { return settings_; }
    const TokenStore& Tokens() const { return tokens_; }

  private:
    void InstallRoutes();
    void HandleToken(const httplib::Request& request, httplib::Response& response);
    void HandleVoice(const httplib::Request& request, httplib::Response& response,
                     const httplib::ContentReader& reader);
    void HandleSynthesis(const httplib::Request& request, httplib::Response& response);
    Recognizer* RecognizerFor(int devPid);
    // The body of a POST within the cap; nullopt when it is larger or cannot be read.
    std::optional<std::string> ReadBody(const httplib::ContentReader& reader, bool& tooLarge) const;

    ServerSettings settings_;
    httplib::Server http_;
    TokenStore tokens_;
    Synthesizer synthesizer_;
    std::map<int, std::shared_ptr<Recognizer>> recognizers_;
    std::map<std::string, std::string> methods_;  // path -> "GET" | "POST"
    std::thread thread_;
    int port_ = -1;
};

}  // namespace sprout::server
