/*
 * Runs the tween helpers on nodes, images and texts against a test loop that is stepped by hand.
 * One test follows values from their start through the half-way point to the exact target, the
 * other shows that destroying a node ends its tweens. Times are in seconds, and 60 steps make one
 * second.
 */
#include "engine/ui/NodeTweens.h"

#include <gtest/gtest.h>

#include "engine/core/TestLoop.h"
#include "engine/ui/Image.h"
#include "engine/ui/Node.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

struct UiTweenFixture : ::testing::Test {
    TestLoop loop;
    Node root{"Root"};
    Node& node = root.AddChild("Moving");
};

TEST_F(UiTweenFixture, EachHelperReachesItsTargetFromTheCurrentValue) {
    node.Transform().anchoredPosition = {10, 20};
    Image& image = node.AddComponent<Image>();
    Text& text = node.AddComponent<Text>();
    Node& other = root.AddChild("Other");
    // The x and y tweens run on the same node together, so each must write only its own axis.
    TweenAnchoredX(node, 110, 1.0);
    TweenAnchoredY(node, -80, 1.0);
    TweenUniformScale(node, 2, 1.0);
    TweenAlpha(image, 0, 1.0);
    TweenAlpha(text, 0.5f, 1.0);
    TweenAnchoredPosition(other, {300, 400}, 1.0);

    loop.Steps(30);  // half-way, linear
    // Half-way from 10 to 110 is 60, and from 20 to -80 is -30. One frame moves 100 / 60, about
    // 1.67, so the tolerance of 1 would not hide a tween that is a frame off.
    EXPECT_NEAR(node.Transform().anchoredPosition.x, 60, 1);
    EXPECT_NEAR(node.Transform().anchoredPosition.y, -30, 1);
    EXPECT_NEAR(node.Transform().localScale.y, 1.5f, 0.02f);
    EXPECT_NEAR(image.color.a, 0.5f, 0.02f);

    loop.Steps(40);
    // After 70 steps the one-second tweens are over. The comparison is exact because a finished
    // tween must land on its target and not merely near it.
    EXPECT_EQ(node.Transform().anchoredPosition, (Vec2{110, -80}));
    EXPECT_EQ(node.Transform().localScale, (Vec3{2, 2, 2}));
    EXPECT_EQ(image.color.a, 0);
    EXPECT_EQ(text.color.a, 0.5f);
    EXPECT_EQ(other.Transform().anchoredPosition, (Vec2{300, 400}));
}

TEST_F(UiTweenFixture, DestroyingTheNodeKillsItsTweens) {
    bool completed = false;
    TweenOptions options;
    options.onComplete = [&] { completed = true; };
    TweenId id = TweenAnchoredX(node, 100, 0.5, options);
    // Five frames of a tween that needs 30, so it is still running when the node goes.
    loop.Steps(5);
    EXPECT_TRUE(loop.loop.TweenActive(id));
    node.Destroy();
    // The tween is gone as soon as Destroy returns, with no step in between. The 60 steps that
    // follow run past its planned end, where a surviving tween would have called onComplete.
    EXPECT_FALSE(loop.loop.TweenActive(id));
    loop.Steps(60);  // under the sanitizers: never writes to the freed node
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace engine::ui
