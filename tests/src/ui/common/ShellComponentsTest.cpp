// The shell's small components, read from a template as the panels carry them: the warning zoom
// of a time text, the highlight that follows a control, the pulse, the bar's sparks, and a
// particle effect that ends itself or goes on.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/TestLoop.h"
#include "engine/ui/Image.h"
#include "engine/ui/ParticleEmitter.h"
#include "engine/ui/PrefabInstantiator.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "src/ui/common/FollowTarget.h"
#include "src/ui/common/ProgressTimeZoom.h"
#include "src/ui/common/ShellComponentReaders.h"

namespace sprout {
namespace {

using engine::ui::Node;

// The loop is a member and the trees are locals of the test bodies, so a tree is gone before the
// loop that drives its components.
class ShellComponentsTest : public ::testing::Test {
  protected:
    // The shell's own component types must be registered before the build, because the template
    // names them by type. The instantiator is gone when this returns, while the tree lives on with
    // the caller.
    std::unique_ptr<Node> Build(const char* json) {
        engine::ui::PrefabInstantiator instantiator;
        RegisterShellComponentReaders(instantiator);
        return instantiator.Build(nlohmann::ordered_json::parse(json), "T");
    }
    engine::TestLoop loop;
};

TEST_F(ShellComponentsTest, TheTimeTextTurnsRedLargerAndPulsesFromTheFirstCallOnly) {
    auto root = Build(R"({"name": "Time", "components": [
        {"type": "Text", "text": "00:10", "fontSize": 36, "color": [0, 0, 0]},
        {"type": "ProgressTimeZoom"}]})");
    auto& zoom = *root->GetComponent<ProgressTimeZoom>();
    auto& text = *root->GetComponent<engine::ui::Text>();
    EXPECT_FALSE(zoom.IsZooming());
    zoom.StartZoom();
    // Colour and size change inside the call, before any frame has run; 36 becomes 46.
    EXPECT_EQ(text.color, (engine::ui::Color{1, 0, 0, 1}));
    EXPECT_EQ(text.fontSize, 46);
    loop.Steps(30, 1.0 / 60);  // half a second: out to 1.3
    EXPECT_NEAR(root->Transform().localScale.x, 1.3f, 0.01f);
    loop.Steps(30, 1.0 / 60);  // and back
    EXPECT_NEAR(root->Transform().localScale.x, 1.0f, 0.01f);
    // Only the first call acts: a later one does not restyle the text again.
    text.color = {0, 0, 0, 1};
    // The colour was set back to black by hand, so a second restyling would show as red.
    zoom.StartZoom();
    EXPECT_EQ(text.color, (engine::ui::Color{0, 0, 0, 1}));
}

TEST_F(ShellComponentsTest, TheHighlightStaysOnItsTargetAsTheTargetMoves) {
    // The box is scaled by 2, so the button's offset of (30, -20) covers (60, -40) outside it.
    // Copying the button's anchored position to the ring would therefore miss; the two have to
    // meet in world coordinates.
    auto root = Build(
        R"({"name": "P", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "children": [
        {"name": "Ring", "rect": {"sizeDelta": [50, 50]}, "components": [{"type": "FollowTarget", "target": "Box/Button"}]},
        {"name": "Box", "rect": {"anchoredPosition": [200, 100], "sizeDelta": [400, 400], "localScale": [2, 2, 1]},
         "children": [{"name": "Button", "rect": {"anchoredPosition": [30, -20], "sizeDelta": [80, 40]}}]}]})");
    Node& ring = *root->Find("Ring");
    Node& button = *root->Find("Box/Button");
    loop.Step();
    EXPECT_EQ(ring.WorldRect().Center(), button.WorldRect().Center());
    // Moved after the ring has already found its place, which shows that the position is followed
    // from frame to frame and not taken once.
    button.Transform().anchoredPosition = {-50, 60};
    loop.Step();
    EXPECT_EQ(ring.WorldRect().Center(), button.WorldRect().Center());
}

