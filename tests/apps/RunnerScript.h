// Lines of the runner's input scripts that the end-to-end tests share: the road from the home
// panel to the level the host named.
#pragma once

#include <string>

namespace sprout::test {

inline constexpr const char* kStoryNext = "Common/UIDialoguePanel/Bg/NextButton";

// Home, language and, on a first use, the child's look, the opening video and story.
inline std::string ToTheLevel(bool firstUse) {
    std::string script =
        "tap Common/UIHomePanel/StartButton\n"
        "tap Common/UILevelLanguageSettingPanel/StartButton\n";
    if (firstUse)
        script += std::string(
                      "wait Common/UIRoleSelectionPanel/StartButton\n"
                      "sleep 1\n"
                      "tap Common/UIRoleSelectionPanel/Images/Card0\n"
                      "tapuntil Common/UIRoleSelectionPanel/StartButton | Video/Plot/开场剧情\n"
                      "tapuntil Common/UIPlotPanel/JumpButton | Dialogue group 17001 plays\n"
                      "taps ") +
                  kStoryNext + "\n";
    return script;
}

}  // namespace sprout::test
