// How the shell opens a story, in routine form on Common: a dialogue group on UIDialoguePanel or
// a story video on UIPlotPanel, with a callback for its end.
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
