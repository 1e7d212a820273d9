/*
 * Serves the token, speech recognition and speech synthesis endpoints on httplib. The constructor
 * builds the recognisers from the settings and installs the routes; Start then binds and runs the
 * accept loop on a thread of its own, and Stop ends it. A request meets the pre-routing check,
 * which uses methods_ to turn away unknown paths and wrong methods, and then its handler. A client
 * gets a token from HandleToken and shows it to HandleVoice or HandleSynthesis. Worker threads
 * read recognizers_ and methods_ without a lock, so changes to them belong before Start.
 */
#include "server/GameServer.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <signal.h>

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "server/LocalRecognizer.h"
#include "server/ScriptedRecognizer.h"
#include "server/UpstreamRecognizer.h"

namespace sprout::server {

namespace {

using nlohmann::ordered_json;

constexpr const char* kTokenPath = "/apibaidutoken/oauth/2.0/token";
constexpr const char* kVoicePath = "/apivoice";
constexpr const char* kSynthesisPath = "/text2audio";
constexpr const char* kJson = "application/json";

// CRYPTO_memcmp takes the same time wherever the first difference is, so the timing does not tell
// how much of a guess was right. It needs equal lengths, hence the size check first.
bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string SerialNumber() {
    return RandomHex(10);
}

// The outcome is in err_no: recognition errors go out with HTTP status 200 unless the caller
// passes another. ordered_json keeps the fields in the order written here.
void SendAsr(httplib::Response& response, const AsrAnswer& answer, int status = 200) {
    ordered_json body = {{"err_no", answer.errNo},
                         {"err_msg", answer.errMsg},
                         {"sn", SerialNumber()},
                         {"result", answer.result}};
    response.status = status;
    response.set_content(body.dump(), kJson);
}

void SendJson(httplib::Response& response, int status, const ordered_json& body) {
    response.status = status;
    response.set_content(body.dump(), kJson);
}

// Failures also have HTTP status 200, so a client tells them from speech by the content type: JSON
// here, audio/mp3 on success.
void SendTtsError(httplib::Response& response, int errNo, const std::string& message) {
    SendJson(response, 200,
             {{"err_no", errNo}, {"err_msg", message}, {"sn", SerialNumber()}, {"idx", 1}});
}

// The error answer in each endpoint's own shape, for refusals made before a handler runs.
void SendRefusal(const httplib::Request& request, httplib::Response& response, int status,
                 const std::string& message) {
    // The voice endpoint keeps its err_no shape even for HTTP-level refusals: 413 becomes
    // kTooLarge, any other status kParam.
    if (request.path == kVoicePath)
        SendAsr(response,
                AsrAnswer::Error(status == 413 ? asr_error::kTooLarge : asr_error::kParam, message),
                status);
    else
        SendJson(response, status, {{"error", message}});
}

// A missing parameter gives the fallback and leaves ok alone; a bad one gives the fallback and
// clears ok. For "12x" stoi uses 2 of 3 characters, so it is refused, and a number too large for
// int throws and ends the same way. ok is never set to true here, so one flag can gather several
// calls.
int IntParam(const httplib::Request& request, const char* name, int fallback, bool& ok) {
    if (!request.has_param(name))
        return fallback;
    const std::string& text = request.get_param_value(name);
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception&) {
    }
    ok = false;
    return fallback;
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// settings_ is declared before tokens_ and synthesizer_ and so is built first. Those two must read
// settings_, because the parameter has been moved from by then.
GameServer::GameServer(ServerSettings settings)
    : settings_(std::move(settings)),
      tokens_(std::chrono::seconds(settings_.tokenLifetimeSeconds)),
      synthesizer_(settings_) {
    static std::once_flag processSetup;
    std::call_once(processSetup, [] {
        // A child or a peer that went away must give EPIPE, not end the server.
        ::signal(SIGPIPE, SIG_IGN);
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
    engine::log::RegisterSecret(settings_.clientSecret);

    // One instance per kind, made when the first dev_pid asks for it. Two dev_pids set to Local
    // share one LocalRecognizer and so one pool of decoders.
    std::shared_ptr<Recognizer> local, scripted, upstream;
    for (const auto& [devPid, kind] : settings_.recognizers) {
        std::shared_ptr<Recognizer>* slot = nullptr;
        switch (kind) {
            case RecognizerKind::Local:
                slot = &local;
                if (!*slot)
                    *slot = std::make_shared<LocalRecognizer>(settings_.localModelFolder,
                                                              settings_.localGrammar,
                                                              settings_.localDecoders);
                break;
            case RecognizerKind::Scripted:
                slot = &scripted;
                if (!*slot)
                    *slot = std::make_shared<ScriptedRecognizer>(ScriptedRecognizer::FromFiles(
                        settings_.scriptedFolder, settings_.scriptedHashFile));
                break;
            case RecognizerKind::Upstream:
                slot = &upstream;
                if (!*slot)
                    *slot = std::make_shared<UpstreamRecognizer>(settings_);
                break;
        }
        recognizers_[devPid] = *slot;
        engine::log::Info("dev_pid {}: {} recogniser{}", devPid, RecognizerKindName(kind),
                          kind == RecognizerKind::Scripted ? " (a test double)" : "");
    }
    InstallRoutes();
}

// The accept thread uses http_ and the other members, so it must be joined before they go;
// destroying a std::thread that is still joinable would also end the process.
GameServer::~GameServer() {
    Stop();
}

void GameServer::SetRecognizer(int devPid, std::shared_ptr<Recognizer> recognizer) {
    recognizers_[devPid] = std::move(recognizer);
}

// The pointer stays owned by recognizers_; it is valid as long as the entry is not replaced, which
// is why SetRecognizer is for use before Start.
Recognizer* GameServer::RecognizerFor(int devPid) {
    auto it = recognizers_.find(devPid);
    return it == recognizers_.end() ? nullptr : it->second.get();
}

// The entry in methods_ is as necessary as the route: without it the pre-routing check answers 404
// before httplib looks for a handler.
void GameServer::AddGet(const std::string& path, httplib::Server::Handler handler) {
    methods_[path] = "GET";
    http_.Get(path, std::move(handler));
}

void GameServer::AddPost(const std::string& path, BodyHandler handler) {
    methods_[path] = "POST";
    http_.Post(path, [this, handler = std::move(handler)](const httplib::Request& request,
                                                          httplib::Response& response,
                                                          const httplib::ContentReader& reader) {
        bool tooLarge = false;
        auto body = ReadBody(reader, tooLarge);
        if (!body) {
            SendRefusal(request, response, tooLarge ? 413 : 400,
                        tooLarge ? "body too large" : "body unreadable");
            // Part of the body may still be unread on this connection, so it cannot carry another
            // request.
            response.set_header("Connection", "close");
            return;
        }
        handler(request, *body, response);
    });
}

// Counts the bytes as they arrive, which also covers chunked bodies that announce no length. A
// body of exactly maxBodyBytes passes: with a cap of 100 and 60 held, a chunk of 40 is taken and
// one of 41 refused. tooLarge tells the caller which of the two failures a nullopt means.
std::optional<std::string> GameServer::ReadBody(const httplib::ContentReader& reader,
                                                bool& tooLarge) const {
    std::string body;
    tooLarge = false;
    bool ok = reader([&](const char* data, std::size_t length) {
        if (body.size() + length > settings_.maxBodyBytes) {
            tooLarge = true;
            return false;  // stops reading: the rest is never taken in
        }
        body.append(data, length);
        return true;
    });
    if (!ok || tooLarge)
        return std::nullopt;
    return body;
}

void GameServer::InstallRoutes() {
    // httplib takes ownership of the returned pool. The thread count is copied into the lambda,
    // which is called later, when the server begins to listen.
    http_.new_task_queue = [threads = settings_.workerThreads] {
        return new httplib::ThreadPool(static_cast<std::size_t>(threads));
    };
    http_.set_read_timeout(settings_.readTimeoutSeconds, 0);
    http_.set_write_timeout(settings_.writeTimeoutSeconds, 0);
    // One request per connection: a refused body left unread is never taken for the next
    // request, and no idle connection holds a worker.
    http_.set_keep_alive_max_count(1);
    http_.set_payload_max_length(settings_.maxBodyBytes);

    // Refusals that must come before any of the body is read.
    http_.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            // The path is checked before the method, so an unknown path gives 404 whatever the
            // method, and a known one with the wrong method gives 405.
            auto known = methods_.find(request.path);
            if (known == methods_.end()) {
                SendJson(response, 404, {{"error", "not found"}});
                response.set_header("Connection", "close");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (request.method != known->second) {
                SendJson(response, 405, {{"error", "method not allowed"}});
                response.set_header("Connection", "close");
                return httplib::Server::HandlerResponse::Handled;
            }
            // A chunked request has no Content-Length and goes on from here; its size is checked
            // while ReadBody takes it in.
            if (request.has_header("Content-Length") &&
                request.get_header_value<uint64_t>("Content-Length") > settings_.maxBodyBytes) {
                SendRefusal(request, response, 413,
                            request.path == kVoicePath ? "audio too large" : "body too large");
                response.set_header("Connection", "close");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    // A client that asks first is told before it sends the body.
    http_.set_expect_100_continue_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value<uint64_t>("Content-Length") > settings_.maxBodyBytes) {
                // httplib writes response.status, not the number returned.
                SendRefusal(request, response, 413,
                            request.path == kVoicePath ? "audio too large" : "body too large");
                response.set_header("Connection", "close");
                return 413;
            }
            return 100;
        });
    // Bodies for the statuses httplib sets itself (400 for a bad request line).
    http_.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& request, httplib::Response& response) {
            // httplib also calls this for error answers the handlers have built themselves. Those
            // have a body and must be left as they are.
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            SendRefusal(request, response, response.status,
                        response.status == 413
                            ? (request.path == kVoicePath ? "audio too large" : "body too large")
                            : "bad request");
            return httplib::Server::HandlerResponse::Handled;
        }));
    http_.set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
            engine::log::Error("{} {}: handler failed", request.method, request.path);
            // A failed recognition is reported in the voice endpoint's own form, with HTTP status
            // 200 and an err_no; other paths get a plain 500.
            if (request.path == kVoicePath)
                SendAsr(response, AsrAnswer::Error(asr_error::kRecognition, "recognition error"));
            else
                SendJson(response, 500, {{"error", "internal error"}});
        });
    http_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        // The path only: the query holds tokens and secrets.
        engine::log::Info("{} {} -> {}", request.method, request.path, response.status);
    });

    AddGet(kTokenPath, [this](const httplib::Request& request, httplib::Response& response) {
        HandleToken(request, response);
    });
    // Registered without AddPost, which would read the whole body first: HandleVoice needs the
    // reader itself so that it can refuse on token, dev_pid and format before taking the audio in.
    // The methods_ entry must therefore be made by hand.
    methods_[kVoicePath] = "POST";
    http_.Post(kVoicePath, [this](const httplib::Request& request, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
        HandleVoice(request, response, reader);
    });
    AddGet(kSynthesisPath, [this](const httplib::Request& request, httplib::Response& response) {
        HandleSynthesis(request, response);
    });
    // Later endpoints register here with AddPost: "/image/imageCompare" (drawing comparison,
    // an urlencoded form) and "/v1/chat/completions" (the scoring chat request).
}

