// The stage enumerations that the level records store. Each belongs to a level panel or task
// element (UILevel_1_1.LevelStata, UILevel_1_2_Normal.LevelStata, ...); those classes come later
// and alias these, e.g. `using LevelStata = LevelStates::UILevel_1_1_LevelStata;`, so that the
// records can be defined before the panels without depending on them. Stored as integers.
#pragma once

namespace sprout::LevelStates {

enum class UILevel_1_1_LevelStata {
    GuideOrdinalNumber = 0,
    OrdinalNumber = 1,
    GuideCountBackwards = 2,
    CountBackwards = 3,
};

// UILevel_1_2.LevelType
enum class UILevel_1_2_LevelType { DrawThree = 0, Copy = 1 };

enum class UILevel_1_2_Normal_LevelStata { GuideDrawThree = 0, DrawThree = 1 };

enum class UILevel_1_2_NormalCopy_LevelStata { GuideCopy = 0, Copy = 1 };

enum class UILevel_1_3_Normal_LevelStata { Guide = 0, Word = 1 };

enum class UILevel_1_4_Normal_LevelStata { Guide = 0, Normal = 1 };

enum class UILevel_1_6_Normal_LevelStata { Guide = 0, Normal = 1 };

}  // namespace sprout::LevelStates
