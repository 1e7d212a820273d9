/*
 * Turns a flat JSON text and a snapshot of environment variables into one lookup with typed
 * getters. Load reads the file and hands its text to FromJsonText, which sorts each value into a
 * bool, integer, double or string; both end in the private constructor, which registers secrets
 * before a getter can log a value. Each getter goes through Find, where the environment wins over
 * the file, then converts what it got. A value that cannot be converted gives the fallback and a
 * warning, not an exception.
 */
#include "engine/core/Settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

constexpr std::string_view kEnvironmentPrefix = "SPROUT_";

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool IsLowerOrDigit(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0 ||
           std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string ToText(const Settings::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>)
                return v;
            else if constexpr (std::is_same_v<V, bool>)
                return v ? "true" : "false";
            else
                return nlohmann::json(v).dump();
        },
        value);
}

// The whole text must be a decimal integer: "12x", "+5", " 5" and values beyond 64 bits give
// nullopt, since from_chars skips no spaces and reports overflow.
std::optional<std::int64_t> ParseInt(std::string_view text) {
    std::int64_t out = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return out;
}

std::optional<double> ParseDouble(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    // strtod needs a terminating null, which a string_view does not promise.
    std::string copy(text);
    char* end = nullptr;
    double out = std::strtod(copy.c_str(), &end);
    // Stopping before the end means trailing text, as in "1.5s". The finite check refuses "inf",
    // "nan" and overflow such as "1e999", which strtod itself accepts.
    if (end != copy.c_str() + copy.size() || !std::isfinite(out))
        return std::nullopt;
    return out;
}

std::optional<bool> ParseBool(std::string_view text) {
    std::string lower = Lower(text);
    if (lower == "true" || lower == "1" || lower == "yes" || lower == "on")
        return true;
    if (lower == "false" || lower == "0" || lower == "no" || lower == "off")
        return false;
    return std::nullopt;
}

void WarnType(std::string_view key, const Settings::Value& value, std::string_view type,
              std::string_view fallback) {
    log::Warning("Setting {} = '{}' is not {}; using {}", key, ToText(value), type, fallback);
}

}  // namespace

Settings::Settings(std::map<std::string, Value, std::less<>> values, Environment environment,
                   std::string source)
    : values_(std::move(values)), environment_(std::move(environment)), source_(std::move(source)) {
    // Reads the members, not the parameters, which have been moved from by now.
    RegisterSecrets();
}

Settings Settings::Load(const std::filesystem::path& file, Environment environment) {
    if (file.empty())
        return Settings({}, std::move(environment), "environment");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        log::Info("Settings file {} not found; using defaults and the environment", file.string());
        return Settings({}, std::move(environment), file.string());
    }
    std::ifstream in(file, std::ios::binary);
    // A directory can be opened as a stream on some platforms, so the regular-file test is needed
    // to refuse it.
    if (!in || !std::filesystem::is_regular_file(file, ec))
        throw std::runtime_error("Settings file " + file.string() + " cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return FromJsonText(text.str(), std::move(environment), "Settings file " + file.string());
}

Settings Settings::FromJsonText(std::string_view text, Environment environment,
                                std::string source) {
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's own message quotes what it last read, which may be a secret: give only
        // where the error is.
        const size_t at = std::min<size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
        const auto before = text.substr(0, at);
        const size_t line = 1 + std::count(before.begin(), before.end(), '\n');
        const size_t lineStart = before.rfind('\n');
        const size_t column = lineStart == std::string_view::npos ? at + 1 : at - lineStart;
        throw std::runtime_error(source + " is not valid JSON (error at line " +
                                 std::to_string(line) + ", column " + std::to_string(column) + ")");
    }
    if (!parsed.is_object())
        throw std::runtime_error(source + " must hold one JSON object, not " +
                                 std::string(parsed.type_name()));
    std::map<std::string, Value, std::less<>> values;
    for (const auto& [key, value] : parsed.items()) {
        if (value.is_null())
            continue;
        // The order of these tests matters. The library counts unsigned numbers as integers too,
        // and parses 5 as unsigned but -5 as signed, so the signed branch must exclude unsigned
        // ones. An integer above INT64_MAX drops through to double and may be rounded.
        if (value.is_boolean())
            values.emplace(key, value.get<bool>());
        else if (value.is_number_integer() && !value.is_number_unsigned())
            values.emplace(key, value.get<std::int64_t>());
        else if (value.is_number_unsigned() &&
                 value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
            values.emplace(key, static_cast<std::int64_t>(value.get<std::uint64_t>()));
        else if (value.is_number())
            values.emplace(key, value.get<double>());
        else if (value.is_string())
            values.emplace(key, value.get<std::string>());
        else
            throw std::runtime_error(source + ": value of \"" + key + "\" is a " +
                                     value.type_name() + "; settings are one flat object");
    }
    return Settings(std::move(values), std::move(environment), std::move(source));
}

