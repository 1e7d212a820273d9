// The story video panel on the whole module with a real clip (2 s of solid colours, H.264, made
// by ffmpeg): it plays to its end or is skipped, and either way ends once; a missing video ends
// the story with a log line; the picture keeps the 2400 × 1440 frame inside the panel.
#include "src/ui/story/UIPlotPanel.h"
#include "tests/engine/media/video/VideoFixtures.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

namespace fs = std::filesystem;

class PlotPanelTest : public ShellTest {
  protected:
    void WithClip() {
        const fs::path assets = LinkedTree({{"StreamingAssets/Video/Plot/开场剧情.mp4", nullptr}});
        const fs::path video = assets / fs::u8path("StreamingAssets/Video/Plot/开场剧情.mp4");
        fs::create_directories(video.parent_path());
        fs::create_symlink(engine::video::test::ColourClip(), video);
        RebuildOn(assets);
    }
    // Opens plot 1001 once the home panel is up (the tables are loaded then).
    void OpenPlot(int plotId = 1001) {
        StartRun("en");
        auto record = std::make_unique<UIPlotPanelData>();
        record->PlotId = plotId;
        record->EndCallBack = [this] {
            ++ends;
            stillOpenAtEnd = app->Panels().Get("UIPlotPanel") != nullptr;
        };
        app->Panels().OpenPanelRoutine<UIPlotPanel>(lifetime, engine::ui::PanelLayer::Common,
                                                    std::move(record));
        // A plot whose video is missing may end (and close) before a frame sees it open.
        ASSERT_TRUE(Until([&] { return ends > 0 || app->Panels().Get("UIPlotPanel") != nullptr; }));
    }
    UIPlotPanel* Plot() { return app->Panels().GetPanel<UIPlotPanel>(); }

    engine::Lifetime lifetime;
    int ends = 0;
    bool stillOpenAtEnd = false;
};

TEST_F(PlotPanelTest, TheVideoPlaysToItsEndThenTheStoryGoesOnOnce) {
    WithClip();
    OpenPlot();
    ASSERT_TRUE(Until([&] { return Plot() && Plot()->VideoPlayer->IsPlaying(); }));
    EXPECT_TRUE(Logged("Video/Plot/开场剧情"));
    EXPECT_EQ(Plot()->Picture->Owner().Transform().sizeDelta, (engine::ui::Vec2{1800, 1080}))
        << "2400 × 1440 fitted into 1920 × 1080";
    ASSERT_TRUE(Until([&] { return Plot() && Plot()->VideoPlayer->Frame() >= 10; }));
    EXPECT_EQ(ends, 0) << "playing";
    EXPECT_NE(Plot()->Picture->texture, nullptr);
    EXPECT_TRUE(Until([&] { return ends > 0; }));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(stillOpenAtEnd) << "the callback runs first, then the panel closes";
    EXPECT_EQ(Plot(), nullptr);
    loop.Steps(30);
    EXPECT_EQ(ends, 1);
}

TEST_F(PlotPanelTest, SkippingEndsTheStoryBeforeThePanelCloses) {
    WithClip();
    OpenPlot();
    ASSERT_TRUE(Until([&] { return Plot() && Plot()->VideoPlayer->IsPlaying(); }));
    auto& skip = *Plot()->JumpButton;
    skip.Click();
    skip.Click();  // a double tap within the frame, before the panel's node goes
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(stillOpenAtEnd);
    EXPECT_EQ(Plot(), nullptr);
    loop.Steps(200);
    EXPECT_EQ(ends, 1) << "the clip's end after the skip changes nothing";
}

TEST_F(PlotPanelTest, AMissingVideoEndsTheStoryWithALogLine) {
    RebuildOn(LinkedTree({{"StreamingAssets/Video/Plot/结局剧情.mp4", nullptr}}));
    OpenPlot(1002);
    EXPECT_TRUE(Until([&] { return ends == 1; }));
    EXPECT_TRUE(Logged("Plot 1002 ends without its video"));
    EXPECT_EQ(Plot(), nullptr);
}

}  // namespace
}  // namespace sprout::test
