#include "src/ui/main/StoryPanels.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"

namespace sprout {

namespace {

void Skip(engine::Lifetime& host, const char* kind, int id, std::function<void()> endCallBack) {
    engine::log::Info("Story skipped ({} {}): the story panels are not built yet", kind, id);
    engine::FrameLoop::Require().After(host, 0, [endCallBack = std::move(endCallBack)] {
        if (endCallBack)
            endCallBack();
    });
}

}  // namespace

void StoryPanels::OpenDialogue(engine::Lifetime& host, int dialogueGroupId,
                               std::function<void()> endCallBack) {
    Skip(host, "dialogue group", dialogueGroupId, std::move(endCallBack));
}

void StoryPanels::OpenPlot(engine::Lifetime& host, int plotId, std::function<void()> endCallBack) {
    Skip(host, "plot", plotId, std::move(endCallBack));
}

}  // namespace sprout