bool GameServer::Start() {
    if (thread_.joinable())
        return true;
    // Port 0 lets the system choose and gives the chosen number, so Port() is right in both cases.
    // Either way a failed bind leaves -1. Binding happens on the calling thread so that Start can
    // return the failure.
    port_ = settings_.port == 0
                ? http_.bind_to_any_port(settings_.bind)
                : (http_.bind_to_port(settings_.bind, settings_.port) ? settings_.port : -1);
    if (port_ <= 0) {
        engine::log::Error("cannot listen on {}:{}", settings_.bind, settings_.port);
        return false;
    }
    // A warning and not a failure: the server still starts, and HandleToken makes the same check
    // on each request.
    if (settings_.clientId.empty() || settings_.clientSecret.empty())
        engine::log::Warning(
            "clientId or clientSecret is not set: every token request is refused until both are "
            "(settings file or SPROUT_SERVER_CLIENT_ID / SPROUT_SERVER_CLIENT_SECRET)");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for it (bounded).
    for (int i = 0; i < 5000 && !http_.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine::log::Info("sprout-server listening on http://{}:{}", settings_.bind, port_);
    return true;
}

// Does nothing before Start or after an earlier Stop, so the destructor can call it in any state.
// stop() makes listen_after_bind return, and join then waits for the thread to finish.
void GameServer::Stop() {
    if (!thread_.joinable())
        return;
    http_.stop();
    thread_.join();
}

void GameServer::HandleToken(const httplib::Request& request, httplib::Response& response) {
    if (request.get_param_value("grant_type") != "client_credentials") {
        SendJson(response, 400,
                 {{"error", "unsupported_grant_type"},
                  {"error_description", "The authorization grant type is not supported"}});
        return;
    }
    // No configured credentials: nobody is a known client.
    bool configured = !settings_.clientId.empty() && !settings_.clientSecret.empty();
    // The configured test has to come first: SameSecret finds two empty strings equal, so a
    // request without client_id would otherwise match an unset one.
    if (!configured || !SameSecret(request.get_param_value("client_id"), settings_.clientId)) {
        SendJson(response, 401,
                 {{"error", "invalid_client"}, {"error_description", "unknown client id"}});
        return;
    }
    if (!SameSecret(request.get_param_value("client_secret"), settings_.clientSecret)) {
        SendJson(
            response, 401,
            {{"error", "invalid_client"}, {"error_description", "Client authentication failed"}});
        return;
    }
    // expires_in comes from the same setting that tokens_ was built with, so the client is told
    // the lifetime the store was given.
    SendJson(response, 200,
             {{"access_token", tokens_.Issue()}, {"expires_in", settings_.tokenLifetimeSeconds}});
}

void GameServer::HandleVoice(const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& reader) {
    // The body is read last, so a refused request costs no more than its headers.
    auto refuse = [&](int errNo, const std::string& message) {
        // Sent with HTTP status 200, the error being in err_no. The connection is closed because
        // the body may not have been read.
        SendAsr(response, AsrAnswer::Error(errNo, message));
        response.set_header("Connection", "close");
    };
    if (!tokens_.IsValid(request.get_param_value("token")))
        return refuse(asr_error::kAuthentication, "authentication failed");
    // A dev_pid that is not a number must not fall back to 0 and be looked up, so the flag is
    // tested before RecognizerFor. A missing one is looked up as 0.
    bool numbers = true;
    int devPid = IntParam(request, "dev_pid", 0, numbers);
    Recognizer* recognizer = numbers ? RecognizerFor(devPid) : nullptr;
    if (recognizer == nullptr)
        return refuse(asr_error::kParam, "param dev_pid invalid");
    std::string type = Lower(request.get_header_value("Content-Type"));
    if (type.starts_with("audio/pcm")) {
        // Comparing an empty optional with a number gives unequal, so "audio/pcm" without a rate
        // is refused just like "audio/pcm;rate=8000".
        if (ContentTypeRate(type) != kSampleRate)
            return refuse(asr_error::kRate, "param rate invalid");
    } else if (!type.starts_with("multipart/form-data")) {
        return refuse(asr_error::kFormat, "param format invalid");
    }
    // Left empty when the parameter is absent, so that the recogniser can use its default.
    // "grammar=" is present and passes an empty string, which LocalRecognizer refuses.
    std::optional<std::string> grammar;
    if (request.has_param("grammar"))
        grammar = request.get_param_value("grammar");

    bool tooLarge = false;
    auto body = ReadBody(reader, tooLarge);
    if (!body)
        return refuse(tooLarge ? asr_error::kTooLarge : asr_error::kAudioData,
                      tooLarge ? "audio too large" : "audio data unreadable");
    // audio.bytes is a view into *body, so body must stay alive and unchanged until PcmFromBytes
    // has made the samples.
    AudioBody audio = ExtractAudio(*body);
    if (audio.error == BodyError::MalformedForm)
        return refuse(asr_error::kParam, "param error: malformed multipart form");
    if (audio.error == BodyError::NoAudioPart)
        return refuse(asr_error::kParam, "param error: no part named audio");
    AsrRequest asr{devPid, request.get_param_value("cuid"), PcmFromBytes(audio.bytes), grammar};
    // Also catches a body of one byte, since an odd last byte is dropped and no sample is left.
    if (asr.pcm.empty())
        return refuse(asr_error::kAudioData, "audio data empty");
    auto started = std::chrono::steady_clock::now();
    AsrAnswer answer = recognizer->Recognize(asr);
    // Samples divided by the rate give seconds: 24000 samples are logged as 1.50 s. The recognised
    // text is not logged.
    engine::log::Info("apivoice dev_pid {}: {:.2f} s of audio, err_no {}, {} ms", devPid,
                      static_cast<double>(asr.pcm.size()) / kSampleRate, answer.errNo,
                      std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count());
    SendAsr(response, answer);
}

void GameServer::HandleSynthesis(const httplib::Request& request, httplib::Response& response) {
    if (!tokens_.IsValid(request.get_param_value("tok")))
        return SendTtsError(response, 502, "token invalid");
    SynthesisRequest synthesis;
    synthesis.text = request.get_param_value("tex");
    // The limit counts bytes, not characters: a common Chinese character takes 3 bytes in UTF-8,
    // so 100 of them count as 300.
    if (synthesis.text.empty() || synthesis.text.size() > settings_.ttsMaxTextBytes)
        return SendTtsError(response, 501, "param error: tex empty or too long");
    // One flag for the four numbers below: absent ones take their defaults, and a single malformed
    // one refuses the request.
    bool ok = true;
    synthesis.language = request.has_param("lan") ? request.get_param_value("lan") : "zh";
    synthesis.speed = IntParam(request, "spd", 5, ok);
    synthesis.pitch = IntParam(request, "pit", 5, ok);
    synthesis.volume = IntParam(request, "vol", 5, ok);
    synthesis.voice = IntParam(request, "per", 0, ok);
    if (!ok || (synthesis.language != "zh" && synthesis.language != "en"))
        return SendTtsError(response, 501, "param error");
    SynthesisResult result = synthesizer_.Synthesize(synthesis);
    // An empty mp3 is the sign of failure. The detail goes to the log, and the client gets a fixed
    // message.
    if (result.mp3.empty()) {
        engine::log::Error("text2audio: {}", result.error);
        return SendTtsError(response, 503, "synthesis failed");
    }
    response.set_content(std::move(result.mp3), "audio/mp3");
}

}  // namespace sprout::server