Settings::Environment Settings::SproutEnvironment() {
    Environment out;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view line = *entry;
        // Splits at the first '=', so SPROUT_A=b=c gives the value "b=c".
        size_t equals = line.find('=');
        if (equals == std::string_view::npos || !line.starts_with(kEnvironmentPrefix))
            continue;
        out.emplace(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    return out;
}

// Different keys can share a name: "logFile" and "log.file" both give SPROUT_LOG_FILE, so one
// variable overrides both.
std::string Settings::EnvironmentName(std::string_view key) {
    std::string out(kEnvironmentPrefix);
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            out += '_';
            continue;
        }
        // In "webSocketURLPort", S and U follow lower-case letters and get a '_'. R and L follow
        // capitals with no lower-case letter after them and get none. P follows L but precedes
        // 'o', so it starts a new word. The first character needs no '_', as the prefix ends in
        // one.
        bool afterLower = i > 0 && IsLowerOrDigit(key[i - 1]);
        bool endsCapitalRun = i > 0 && IsUpper(key[i - 1]) && i + 1 < key.size() &&
                              std::islower(static_cast<unsigned char>(key[i + 1]));
        if (IsUpper(c) && (afterLower || endsCapitalRun))
            out += '_';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Matches anywhere in the name, so "keyboardLayout" counts as secret as well.
bool Settings::IsSecretKey(std::string_view key) {
    std::string lower = Lower(key);
    for (std::string_view word : {"key", "secret", "token", "password"}) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

void Settings::RegisterSecrets() const {
    for (const auto& [key, value] : values_) {
        // Numbers too: a numeric PIN is as secret as a text key, and a warning prints the value.
        if (IsSecretKey(key) && !std::holds_alternative<bool>(value))
            log::RegisterSecret(ToText(value));
    }
    // Each name must be at least as long as the prefix, or substr throws; SproutEnvironment admits
    // only names that start with it.
    for (const auto& [name, value] : environment_) {
        if (IsSecretKey(name.substr(kEnvironmentPrefix.size())))
            log::RegisterSecret(value);
    }
}

// An environment value is returned as text even when it looks like a number, and hides the file's
// value even when it is empty or unusable: with SPROUT_PORT=abc and "port": 8080 in the file,
// GetInt("port", 1) warns and gives 1, not 8080.
std::optional<Settings::Value> Settings::Find(std::string_view key) const {
    if (auto it = environment_.find(EnvironmentName(key)); it != environment_.end())
        return Value(it->second);
    if (auto it = values_.find(key); it != values_.end())
        return it->second;
    return std::nullopt;
}

// True for a value of any type, even one that a typed getter would refuse.
bool Settings::Has(std::string_view key) const {
    return Find(key).has_value();
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    auto value = Find(key);
    return value ? ToText(*value) : std::string(fallback);
}

std::int64_t Settings::GetInt(std::string_view key, std::int64_t fallback) const {
    auto value = Find(key);
    if (!value)
        return fallback;
    if (auto* i = std::get_if<std::int64_t>(&*value))
        return *i;
    // Takes whole doubles only: 3.0 gives 3, while 3.5 goes on to the warning. The bound lies just
    // below 2^63, because casting a double outside the integer's range is undefined.
    if (auto* d = std::get_if<double>(&*value); d && std::trunc(*d) == *d && std::abs(*d) < 9.2e18)
        return static_cast<std::int64_t>(*d);
    if (auto* s = std::get_if<std::string>(&*value)) {
        if (auto parsed = ParseInt(*s))
            return *parsed;
    }
    WarnType(key, *value, "an integer", std::to_string(fallback));
    return fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    auto value = Find(key);
    if (!value)
        return fallback;
    if (auto* b = std::get_if<bool>(&*value))
        return *b;
    // Only text is parsed here. A JSON number 1 is held as an integer, matches neither branch and
    // gives the fallback, whereas the text "1" is true.
    if (auto* s = std::get_if<std::string>(&*value)) {
        if (auto parsed = ParseBool(*s))
            return *parsed;
    }
    WarnType(key, *value, "a boolean", fallback ? "true" : "false");
    return fallback;
}

double Settings::GetDouble(std::string_view key, double fallback) const {
    auto value = Find(key);
    if (!value)
        return fallback;
    if (auto* d = std::get_if<double>(&*value))
        return *d;
    // Integers beyond 2^53 may be rounded here.
    if (auto* i = std::get_if<std::int64_t>(&*value))
        return static_cast<double>(*i);
    if (auto* s = std::get_if<std::string>(&*value)) {
        if (auto parsed = ParseDouble(*s))
            return *parsed;
    }
    WarnType(key, *value, "a number", std::to_string(fallback));
    return fallback;
}

}  // namespace engine
