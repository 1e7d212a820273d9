/*
 * Checks which items a recycling grid shows at a given scroll position, where it places their
 * views and which indices it asks its data source to fill. The fixture builds a viewport, a
 * content node and a template cell, and hands the grid a data source that logs its fills. The
 * tests call Refresh first, then scroll or change the data, and compare the visible window, the
 * labels and the fill log.
 */
#include "engine/ui/RecyclingGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Node.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

// Logs each requested index in call order and writes it into the view, so a test can tell a
// refilled view from one that was left alone.
class Numbers final : public GridDataSource {
  public:
    explicit Numbers(int count) : count(count) {}
    int Count() override { return count; }
    void Fill(Node& view, int index) override {
        fills.push_back(index);
        // The results of Find and GetComponent are used unchecked, so the template cell must have
        // a "Label" child with a Text.
        view.Find("Label")->GetComponent<Text>()->SetValue(prefix + std::to_string(index));
    }
    int count;
    std::string prefix = "#";
    std::vector<int> fills;
};

// A 300 × 400 viewport of 100 × 100 cells with 10 units of spacing.
struct UiGridFixture : ::testing::Test {
    explicit UiGridFixture(RecyclingGrid::Axis axis = RecyclingGrid::Axis::Vertical) {
        view.Transform().sizeDelta = {300, 400};
        scroll = &view.AddComponent<ScrollRect>();
        // Exactly one scroll direction is on, and it matches the axis the grid runs along.
        scroll->vertical = axis == RecyclingGrid::Axis::Vertical;
        scroll->horizontal = !scroll->vertical;
        Node& content = view.AddChild("Content");
        scroll->SetContent(&content);
        Node& cell = content.AddChild("Cell");
        cell.AddChild("Label").AddComponent<Text>();
        grid = &view.AddComponent<RecyclingGrid>();
        grid->cellSize = {100, 100};
        grid->spacing = {10, 10};
        grid->constraintCount = 2;
        grid->axis = axis;
        grid->SetDataSource(&data);
    }
    std::string LabelAt(int index) {
        Node* cell = grid->ViewAt(index);
        return cell ? cell->Find("Label")->GetComponent<Text>()->Value() : "(none)";
    }
    // Declared before the node tree, so it is destroyed after the grid that was given its address.
    Numbers data{25};  // 13 lines of 2
    Node view{"List"};
    ScrollRect* scroll;
    RecyclingGrid* grid;
};

TEST_F(UiGridFixture, ShowsOnlyTheLinesInsideTheViewport) {
    grid->Refresh();
    // Lines are 110 apart; 400 units show lines 0..3 (the fourth partly).
    EXPECT_EQ(grid->FirstVisible(), 0);
    EXPECT_EQ(grid->VisibleEnd(), 8);
    EXPECT_EQ(data.fills, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(LabelAt(5), "#5");
    EXPECT_FALSE(view.Find("Content/Cell")->ActiveSelf());  // the template stays hidden
    // Content is sized for every line: 13 × 100 + 12 × 10.
    EXPECT_EQ(view.Find("Content")->Size().y, 1420);

    Node* five = view.Find("Content/Cell_5");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->Transform().anchoredPosition, (Vec2{110, -220}));
}

TEST_F(UiGridFixture, ScrollingRecyclesViewsAndFillsOnlyNewIndices) {
    grid->Refresh();
    // Drops the fills of the first Refresh, so that the log holds only what scrolling causes.
    data.fills.clear();
    struct Case {
        float y;  // normalised position, 1 = top
        int first;
        int end;
    };
    // Overflow is 1420 - 400 = 1020.
    const Case cases[] = {
        {1.0f, 0, 8},                   // offset 0: lines 0..3
        {1.0f - 165.0f / 1020, 2, 12},  // offset 165: lines 1..5
        {0.5f, 8, 18},                  // offset 510: lines 4..8
        {0.0f, 18, 25},                 // offset 1020: lines 9..12, the last one half full
    };
    size_t mostViews = 0;
    for (const auto& c : cases) {
        scroll->SetVerticalPosition(c.y);
        EXPECT_EQ(grid->FirstVisible(), c.first) << c.y;
        EXPECT_EQ(grid->VisibleEnd(), c.end) << c.y;
        for (int i = c.first; i < c.end; ++i)
            EXPECT_EQ(LabelAt(i), "#" + std::to_string(i)) << c.y;
        // For the first case this asks for index -1, which must also give null.
        EXPECT_EQ(grid->ViewAt(c.first - 1), nullptr);
        mostViews = std::max(mostViews, grid->ViewCount());
    }
    // The largest window is five lines of two cells.
    EXPECT_EQ(mostViews, 10u);  // never more than the largest window
    // Moving from 0..8 to 2..12 filled only 8 to 11.
    ASSERT_GE(data.fills.size(), 2u);
    // The first case stays at the offset already shown and must fill nothing, or entry 0 would not
    // be 8.
    EXPECT_EQ(data.fills[0], 8);
    EXPECT_EQ(data.fills[1], 9);
}

TEST_F(UiGridFixture, RefreshRereadsTheCountAndRefillsVisibleViews) {
    grid->Refresh();
    data.count = 3;
    data.prefix = "n";
    data.fills.clear();
    grid->Refresh();
    EXPECT_EQ(grid->VisibleEnd(), 3);
    // These three indices were visible before, yet Refresh fills them again, which is how the new
    // prefix reaches their labels.
    EXPECT_EQ(data.fills, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(LabelAt(1), "n1");
    EXPECT_EQ(grid->ViewAt(3), nullptr);
    // Counts over all children of the content node, so neither the template nor a surplus view may
    // be left active.
    int active = 0;
    Node& content = *view.Find("Content");
    for (size_t i = 0; i < content.ChildCount(); ++i)
        active += content.Child(i).ActiveSelf() ? 1 : 0;
    EXPECT_EQ(active, 3);
    data.count = 0;
    grid->Refresh();
    EXPECT_EQ(grid->VisibleEnd(), 0);
}

struct UiHorizontalGrid : UiGridFixture {
    UiHorizontalGrid() : UiGridFixture(RecyclingGrid::Axis::Horizontal) {}
};

TEST_F(UiHorizontalGrid, RunsInColumnsAndScrollsRight) {
    grid->Refresh();
    // 300 units wide: columns 0..2 of 2 cells each.
    EXPECT_EQ(grid->VisibleEnd(), 6);
    // Index 3 is column 1, second cell: cells run down a column before the next one starts.
    EXPECT_EQ(view.Find("Content/Cell_3")->Transform().anchoredPosition, (Vec2{110, -110}));
    scroll->SetHorizontalPosition(1);
    EXPECT_EQ(grid->VisibleEnd(), 25);
    // 13 columns are 1420 wide, so the far end is at offset 1120. Column 10 spans 1100 to 1200 and
    // is the first still in view, giving index 20.
    EXPECT_EQ(grid->FirstVisible(), 20);
}

}  // namespace
}  // namespace engine::ui
