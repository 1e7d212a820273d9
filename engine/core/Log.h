// Logging for the whole process: levels debug, info, warning, error; lines go to stderr and,
// once SetFile is called, to a file as well. Never to stdout, which belongs to the host bridge.
//
// Secrets: every value passed to RegisterSecret is replaced by "***" in every line before it is
// written anywhere, so a key that slips into a message (a URL, a header) never reaches a log.
//
// Thread-safe. Tests can capture lines with ScopedLogCapture.
#pragma once

#include <spdlog/fmt/fmt.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Lines below this level are dropped (default Info; SPROUT_LOG_LEVEL=debug|info|warning|error).
void SetLevel(Level level);
Level GetLevel();

// Also write every line to this file (appended). The file is made 0600 and folders created for it
// 0700, whatever the umask. Returns false and logs when it cannot be opened.
bool SetFile(const std::filesystem::path& path);

// A secret is masked in every later line. Empty values are ignored.
void RegisterSecret(std::string_view secret);

// Writes one line (already formatted) at a level, after masking secrets.
void Write(Level level, std::string_view line);

std::string Mask(std::string_view line);

template <class... Args>
void Debug(fmt::format_string<Args...> format, Args&&... args) {
    if (GetLevel() <= Level::Debug)
        Write(Level::Debug, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
    if (GetLevel() <= Level::Info)
        Write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args) {
    Write(Level::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
    Write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
}

struct CapturedLine {
    Level level;
    std::string text;
};

// Records every line written while it lives (all levels, after masking). With `quiet`, the lines
// are not also written to stderr: for tests of paths that are expected to fail.
class ScopedLogCapture {
  public:
    explicit ScopedLogCapture(bool quiet = true);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<CapturedLine> Lines() const;
    bool Contains(std::string_view fragment) const;
    size_t Count(std::string_view fragment) const;
    void Clear();

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace engine::log
