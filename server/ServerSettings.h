// The reference game server's settings: one flat JSON file (--settings FILE) plus environment
// variables SPROUT_SERVER_<KEY> (the key in upper snake case, as engine::Settings spells it:
// "maxBodyBytes" -> SPROUT_SERVER_MAX_BODY_BYTES), the environment winning. Values under
// secret-like keys ("clientSecret", "upstreamClientSecret") are masked in every log line.
//
// There is no built-in client id or secret: while either is empty, every token request is refused
// with the service's own "invalid_client" answer, so a server started without configuration
// cannot hand out tokens to anyone.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "engine/core/Settings.h"

namespace sprout::server {

// Which recogniser answers one language (dev_pid).
enum class RecognizerKind { Upstream, Local, Scripted };

// "upstream", "local", "scripted"; false for anything else.
bool ParseRecognizerKind(std::string_view text, RecognizerKind& out);
std::string_view RecognizerKindName(RecognizerKind kind);

struct ServerSettings {
    std::string bind = "127.0.0.1";
    int port = 8080;  // 0: any free port (tests)
    std::string clientId;
    std::string clientSecret;
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    int readTimeoutSeconds = 10;
    int writeTimeoutSeconds = 10;
    int workerThreads = 8;
    long tokenLifetimeSeconds = 2592000;

    // dev_pid -> recogniser: 1537 Mandarin, 1737 English.
    std::map<int, RecognizerKind> recognizers = {{1537, RecognizerKind::Local},
                                                 {1737, RecognizerKind::Local}};

    // local: pocketsphinx with its English model.
    std::filesystem::path localModelFolder = "/usr/share/pocketsphinx/model/en-us";
    std::string localGrammar = "digits";  // "digits" or "words" (the full language model)
    int localDecoders = 2;
    std::string localDecoderOptions = "-wip 0.01";  // more pocketsphinx arguments

    // scripted (a test double): answer clips with NAME.txt transcripts, and a JSON file of
    // "sha256 of the trimmed PCM" -> transcript.
    std::filesystem::path scriptedFolder;
    std::filesystem::path scriptedHashFile;

    // upstream: the real speech service, with the server's own credentials.
    std::string upstreamTokenUrl;  // e.g. https://aip.baidubce.com/oauth/2.0/token
    std::string upstreamAsrUrl;    // e.g. https://vop.baidu.com/server_api
    std::string upstreamClientId;
    std::string upstreamClientSecret;
    int upstreamTimeoutSeconds = 15;

    // text2audio: espeak-ng and ffmpeg as child processes.
    std::string espeakProgram = "espeak-ng";
    std::string ffmpegProgram = "ffmpeg";
    std::size_t ttsMaxTextBytes = 1024;
    int ttsTimeoutSeconds = 20;

    // Throws std::runtime_error naming the key for a value out of range or a bad recogniser name.
    static ServerSettings From(const engine::Settings& settings);
    // The file (empty: none) and the process's SPROUT_SERVER_* variables.
    static ServerSettings Load(const std::filesystem::path& file);
    // SPROUT_SERVER_<KEY> variables renamed to the SPROUT_<KEY> form engine::Settings reads.
    static engine::Settings::Environment ServerEnvironment(char** environment);
};

}  // namespace sprout::server