TEST_F(ShellComponentsTest, ThePulseStartsLargeAndEasesToItsSize) {
    auto root = Build(R"({"name": "Glow", "components": [{"type": "CircularMovement"}]})");
    // Checked before the first step: the large size is in place as soon as the tree is built.
    EXPECT_FLOAT_EQ(root->Transform().localScale.x, 1.25f);
    loop.Steps(60, 1.0 / 60);
    EXPECT_NEAR(root->Transform().localScale.x, 1.0f, 0.01f) << "one second a leg";
    loop.Steps(60, 1.0 / 60);
    EXPECT_NEAR(root->Transform().localScale.x, 1.25f, 0.01f) << "and back, for ever";
}

TEST_F(ShellComponentsTest, TheBarsSparksBurstWhenItsSizeChangesAndRestWhenItHolds) {
    // The sparks sit three levels below the slider, as in a real bar, so the component has to find
    // the slider among its ancestors. The short particle lifetime of 0.1 s lets a burst die out
    // within the test.
    auto root = Build(R"({"name": "Bar", "components": [{"type": "Slider"}],
      "children": [{"name": "Area", "children": [{"name": "Handle", "children": [
        {"name": "Sparks", "components": [{"type": "ParticleEmitter", "lifetime": 0.1}, {"type": "ProgressParticle"}]}]}]}]})");
    auto& bar = *root->GetComponent<engine::ui::Slider>();
    auto& sparks = *root->Find("Area/Handle/Sparks")->GetComponent<engine::ui::ParticleEmitter>();
    loop.Step();
    EXPECT_EQ(sparks.AliveCount(), 0) << "a bar at 0 that has not moved";
    // No change event is sent, so the burst can only come from comparing the bar's size between
    // frames.
    bar.SetValueWithoutNotify(0.3f);
    loop.Step();
    EXPECT_GT(sparks.AliveCount(), 0);
    loop.Steps(30);
    EXPECT_EQ(sparks.AliveCount(), 0) << "a bar that holds makes no new sparks";
    bar.SetValueWithoutNotify(0.2f);  // a shrink sparks too
    loop.Step();
    EXPECT_GT(sparks.AliveCount(), 0);
}

// A tap's sparks go after their seconds; an effect with 0 seconds emits as long as it is shown.
struct FxCase {
    // How long the effect lasts; 0 means without end.
    double seconds;
    bool stays;
};
class ParticleFxTest : public ShellComponentsTest, public ::testing::WithParamInterface<FxCase> {};

TEST_P(ParticleFxTest, EndsAfterItsSecondsOrGoesOn) {
    // The effect is placed under a panel so that it can remove itself while the root, and the
    // search from it, stay valid.
    auto root = Build(R"({"name": "Panel"})");
    // The seconds are written into the template as text: 0.6 becomes "0.600000", which is still a
    // valid JSON number.
    root->AddChild(Build((R"({"name": "Fx", "components": [{"type": "Image"},
      {"type": "ParticleEmitter", "rate": 4, "playing": true, "lifetime": 1},
      {"type": "ClickFx", "burst": 3, "seconds": )" +
                          std::to_string(GetParam().seconds) + "}]}")
                             .c_str()));
    loop.Step();
    ASSERT_NE(root->Find("Fx"), nullptr);
    EXPECT_FALSE(root->Find("Fx")->GetComponent<engine::ui::Image>()->Enabled())
        << "the image only carries the picture";
    // 600 steps of 0.1 s are 60 s, far beyond both the 0.6 s of the ending effect and the 1 s a
    // particle lives. Particles still alive now must come from continued emission and not from the
    // opening burst.
    loop.Steps(600, 0.1);
    // Looked up afresh, because the node found earlier may have been destroyed in the meantime.
    Node* fx = root->Find("Fx");
    EXPECT_EQ(fx != nullptr, GetParam().stays);
    if (fx)
        EXPECT_GT(fx->GetComponent<engine::ui::ParticleEmitter>()->AliveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seconds, ParticleFxTest,
                         ::testing::Values(FxCase{0.6, false}, FxCase{0, true}));

}  // namespace
}  // namespace sprout
