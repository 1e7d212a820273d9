// How the shell opens a story: a dialogue group or a story video, with a callback for its end.
// A video plays on UIPlotPanel. The dialogue panel comes with the story's lines; until then a
// dialogue is skipped with a log line and its end callback runs in the next frame, so every road
// through the map already behaves as it will (the map waits for the story's end).
// Main thread only.
#pragma once

#include <functional>

#include "engine/core/Lifetime.h"

namespace sprout {

class StoryPanels {
  public:
    StoryPanels() = delete;

    // Routine form: `host` ends the story's wait (and its callback) when it goes.
    static void OpenDialogue(engine::Lifetime& host, int dialogueGroupId,
                             std::function<void()> endCallBack);
    static void OpenPlot(engine::Lifetime& host, int plotId, std::function<void()> endCallBack);
};

}  // namespace sprout
