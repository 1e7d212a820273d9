// The loading protocol on the real loading panel, and the tap sparks, on the whole module.
#include <cmath>

#include "engine/core/MessageBroker.h"
#include "engine/ui/Slider.h"
#include "src/architecture/messages/LoadingPanelEnd.h"
#include "src/architecture/messages/LoadingPanelProgress.h"
#include "src/ui/common/LoadingPanel.h"
#include "src/ui/common/UIPanelController.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

// Each test begins with the loading panel already shown, its bar at zero and the end messages
// being counted.
class LoadingTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        StartRun("en");
        // Subscribed before the panel is shown, so no end can slip by uncounted.
        engine::MessageBroker::Default().Subscribe<LoadingPanelEnd>(
            lifetime, [this](const LoadingPanelEnd&) { ++ends; });
        Show();
    }
    void Show() {
        bool shown = false;
        // The flag is passed as a parameter and not captured: the lambda is a temporary, and its
        // captures would be gone when the coroutine resumes. The flag itself lives in Show, which
        // waits for it.
        [](bool& done) -> engine::Task<void> {
            co_await UIPanelController::Instance().ShowLoading();
            done = true;
        }(shown)
                              .Forget(lifetime);
        ASSERT_TRUE(Until([&] { return shown; }));
    }
    LoadingPanel& Panel() { return *app->Panels().GetPanel<LoadingPanel>(); }
    float Bar() { return Panel().Progress->Value(); }
    static void Publish(float p) {
        engine::MessageBroker::Default().Publish(LoadingPanelProgress{p});
    }

    engine::Lifetime lifetime;
    int ends = 0;
};

TEST_F(LoadingTest, TheBarRunsToEachTargetAtOneWidthASecondAndEndsOnce) {
    EXPECT_EQ(Panel().ProgressText->Value(), "Loading..0%");
    Publish(0.4f);
    // At one width a second, 0.3 s brings the bar to 0.3, still short of the target of 0.4.
    loop.Steps(30, 0.01);  // 0.3 s
    EXPECT_NEAR(Bar(), 0.3f, 1e-4);
    // The shown value × 100, rounded down (0.2999… after thirty steps of 0.01 shows 29).
    EXPECT_EQ(Panel().ProgressText->Value(),
              "Loading.." + std::to_string(static_cast<int>(std::floor(Bar() * 100))) + "%");
    // Another 0.3 s would reach 0.6 if the target did not hold the bar.
    loop.Steps(30, 0.01);
    EXPECT_NEAR(Bar(), 0.4f, 1e-6) << "stops at the target";
    Publish(1);
    // The bar goes on from 0.4, so 59 steps bring it to about 0.99. The five steps after that
    // cover the rest, with some to spare for rounding.
    loop.Steps(59, 0.01);
    EXPECT_EQ(ends, 0) << "not before a full second of bar";
    loop.Steps(5, 0.01);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Panel().ProgressText->Value(), "Loading..100%");
    // The sparks at the bar's tip: the growing sound from the second change on, softly.
    EXPECT_TRUE(
        Until([&] { return Played("Assets/ProjectAssets/Audios/AudioAb/进度条增加音效.mp3"); }));
    loop.Steps(30, 0.01);
    EXPECT_EQ(ends, 1) << "once";
}

TEST_F(LoadingTest, ALowerTargetLeavesTheBarAndAReShowStartsAgain) {
    Publish(0.5f);
    // 0.6 s is more than the 0.5 s the bar needs, so it is at rest when the lower target comes.
    loop.Steps(60, 0.01);
    Publish(0.2f);
    loop.Steps(20, 0.01);
    EXPECT_NEAR(Bar(), 0.5f, 1e-6);
    UIPanelController::Instance().HideLoading();
    Publish(0.9f);  // while hidden: forgotten by the next show
    Show();
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(Panel().ProgressText->Value(), "Loading..0%");
    // Had the 0.9 been kept, the bar would have moved to about 0.3 by the end of these steps.
    loop.Steps(30, 0.01);
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(ends, 0);
}

TEST_F(ShellTest, ATapSparksOnceAtItsPointOverEveryPanelAndTheSparksGo) {
    StartRun("hans");
    // Counts only the direct children of the panels' root, where the sparks are placed beside the
    // panels.
    const auto fxCount = [&] {
        int n = 0;
        auto& root = app->Panels().Root();
        for (size_t i = 0; i < root.ChildCount(); ++i)
            n += root.Child(i).Name() == "FX_点击效果";
        return n;
    };
    app->Pointer().Handle({engine::ui::PointerEvent::Type::Down, {500, 300}, {}});
    app->Pointer().Handle({engine::ui::PointerEvent::Type::Up, {500, 300}, {}});
    ASSERT_TRUE(Until([&] { return fxCount() == 1; }));
    auto& root = app->Panels().Root();
    // The last child is drawn last and so lies on top. The reference is read only before the final
    // wait, during which the node leaves the root.
    engine::ui::Node& fx = root.Child(root.ChildCount() - 1);
    EXPECT_EQ(fx.Name(), "FX_点击效果") << "drawn over everything";
    EXPECT_EQ(fx.WorldRect().Center(), (engine::ui::Vec2{500, 300}));
    EXPECT_TRUE(Until([&] { return fxCount() == 0; }, 120)) << "gone after its sparks";
}

}  // namespace
}  // namespace sprout::test
