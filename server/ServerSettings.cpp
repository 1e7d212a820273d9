/*
 * Turns a JSON file and environment variables into checked ServerSettings. Load renames the
 * server's variables to the form engine::Settings reads and passes the merged settings to From,
 * which starts with a default-constructed object and uses its values as fallbacks. Numbers,
 * recogniser names and the grammar are checked there, and a bad one throws before anything is
 * returned; paths, URLs and program names are taken as given.
 */
#include "server/ServerSettings.h"

#include <stdexcept>
#include <string_view>

// POSIX leaves this declaration to the program. It has to sit at global scope: inside the
// namespace it would name a different variable.
extern char** environ;

namespace sprout::server {

namespace {

constexpr std::string_view kServerPrefix = "SPROUT_SERVER_";

// Both limits are allowed. The check runs on the 64-bit value before the caller narrows it, so
// 4294967297 throws instead of turning into 1 in an int.
std::int64_t Ranged(const engine::Settings& settings, std::string_view key, std::int64_t fallback,
                    std::int64_t low, std::int64_t high) {
    std::int64_t value = settings.GetInt(key, fallback);
    if (value < low || value > high)
        throw std::runtime_error("setting " + std::string(key) + " must be in " +
                                 std::to_string(low) + ".." + std::to_string(high));
    return value;
}

}  // namespace

// Compares case-sensitively and leaves out untouched on failure. The names have to match
// RecognizerKindName, because From feeds a default kind's name back through here.
bool ParseRecognizerKind(std::string_view text, RecognizerKind& out) {
    if (text == "upstream")
        out = RecognizerKind::Upstream;
    else if (text == "local")
        out = RecognizerKind::Local;
    else if (text == "scripted")
        out = RecognizerKind::Scripted;
    else
        return false;
    return true;
}

std::string_view RecognizerKindName(RecognizerKind kind) {
    switch (kind) {
        case RecognizerKind::Upstream:
            return "upstream";
        case RecognizerKind::Local:
            return "local";
        case RecognizerKind::Scripted:
            return "scripted";
    }
    return "?";
}

ServerSettings ServerSettings::From(const engine::Settings& settings) {
    ServerSettings out;
    out.bind = settings.GetString("bind", out.bind);
    out.port = static_cast<int>(Ranged(settings, "port", out.port, 0, 65535));
    out.clientId = settings.GetString("clientId");
    out.clientSecret = settings.GetString("clientSecret");
    out.maxBodyBytes = static_cast<std::size_t>(Ranged(settings, "maxBodyBytes",
                                                       static_cast<std::int64_t>(out.maxBodyBytes),
                                                       1024, std::int64_t{1} << 30));
    out.readTimeoutSeconds =
        static_cast<int>(Ranged(settings, "readTimeoutSeconds", out.readTimeoutSeconds, 1, 600));
    out.writeTimeoutSeconds =
        static_cast<int>(Ranged(settings, "writeTimeoutSeconds", out.writeTimeoutSeconds, 1, 600));
    out.workerThreads =
        static_cast<int>(Ranged(settings, "workerThreads", out.workerThreads, 1, 256));
    // Ten years of 365 days is 315360000 seconds, which fits even a 32-bit long.
    out.tokenLifetimeSeconds =
        static_cast<long>(Ranged(settings, "tokenLifetimeSeconds", out.tokenLifetimeSeconds, 1,
                                 std::int64_t{10} * 365 * 86400));

    // kind is a reference into the map, so parsing writes the choice in place. Only the dev_pids
    // already in the defaults are looked up, as recognizer1537 and recognizer1737; a key for
    // another one is not read here.
    for (auto& [devPid, kind] : out.recognizers) {
        std::string key = "recognizer" + std::to_string(devPid);
        std::string name = settings.GetString(key, RecognizerKindName(kind));
        if (!ParseRecognizerKind(name, kind))
            throw std::runtime_error("setting " + key +
                                     " must be \"upstream\", \"local\" or \"scripted\"");
    }

    out.localModelFolder = settings.GetString("localModelFolder", out.localModelFolder.string());
    out.localGrammar = settings.GetString("localGrammar", out.localGrammar);
    if (out.localGrammar != "digits" && out.localGrammar != "words")
        throw std::runtime_error("setting localGrammar must be \"digits\" or \"words\"");
    out.localDecoders =
        static_cast<int>(Ranged(settings, "localDecoders", out.localDecoders, 1, 64));

    out.localDecoderOptions = settings.GetString("localDecoderOptions", out.localDecoderOptions);
    out.scriptedFolder = settings.GetString("scriptedFolder");
    out.scriptedHashFile = settings.GetString("scriptedHashFile");

    out.upstreamTokenUrl = settings.GetString("upstreamTokenUrl");
    out.upstreamAsrUrl = settings.GetString("upstreamAsrUrl");
    out.upstreamClientId = settings.GetString("upstreamClientId");
    out.upstreamClientSecret = settings.GetString("upstreamClientSecret");
    out.upstreamTimeoutSeconds = static_cast<int>(
        Ranged(settings, "upstreamTimeoutSeconds", out.upstreamTimeoutSeconds, 1, 600));

    out.espeakProgram = settings.GetString("espeakProgram", out.espeakProgram);
    out.ffmpegProgram = settings.GetString("ffmpegProgram", out.ffmpegProgram);
    out.ttsMaxTextBytes = static_cast<std::size_t>(Ranged(
        settings, "ttsMaxTextBytes", static_cast<std::int64_t>(out.ttsMaxTextBytes), 1, 65536));
    out.ttsTimeoutSeconds =
        static_cast<int>(Ranged(settings, "ttsTimeoutSeconds", out.ttsTimeoutSeconds, 1, 600));
    return out;
}

ServerSettings ServerSettings::Load(const std::filesystem::path& file) {
    return From(engine::Settings::Load(file, ServerEnvironment(environ)));
}

// The array ends with a null pointer, and a null array gives an empty result. Names and values are
// copied, so the result doesn't point into the process environment.
engine::Settings::Environment ServerSettings::ServerEnvironment(char** environment) {
    engine::Settings::Environment out;
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos || !text.starts_with(kServerPrefix))
            continue;
        // The prefix holds no '=', so equals can't lie before its end. For SPROUT_SERVER_PORT=9000
        // equals is 18 and the prefix is 14 long, so rest is the 4 characters PORT and the entry
        // becomes SPROUT_PORT with 9000. Cutting at the first '=' keeps later ones in the value.
        std::string_view rest = text.substr(kServerPrefix.size(), equals - kServerPrefix.size());
        out.emplace("SPROUT_" + std::string(rest), std::string(text.substr(equals + 1)));
    }
    return out;
}

}  // namespace sprout::server
