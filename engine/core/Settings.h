// Installation settings: what differs between installations (server addresses, keys, folders),
// read once at start-up and then passed by value to whoever needs it. There is no global instance.
//
// Sources, highest priority first:
//   1. environment variables SPROUT_<KEY>, where <KEY> is the key in upper snake case: a '_' goes
//      before every upper-case letter that follows a lower-case letter or digit, and before the
//      last capital of a run that is followed by a lower-case letter; other characters that are
//      not letters or digits become '_'. "apiBaseUrl" -> SPROUT_API_BASE_URL,
//      "webSocketURLPort" -> SPROUT_WEB_SOCKET_URL_PORT, "log.file" -> SPROUT_LOG_FILE;
//   2. the settings file (or text): one flat JSON object of strings, numbers and booleans; null
//      counts as absent;
//   3. the default given to the getter.
// Environment values are text; the typed getters parse text (from either source) as they would
// the JSON value. A value that does not fit the asked type gives the default and a warning.
//
// Secrets: the value of every key whose name contains "key", "secret", "token" or "password"
// (any case) is registered with engine::log::RegisterSecret when loaded (string and number values
// from the file or text, and every matching environment value), so it never appears in a log
// line. A parse error names the position only, never the text around it.
//
// Threading: a Settings is an immutable value once loaded; const use from any thread is safe.
// Errors: Load and FromJsonText throw std::runtime_error with a message naming the source (the
// file path) when the text is not one flat JSON object or the file exists but cannot be read.
// A missing file is not an error: every getter then gives the environment value or its default.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Settings {
  public:
    using Environment = std::map<std::string, std::string, std::less<>>;
    using Value = std::variant<bool, std::int64_t, double, std::string>;

    // No file, no environment: every getter gives its default.
    Settings() = default;

    // An empty path means no file.
    static Settings Load(const std::filesystem::path& file,
                         Environment environment = SproutEnvironment());
    // For hosts that pass their settings as text (the C ABI). `source` names it in errors.
    static Settings FromJsonText(std::string_view text, Environment environment = {},
                                 std::string source = "settings text");

    // The process's SPROUT_* environment variables, snapshotted now.
    static Environment SproutEnvironment();
    // "apiBaseUrl" -> "SPROUT_API_BASE_URL" (see the header comment).
    static std::string EnvironmentName(std::string_view key);
    static bool IsSecretKey(std::string_view key);

    bool Has(std::string_view key) const;
    // Numbers and booleans are given as their JSON text.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    std::int64_t GetInt(std::string_view key, std::int64_t fallback) const;
    // true/false, 1/0, yes/no, on/off (any case) for text values.
    bool GetBool(std::string_view key, bool fallback) const;
    double GetDouble(std::string_view key, double fallback) const;

    // Where the values came from, for messages: the file path, the text's name or "defaults".
    const std::string& Source() const { return source_; }

  private:
    Settings(std::map<std::string, Value, std::less<>> values, Environment environment,
             std::string source);
    std::optional<Value> Find(std::string_view key) const;
    void RegisterSecrets() const;

    std::map<std::string, Value, std::less<>> values_;
    Environment environment_;
    std::string source_ = "defaults";
};

}  // namespace engine
