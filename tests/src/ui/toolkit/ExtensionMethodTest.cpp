// Binding and unbinding click callbacks: the order of calls is recorded and compared.
#include "src/ui/toolkit/ExtensionMethod.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/Node.h"

namespace sprout {
namespace {

class ExtensionMethodTest : public ::testing::Test {
  protected:
    // The label is copied into the callback, while `calls` is reached through the fixture, so a
    // callback must not run after the fixture is gone.
    std::function<void()> Record(std::string name) {
        return [this, name] { calls.push_back(name); };
    }

    engine::ui::Node root{"Root"};
    // Initialised from `root`, so it must stay declared after it. The node's name, "Start", is
    // what the empty callback test looks for in the error.
    engine::ui::Button& button = root.AddChild("Start").AddComponent<engine::ui::Button>();
    std::vector<std::string> calls;
};

TEST_F(ExtensionMethodTest, BoundCallbacksRunInOrderAndTwiceWhenBoundTwice) {
    ExtensionMethod::BindButton(button, Record("a"));
    auto b = Record("b");
    // One callable bound twice makes two bindings; they aren't merged.
    ExtensionMethod::BindButton(button, b);
    ExtensionMethod::BindButton(button, b);
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
}

// Two bindings record the same "b", so only the id returned at binding can tell them apart.
TEST_F(ExtensionMethodTest, UnBindRemovesExactlyThatBinding) {
    auto a = ExtensionMethod::BindButton(button, Record("a"));
    auto b1 = ExtensionMethod::BindButton(button, Record("b"));
    ExtensionMethod::BindButton(button, Record("b"));
    ExtensionMethod::BindButton(button, Record("c"));
    EXPECT_NE(b1, a);

    ExtensionMethod::UnBindButton(button, b1);
    button.Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));

    calls.clear();
    ExtensionMethod::UnBindButton(button, a);
    ExtensionMethod::UnBindButton(button, a);       // already gone: ignored
    ExtensionMethod::UnBindButton(button, 424242);  // never bound: ignored
    button.Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "c"}));
    // Four bindings less b1 and a; the two ignored calls took nothing further away.
    EXPECT_EQ(button.ClickListenerCount(), 2u);
}

TEST_F(ExtensionMethodTest, CallbackMayUnbindItselfDuringTheClick) {
    engine::ui::ListenerId self = 0;
    // `self` is captured by reference because the id exists only once BindButton has returned; a
    // copy would still hold 0. The first click must also go on to "always" although the list
    // changes under it.
    self = ExtensionMethod::BindButton(button, [&] {
        calls.push_back("once");
        ExtensionMethod::UnBindButton(button, self);
    });
    ExtensionMethod::BindButton(button, Record("always"));
    button.Click();
    button.Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "always", "always"}));
}

TEST_F(ExtensionMethodTest, EmptyCallbackIsRefusedAtBinding) {
    try {
        ExtensionMethod::BindButton(button, {});
        FAIL() << "an empty callback must be refused";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Start"), std::string::npos) << e.what();
    }
    // The refusal leaves no half-made binding on the button.
    EXPECT_EQ(button.ClickListenerCount(), 0u);
}

}  // namespace
}  // namespace sprout
