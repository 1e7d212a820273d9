// What the level map shows the next time it opens: the dialogue after a level, or role selection.
// Stored as its integer value in GameLevelStorageData.
#pragma once

namespace sprout {

enum class BackMainState {
    None = 0,
    ShowDialogLevel1_1 = 1,
    ShowDialogLevel1_2 = 2,
    ShowDialogLevel1_3 = 3,
    ShowDialogLevel1_4 = 4,
    ShowDialogLevel1_5 = 5,
    ShowDialogLevel1_6 = 6,
    RoleSelection = 7,
};

}  // namespace sprout
