/*
 * Exercises the node tree: path lookup, activity, layout, hit testing, destruction, reordering and
 * cloning. Most structural tests share one small tree whose D branch starts inactive, while
 * layout, lifetime and clone tests build their own. A recurring rule is that a walk freezes the
 * structure: destroying a node during it is postponed to its end, and moving or detaching one
 * throws. Destruction is also what stops frame updates, message subscriptions and routines tied to
 * a node's lifetime.
 */
#include "engine/ui/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/MessageBroker.h"
#include "engine/core/TestLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace engine::ui {
namespace {

// Root
//   A
//     B
//       C
//     B        (second B: Find takes the first)
//   D (inactive)
//     E
struct UiSmallTree : ::testing::Test {
    UiSmallTree() {
        Node& a = root.AddChild("A");
        Node& b = a.AddChild("B");
        b.AddChild("C");
        // Other exists only under the second B, so a lookup of A/B/Other can tell whether Find
        // goes back to try a later sibling.
        a.AddChild("B").AddChild("Other");
        Node& d = root.AddChild("D");
        d.SetActive(false);
        d.AddChild("E");
    }
    Node root{"Root"};
};

TEST_F(UiSmallTree, FindsByPathRelativeToANode) {
    struct Case {
        std::string path;
        const char* expected;  // path of the node found, or nullptr
    };
    // Each path segment matches direct children only, so A/C fails although C lies deeper. An
    // empty segment is skipped, as in A//B/C, and an empty path gives the starting node. A/B/Other
    // fails because the search commits to the first B. Inactive nodes are found too, as D/E shows.
    const Case cases[] = {
        {"", "Root"},
        {"A", "Root/A"},
        {"A/B", "Root/A/B"},
        {"A/B/C", "Root/A/B/C"},
        {"A//B/C", "Root/A/B/C"},
        {"A/B/Other", nullptr},
        {"D/E", "Root/D/E"},
        {"X", nullptr},
        {"A/C", nullptr},
    };
    for (const auto& c : cases) {
        Node* found = root.Find(c.path);
        if (c.expected) {
            // The assert stops the test before the next line would dereference a null node.
            ASSERT_NE(found, nullptr) << c.path;
            EXPECT_EQ(found->Path(), c.expected) << c.path;
        } else {
            EXPECT_EQ(found, nullptr) << c.path;
        }
    }
    EXPECT_EQ(root.Find("A")->Find("B/C"), root.Find("A/B/C"));
}

TEST_F(UiSmallTree, ActiveInHierarchyNeedsEveryAncestorActive) {
    EXPECT_TRUE(root.Find("A/B/C")->ActiveInHierarchy());
    EXPECT_TRUE(root.Find("D/E")->ActiveSelf());
    // E's own flag is on, but its parent D is off. Turning D on further down is enough to make E
    // active, since E's own flag never changed.
    EXPECT_FALSE(root.Find("D/E")->ActiveInHierarchy());
    root.Find("A")->SetActive(false);
    EXPECT_FALSE(root.Find("A/B/C")->ActiveInHierarchy());
    root.Find("A")->SetActive(true);
    root.Find("D")->SetActive(true);
    EXPECT_TRUE(root.Find("D/E")->ActiveInHierarchy());
}

// The expected numbers assume a root area of 1920 × 1080 with y growing upwards and x, y naming
// the lower left corner. The centred case gives 960 - 50 = 910 and 540 - 50 = 490.
TEST(UiNodeLayout, WorldRectFollowsAnchorsPivotPositionSizeAndScale) {
    struct Case {
        const char* name;
        RectTransform parent;
        RectTransform child;
        Rect expected;
    };
    const RectTransform full = RectTransform::Stretch();
    RectTransform centered;  // anchors and pivot in the middle, 100 × 100
    RectTransform corner;
    corner.anchorMin = corner.anchorMax = {0, 1};
    corner.pivot = {0, 1};
    // The anchor is the point (0, 1080), so this offset puts the pivot at (10, 1060). With the
    // pivot in the top-left corner the rect hangs 50 down from there, to y = 1010.
    corner.anchoredPosition = {10, -20};
    corner.sizeDelta = {200, 50};
    RectTransform inset = RectTransform::Stretch();
    // With stretched anchors sizeDelta is added to the parent's size: 1920 - 100 = 1820 wide and
    // 1080 - 40 = 1040 high, which leaves 50 at the sides and 20 above and below.
    inset.sizeDelta = {-100, -40};
    RectTransform halfScale = full;
    // The parent shrinks around its centre, and its scale applies to the child's offset as well as
    // its size. (100, 50) becomes (50, 25), so the child's centre is (1010, 565) and its 50 × 50
    // rect starts at (985, 540).
    halfScale.localScale = {0.5f, 0.5f, 1};
    RectTransform moved = centered;
    moved.anchoredPosition = {100, 50};
    RectTransform mirrored = centered;
    mirrored.pivot = {0, 0};
    // The pivot sits at (960, 540) and the rect would extend right to 1060. The negative scale
    // flips it to the left, from 860 to 960, and the reported width stays positive.
    mirrored.localScale = {-1, 1, 1};
    const Case cases[] = {
        {"centred in the canvas", full, centered, {910, 490, 100, 100}},
        {"top-left corner with offset", full, corner, {10, 1080 - 20 - 50, 200, 50}},
        {"stretched with inset", full, inset, {50, 20, 1820, 1040}},
        {"moved from the centre", full, moved, {1010, 540, 100, 100}},
        {"parent scaled by half", halfScale, moved, {985, 540, 50, 50}},
        {"mirrored around its pivot", full, mirrored, {860, 540, 100, 100}},
    };
    for (const auto& c : cases) {
        Node root("Root");
        root.Transform() = c.parent;
        Node& child = root.AddChild("Child");
        child.Transform() = c.child;
        Rect r = child.WorldRect();
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.name;
    }
}

TEST(UiNodeLayout, HitTestFindsTheTopmostActiveNodeThatAccepts) {
    Node root("Root");
    root.Transform() = RectTransform::Stretch();
    Node& back = root.AddChild("Back");
    back.Transform() = RectTransform::Stretch();
    back.AddComponent<Button>();
    Node& front = root.AddChild("Front");   // later sibling: drawn over Back
    front.AddComponent<Button>();           // 100 × 100 in the centre
    Node& label = front.AddChild("Label");  // no button: not accepted
    label.Transform().sizeDelta = {20, 20};
    auto buttons = [](const Node& n) { return n.GetComponent<Button>() != nullptr; };

    // The label lies on top but the filter rejects it, so the hit falls back to its parent.
    // Without a filter, as in the next check, the label itself is the answer.
    EXPECT_EQ(root.HitTest({960, 540}, buttons), &front);
    EXPECT_EQ(root.HitTest({960, 540}), &label);
    // Front covers 910 to 1010 across, so this point misses it and reaches the stretched Back.
    EXPECT_EQ(root.HitTest({10, 10}, buttons), &back);
    front.SetActive(false);
    EXPECT_EQ(root.HitTest({960, 540}, buttons), &back);
    EXPECT_EQ(root.HitTest({-5, 10}, buttons), nullptr);
}

// One update, one subscription and one routine are tied to lifetimes in the subtree. Each must run
// once before the destruction and not again after it. The events list pins down the order of the
// hooks.
TEST(UiNodeLifetime, DestroyRunsHooksThenEndsTheLifetimeThenChildren) {
    TestLoop loop;
    MessageBroker broker;
    std::vector<std::string> events;
    Node root("Root");
    Node& panel = root.AddChild("Panel");
    Node& child = panel.AddChild("Child");
    child.OnDestroy([&] { events.push_back("child hook"); });
    panel.OnDestroy([&] {
        events.push_back("panel hook, child still there: " +
                         std::string(panel.Find("Child") ? "yes" : "no"));
    });
    int updates = 0;
    int messages = 0;
    loop.loop.OnUpdate(panel.Life(), [&] { ++updates; });
    broker.Subscribe<int>(child.Life(), [&](const int&) { ++messages; });
    // The counter is a parameter and not a capture, because a coroutine lambda's captures live in
    // the lambda object and not in the coroutine frame. The endless loop can only be ended from
    // outside, by the lifetime passed to Forget.
    auto routine = [](int& ticks) -> Task<void> {
        for (;;) {
            co_await NextFrame();
            ++ticks;
        }
    };
    int ticks = 0;
    routine(ticks).Forget(panel.Life());
    loop.Step();
    broker.Publish(1);
    ASSERT_EQ(updates, 1);
    ASSERT_EQ(ticks, 1);
    ASSERT_EQ(messages, 1);

    // The handle is taken while the child lives. After the destruction it gives null, where the
    // plain reference child would dangle.
    NodeHandle handle = child.Handle();
    panel.Destroy();
    EXPECT_EQ(root.ChildCount(), 0u);
    EXPECT_EQ(handle.Get(), nullptr);
    // Several frames and another message give leftover callbacks a chance to run, which would
    // raise the counters.
    loop.Steps(3);
    broker.Publish(2);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(events,
              (std::vector<std::string>{"panel hook, child still there: yes", "child hook"}));
}

TEST(UiNodeLifetime, DestroyingARootThroughDestroyIsRefused) {
    Node root("Root");
    EXPECT_THROW(root.Destroy(), std::logic_error);
}

// Destroy calls made inside the callback only mark nodes. Marked nodes still count as children,
// but Find passes over them and the walk does not enter them.
TEST_F(UiSmallTree, DestroyDuringAWalkIsDeferredUntilTheWalkEnds) {
    std::vector<std::string> visited;
    root.Walk([&](Node& node) {
        visited.push_back(node.Name());
        if (node.Name() == "A") {
            node.Find("B")->Destroy();
            EXPECT_EQ(node.ChildCount(), 2u);        // still there
            EXPECT_EQ(node.Find("B")->Name(), "B");  // the second B; the first is going
            node.Find("B")->Destroy();
            root.Find("D")->Destroy();
        }
    });
    // Both B nodes and D were marked before the walk reached them, so it ends after A.
    EXPECT_EQ(visited, (std::vector<std::string>{"Root", "A"}));
    EXPECT_EQ(root.Find("A")->ChildCount(), 0u);
    EXPECT_EQ(root.ChildCount(), 1u);
}

TEST_F(UiSmallTree, DestroyOfADescendantOfANodeAlreadyPendingIsHarmless) {
    root.Walk([&](Node& node) {
        if (node.Name() == "Root") {
            // The pointer has to be fetched first: once A is marked, a lookup through A no longer
            // succeeds.
            Node* c = root.Find("A/B/C");
            root.Find("A")->Destroy();
            EXPECT_EQ(root.Find("A"), nullptr);  // going: no longer found
            c->Destroy();                        // destroyed with A first
        }
    });
    EXPECT_EQ(root.Find("A"), nullptr);
    EXPECT_EQ(root.ChildCount(), 1u);
}

TEST_F(UiSmallTree, MovesDuringAWalkAreRefused) {
    Node& a = *root.Find("A");
    Node& d = *root.Find("D");
    root.Walk([&](Node& node) {
        // One visit is enough to try the three kinds of move; the other nodes are skipped.
        if (&node != &root)
            return;
        EXPECT_THROW(d.SetParent(a), std::logic_error);
        EXPECT_THROW(d.SetSiblingIndex(0), std::logic_error);
        EXPECT_THROW(root.DetachChild(d), std::logic_error);
    });
    // The same call succeeds once the walk is over, so the refusal was about timing and not about
    // the move.
    d.SetParent(a);
    EXPECT_EQ(root.Find("A/D/E")->Parent()->Parent(), &a);
    // E now lies below A, so making it A's parent would close a cycle.
    EXPECT_THROW(a.SetParent(*root.Find("A/D/E")), std::logic_error);
}

TEST_F(UiSmallTree, SiblingIndexReordersDrawing) {
    Node& d = *root.Find("D");
    d.SetSiblingIndex(0);
    EXPECT_EQ(&root.Child(0), &d);
    EXPECT_EQ(d.SiblingIndex(), 0u);
    // An index past the end is clamped to the last place, which is 1 with two children.
    d.SetSiblingIndex(99);
    EXPECT_EQ(&root.Child(1), &d);
}

// The item holds one case of each kind: plain values, an inactive child, a component that refers
// to another component in the same subtree, and a click listener.
TEST(UiNodeClone, CopiesTheSubtreeAndRemapsReferencesInsideIt) {
    Node root("Root");
    Node& item = root.AddChild("Item");
    item.Transform().sizeDelta = {30, 40};
    item.AddComponent<ToggleGroup>().allowSwitchOff = true;
    Node& label = item.AddChild("Label");
    label.AddComponent<Text>().SetValue("hello");
    label.SetActive(false);
    Node& option = item.AddChild("Option");
    Toggle& original = option.AddComponent<Toggle>();
    original.SetGroup(item.GetComponent<ToggleGroup>());
    int clicks = 0;
    item.AddComponent<Button>().AddClickListener([&] { ++clicks; });

    Node& copy = root.AddChild(item.Clone());
    EXPECT_EQ(copy.Name(), "Item");
    EXPECT_EQ(copy.Transform().sizeDelta, (Vec2{30, 40}));
    ASSERT_NE(copy.Find("Label"), nullptr);
    EXPECT_FALSE(copy.Find("Label")->ActiveSelf());
    EXPECT_EQ(copy.Find("Label")->GetComponent<Text>()->Value(), "hello");
    Toggle* copied = copy.Find("Option")->GetComponent<Toggle>();
    ASSERT_NE(copied, nullptr);
    // The original toggle points at the original group. The copied one must point at the group in
    // the copy, or toggling in one item would affect the other.
    EXPECT_EQ(copied->Group(), copy.GetComponent<ToggleGroup>());
    EXPECT_TRUE(copy.GetComponent<ToggleGroup>()->allowSwitchOff);
    // Listeners stay with the original.
    EXPECT_TRUE(copy.GetComponent<Button>()->Click());
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace engine::ui
