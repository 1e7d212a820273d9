// The cancellation strip's source and cells: the score and error rate as the level computes them,
// a tap toggling a cell (a second tap un-crosses it), and the crossed-out marks surviving a
// scroll away and back although the grid reuses its cell views.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/MessageBroker.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Node.h"
#include "engine/ui/RecyclingGrid.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "src/architecture/messages/GuideSetClicked.h"
#include "src/ui/levels/level_1_2/UILevel_1_2_Grid.h"
#include "src/ui/levels/level_1_2/UILevel_1_2_Source.h"

namespace sprout::test {
namespace {

// A strip of `targets` threes followed by `others` other digits.
std::string Strip(int targets, int others) {
    std::string digits(static_cast<std::size_t>(targets), '3');
    for (int i = 0; i < others; ++i)
        digits += static_cast<char>('4' + i % 6);
    return digits;
}

struct ScoreCase {
    const char* name;
    int crossedTargets;
    int crossedOthers;
    float net;
    float errorRate;  // NaN: not finite
};
class CancellationScoreTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(CancellationScoreTest, CountsRightMissedAndWrongIntoTheNetScore) {
    const auto& c = GetParam();
    UILevel_1_2_Source source(Strip(48, 952));
    for (int i = 0; i < c.crossedTargets; ++i)
        source.SetIsSelect(i);
    for (int i = 0; i < c.crossedOthers; ++i)
        source.SetIsSelect(48 + i);
    const auto score = source.GetScore();
    EXPECT_EQ(score.total, 48);
    EXPECT_EQ(score.right, c.crossedTargets);
    EXPECT_EQ(score.missed, 48 - c.crossedTargets);
    EXPECT_EQ(score.wrong, c.crossedOthers);
    EXPECT_FLOAT_EQ(score.NetScore(), c.net);
    if (std::isnan(c.errorRate))
        EXPECT_FALSE(std::isfinite(score.ErrorRate()));
    else
        EXPECT_FLOAT_EQ(score.ErrorRate(), c.errorRate);
}

INSTANTIATE_TEST_SUITE_P(
    Strips, CancellationScoreTest,
    ::testing::Values(ScoreCase{"allTargets", 48, 0, 48, 0},
                      ScoreCase{"someMissedSomeWrong", 40, 5, 36, 25},
                      ScoreCase{"mostlyMissed", 10, 0, -9, 19.0f / -9.0f * 100.0f},
                      // 32 right, 16 missed (8), 0 wrong: 32 − 8 = 24.
                      ScoreCase{"twoThirds", 32, 0, 24, 8.0f / 24.0f * 100.0f},
                      // 16 right, 32 missed: 16 − 16 = 0, the rate is not finite.
                      ScoreCase{"netZero", 16, 0, 0, NAN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CancellationSource, ATapTogglesItsCellAndAnIndexOutsideStaysUncrossed) {
    UILevel_1_2_Source source("3435");
    EXPECT_TRUE(source.SetIsSelect(2));
    EXPECT_TRUE(source.GetIsSelect(2));
    EXPECT_FALSE(source.SetIsSelect(2)) << "a second tap un-crosses";
    EXPECT_FALSE(source.SetIsSelect(9));
    EXPECT_FALSE(source.GetIsSelect(-1));
    EXPECT_EQ(source.Count(), 4);
    EXPECT_EQ(UILevel_1_2_Source("").Count(), 0);
}

// A 300-wide viewport over a one-row strip of 100-wide cells, as the level lays it out.
struct CancellationGridTest : ::testing::Test {
    CancellationGridTest() {
        view.Transform().sizeDelta = {300, 120};
        scroll = &view.AddComponent<engine::ui::ScrollRect>();
        scroll->vertical = false;
        scroll->horizontal = true;
        engine::ui::Node& content = view.AddChild("Content");
        scroll->SetContent(&content);
        engine::ui::Node& cell = content.AddChild("Cell");
        cell.AddComponent<engine::ui::Image>();
        cell.AddComponent<engine::ui::Button>();
        cell.AddChild("NormalBg").AddComponent<engine::ui::Image>();
        cell.AddChild("SelectedBg").AddComponent<engine::ui::Image>();
        cell.AddChild("Num").AddComponent<engine::ui::Text>();
        auto& variants = cell.AddChild("Bgs");
        for (const char* name : {"A", "B"})
            variants.AddChild(name).AddComponent<engine::ui::Image>().SetSprite(nullptr, name);
        grid = &view.AddComponent<engine::ui::RecyclingGrid>();
        grid->cellSize = {100, 100};
        grid->constraintCount = 1;
        grid->axis = engine::ui::RecyclingGrid::Axis::Horizontal;
        grid->SetDataSource(&source);
        grid->Refresh();
    }
    UILevel_1_2_Grid& Cell(int index) {
        return *grid->ViewAt(index)->GetComponent<UILevel_1_2_Grid>();
    }

    UILevel_1_2_Source source{Strip(5, 45)};
    engine::ui::Node view{"Bricks"};
    engine::ui::ScrollRect* scroll = nullptr;
    engine::ui::RecyclingGrid* grid = nullptr;
};

TEST_F(CancellationGridTest, MarksLiveInTheSourceAndSurviveAScrollAwayAndBack) {
    engine::Lifetime listening;
    int clicks = 0;
    engine::MessageBroker::Default().Subscribe<GuideSetClicked>(
        listening, [&](const GuideSetClicked& message) { clicks += message.WaitId == "0"; });
    ASSERT_NE(grid->ViewAt(1), nullptr);
    EXPECT_EQ(Cell(1).Num->Value(), "3");
    grid->ViewAt(1)->GetComponent<engine::ui::Button>()->Click();
    EXPECT_TRUE(Cell(1).IsSelected());
    EXPECT_TRUE(Cell(1).SelectedBg->ActiveSelf());
    EXPECT_EQ(clicks, 1) << "every tap tells the guide";
    EXPECT_FALSE(Cell(2).SelectedBg->ActiveSelf());
    const auto name = Cell(1).NormalBg->SpriteName();
    EXPECT_TRUE(name == "A" || name == "B") << "one of the template's backgrounds";

    scroll->SetHorizontalPosition(1);  // to the end: the first cells' views show others now
    EXPECT_EQ(grid->ViewAt(1), nullptr);
    for (int index = grid->FirstVisible(); index < grid->VisibleEnd(); ++index)
        EXPECT_FALSE(Cell(index).SelectedBg->ActiveSelf()) << "a reused view shows its own cell";
    scroll->SetHorizontalPosition(0);
    EXPECT_TRUE(Cell(1).SelectedBg->ActiveSelf()) << "back: the mark came from the source";
    // The 300-wide window shows three or four cells at a time, of the strip's 50.
    EXPECT_LE(grid->ViewCount(), 4u) << "views are reused, not made per cell";
}

}  // namespace
}  // namespace sprout::test
