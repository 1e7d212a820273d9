/*
 * Keeps one RepeatedWarning per distinct text, made at its first hit and never removed, so each
 * new text adds a lasting entry.
 */
#include "src/feed/RepeatedWarnings.h"

namespace sprout {

RepeatedWarnings::RepeatedWarnings(std::size_t burst, Clock::duration period)
    : burst_(burst), period_(period) {}

void RepeatedWarnings::Hit(std::string_view text, Clock::time_point now) {
    auto it = warnings_.find(text);
    if (it == warnings_.end())
        it = warnings_.try_emplace(std::string(text), std::string(text), burst_, period_).first;
    it->second.Hit(now);
}

}  // namespace sprout
