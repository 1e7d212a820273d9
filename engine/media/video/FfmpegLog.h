// FFmpeg's own messages (warnings about damaged input and the like) go to the engine's log at
// debug level instead of straight to stderr: the video code reports every failure itself, in one
// line with the file's name, so a corrupt file does not also spray FFmpeg's lines over the log.
// Installed once for the process, on the first call; FFmpeg's log callback is process-wide.
#pragma once

namespace engine::video {

void RouteFfmpegLog();

}  // namespace engine::video
