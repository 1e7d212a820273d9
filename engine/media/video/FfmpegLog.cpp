/*
 * Installs a process-wide FFmpeg log callback that passes warnings and worse to the engine's debug
 * log. FFmpeg may call it from several threads, so each call formats into its own stack buffer.
 */
#include "engine/media/video/FfmpegLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "engine/core/Log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace engine::video {

namespace {

void Forward(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_WARNING || log::GetLevel() > log::Level::Debug)
        return;
    char line[512];
    // Set anew on each call, so even a continued line names its context. Text beyond 511
    // characters is cut.
    int prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty())
        log::Debug("ffmpeg: {}", text);
}

}  // namespace

void RouteFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(Forward); });
}

}  // namespace engine::video
