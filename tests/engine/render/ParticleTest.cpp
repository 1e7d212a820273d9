// ParticleEmitter: bursts within capacity, lifetime, the emission rate on the frame loop, fading,
// and the particles drawn around the node's pivot (rotated ones filtered linearly).
#include <gtest/gtest.h>

#include "engine/core/TestLoop.h"
#include "engine/ui/ParticleEmitter.h"
#include "tests/engine/render/RenderScene.h"

namespace engine::render {
namespace {

using test::Rgb;

TEST(Particles, BurstsFillThePoolAndParticlesDieAtTheEndOfTheirLife) {
    ui::Node node("Effect");
    ui::ParticleEmitter emitter(node, 10);
    emitter.lifetime = 1;
    emitter.Burst(4);
    EXPECT_EQ(emitter.AliveCount(), 4);
    emitter.Burst(20);
    EXPECT_EQ(emitter.AliveCount(), 10);  // capped by the pool
    emitter.Simulate(0.5f);
    EXPECT_EQ(emitter.AliveCount(), 10);
    for (const auto& p : emitter.Particles()) {
        // Moved `speed` × time away from the pivot, fading and shrinking halfway through.
        const float distance = std::hypot(p.position.x, p.position.y);
        EXPECT_NEAR(distance, emitter.speed * 0.5f, 1e-2f);
        EXPECT_NEAR(emitter.ColorOf(p).a, 0.5f, 1e-5f);
        EXPECT_NEAR(emitter.SizeOf(p), (emitter.startSize + emitter.endSize) / 2, 1e-4f);
    }
    emitter.Simulate(0.6f);
    EXPECT_EQ(emitter.AliveCount(), 0);
}

TEST(Particles, TheFrameLoopEmitsAtTheRateWhilePlayingAndStops) {
    TestLoop loop;
    ui::Node node("Effect");
    auto& emitter = node.AddComponent<ui::ParticleEmitter>(256);
    emitter.rate = 30;
    emitter.lifetime = 10;
    emitter.playing = true;
    loop.Steps(60);  // one second
    EXPECT_NEAR(emitter.AliveCount(), 30, 1);
    emitter.playing = false;
    loop.Steps(60);
    EXPECT_NEAR(emitter.AliveCount(), 30, 1);
    node.SetActive(false);  // inactive: not simulated
    emitter.lifetime = 0;
    loop.Steps(60);
    EXPECT_NEAR(emitter.AliveCount(), 30, 1);
}

TEST(Particles, AreDrawnAroundThePivotAndRotatedOnesAsRotatedCopies) {
    test::RenderScene scene(480, 270);
    ui::Node& node = scene.Box("Click", 960, 540, 0, 0);  // a point: emitters need no size
    auto& emitter = node.AddComponent<ui::ParticleEmitter>(8);
    emitter.speed = 0;
    emitter.startSize = emitter.endSize = 80;
    emitter.color = {1, 1, 0, 1};
    emitter.Burst(1);
    Texture shot = scene.Draw();
    const SDL_Rect ink = test::InkBounds(shot, {0, 0, 0});
    EXPECT_NEAR(ink.x + ink.w / 2.0, 240, 1);
    EXPECT_NEAR(ink.y + ink.h / 2.0, 135, 1);
    EXPECT_NEAR(ink.w, 20, 1);  // 80 canvas units at a quarter scale
    EXPECT_EQ(test::At(shot, 240, 135), (Rgb{255, 255, 0}));

    emitter.Clear();
    emitter.sprite = test::Solid(8, 8, 255, 255, 255);
    emitter.spinRange = 90;
    emitter.Burst(1);
    emitter.Simulate(0.25f);
    scene.Draw();
    ASSERT_EQ(scene.renderer.LastFrame().Commands().size(), 1u);
    const DrawCommand& c = scene.renderer.LastFrame().Commands()[0];
    EXPECT_EQ(c.kind, DrawCommand::Kind::CopyRotated);
    EXPECT_NE(c.angle, 0);
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    SDL_GetTextureScaleMode(c.texture, &mode);
    EXPECT_EQ(mode, SDL_ScaleModeLinear);
}

}  // namespace
}  // namespace engine::render
