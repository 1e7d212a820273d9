/*
 * Masks each line, hands it to the live captures, then sends it to stderr and, once one is set, a
 * file if its level is high enough. One process-wide Logger keeps the secrets, outputs and
 * captures behind a single mutex, and Write holds it throughout, so lines from several threads
 * come out in one order. That mutex is not recursive: code that holds it must not call Write, Mask
 * or RegisterSecret. A secret masks only what is written after it was registered, so register it
 * first.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "engine/core/PrivateFiles.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace engine::log {

// Owned by the ScopedLogCapture and held weakly by the logger. Write takes this mutex while it
// holds the logger's, so code that needs both must lock in that order or risk a deadlock.
struct ScopedLogCapture::State {
    mutable std::mutex mutex;
    std::vector<CapturedLine> lines;
    bool quiet = true;
};

namespace {

struct Logger {
    std::mutex mutex;
    std::vector<std::string> secrets;
    std::shared_ptr<spdlog::logger> stderrLogger;
    std::shared_ptr<spdlog::logger> fileLogger;
    std::vector<std::weak_ptr<ScopedLogCapture::State>> captures;
    // Atomic because SetLevel and GetLevel use it without the mutex.
    std::atomic<int> level{static_cast<int>(Level::Info)};

    Logger() {
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        stderrLogger = std::make_shared<spdlog::logger>("sprout", sink);
        stderrLogger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
        // Lets every level through, which leaves the filtering to Write.
        stderrLogger->set_level(spdlog::level::trace);
        if (const char* env = std::getenv("SPROUT_LOG_LEVEL")) {
            std::string_view v = env;
            if (v == "debug")
                level = static_cast<int>(Level::Debug);
            if (v == "warning")
                level = static_cast<int>(Level::Warning);
            // Any other value, "info" included, leaves the level at Info.
            if (v == "error")
                level = static_cast<int>(Level::Error);
        }
    }
};

Logger& Instance() {
    static Logger logger;
    return logger;
}

spdlog::level::level_enum ToSpd(Level level) {
    switch (level) {
        case Level::Debug:
            return spdlog::level::debug;
        case Level::Info:
            return spdlog::level::info;
        case Level::Warning:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

// The caller must hold the logger's mutex, since this walks the secrets. With "abcd" and "ab"
// registered, "k=abcd" becomes "k=***"; trying "ab" first would leave "k=***cd".
std::string MaskLocked(const Logger& logger, std::string_view line) {
    std::string out(line);
    for (const auto& secret : logger.secrets) {
        // The search resumes past the three stars just inserted; otherwise a secret of "*" would
        // match its own replacement for ever.
        for (size_t pos = out.find(secret); pos != std::string::npos;
             pos = out.find(secret, pos + 3)) {
            out.replace(pos, secret.size(), "***");
        }
    }
    return out;
}

}  // namespace

void SetLevel(Level level) {
    Instance().level = static_cast<int>(level);
}
Level GetLevel() {
    return static_cast<Level>(Instance().level.load());
}

bool SetFile(const std::filesystem::path& path) {
    auto& logger = Instance();
    // The log holds test-run records (names, birthday): for the owner only. Made private before
    // the sink opens it.
    if (path.has_parent_path())
        files::CreatePrivateFolders(path.parent_path());
    if (auto error = files::MakePrivate(path, true))
        Warning("Log file {} could not be made private: {}", path.string(), error.message());
    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), false);
        auto file = std::make_shared<spdlog::logger>("sprout-file", sink);
        file->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
        file->set_level(spdlog::level::trace);
        // Flushes after each line, so the last lines before a crash are not left in a buffer.
        file->flush_on(spdlog::level::trace);
        // Covers only the swap. It is released before the catch block runs, where Error locks the
        // same mutex.
        std::lock_guard lock(logger.mutex);
        logger.fileLogger = std::move(file);
        return true;
    } catch (const std::exception& e) {
        Error("Cannot open log file {}: {}", path.string(), e.what());
        return false;
    }
}

void RegisterSecret(std::string_view secret) {
    // An empty string is found at every position, so MaskLocked would insert stars without end.
    if (secret.empty())
        return;
    auto& logger = Instance();
    std::lock_guard lock(logger.mutex);
    if (std::find(logger.secrets.begin(), logger.secrets.end(), secret) == logger.secrets.end()) {
        logger.secrets.emplace_back(secret);
        // Longest first, so a secret that contains another is masked whole.
        std::sort(logger.secrets.begin(), logger.secrets.end(),
                  [](const auto& a, const auto& b) { return a.size() > b.size(); });
    }
}

std::string Mask(std::string_view line) {
    auto& logger = Instance();
    std::lock_guard lock(logger.mutex);
    return MaskLocked(logger, line);
}

void Write(Level level, std::string_view rawLine) {
    auto& logger = Instance();
    std::lock_guard lock(logger.mutex);
    std::string line = MaskLocked(logger, rawLine);
    bool quiet = false;
    for (auto it = logger.captures.begin(); it != logger.captures.end();) {
        // The locked pointer keeps the state alive during the push even if its owner is going
        // away. Captures are served before the level test, so a warning is recorded even when the
        // level is Error.
        if (auto capture = it->lock()) {
            std::lock_guard captureLock(capture->mutex);
            capture->lines.push_back({level, line});
            quiet = quiet || capture->quiet;
            ++it;
        } else {
            it = logger.captures.erase(it);
        }
    }
    if (static_cast<int>(level) < logger.level.load())
        return;
    // One quiet capture silences stderr for the whole process while it lives; the file still gets
    // the line.
    if (!quiet)
        logger.stderrLogger->log(ToSpd(level), line);
    if (logger.fileLogger)
        logger.fileLogger->log(ToSpd(level), line);
}

ScopedLogCapture::ScopedLogCapture(bool quiet) : state_(std::make_shared<State>()) {
    state_->quiet = quiet;
    auto& logger = Instance();
    std::lock_guard lock(logger.mutex);
    logger.captures.push_back(state_);
}

ScopedLogCapture::~ScopedLogCapture() {
    auto& logger = Instance();
    std::lock_guard lock(logger.mutex);
    // Expired entries lock to null and so never equal state_; Write drops those.
    std::erase_if(logger.captures, [&](const auto& weak) { return weak.lock() == state_; });
}

std::vector<CapturedLine> ScopedLogCapture::Lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

bool ScopedLogCapture::Contains(std::string_view fragment) const {
    return Count(fragment) > 0;
}

size_t ScopedLogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(state_->mutex);
    return std::count_if(state_->lines.begin(), state_->lines.end(),
                         [&](const auto& l) { return l.text.find(fragment) != std::string::npos; });
}

void ScopedLogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
}

}  // namespace engine::log
