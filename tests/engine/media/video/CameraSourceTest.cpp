// The camera source on its stand-ins (a folder of pictures made by ffmpeg, a video file) on the
// manual clock: rates, order, loops, upright frames, the new-frame signals, and how a missing
// camera shows. A real V4L2 device is tried only where one exists.
#include "engine/media/video/CameraSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/TestLoop.h"
#include "engine/media/video/CameraDevices.h"
#include "tests/engine/media/video/VideoFixtures.h"

namespace engine::video {
namespace {

using test::kPalette;
using test::Rgb;

// JPEG is lossy, so checks against this colour on the JPEG picture need a tolerance that the PNGs
// do not.
constexpr Rgb kWhite{255, 255, 255};
// A power of two is exact in binary, so adding up steps brings no rounding drift. It is also
// shorter than the picture intervals used here: 6.4 steps at 10 pictures a second.
constexpr double kStep = 1.0 / 64;

// The colour at the centre of each quadrant: top left, top right, bottom left, bottom right.
::testing::AssertionResult Quadrants(const Texture& t, Rgb tl, Rgb tr, Rgb bl, Rgb br) {
    // The order must match `points` below. A 40 x 30 picture is sampled at (10, 7), (30, 7), (10,
    // 22) and (30, 22), far from the borders between quadrants, so the colours can be compared
    // exactly.
    const Rgb expected[] = {tl, tr, bl, br};
    const int points[][2] = {{t.width / 4, t.height / 4},
                             {3 * t.width / 4, t.height / 4},
                             {t.width / 4, 3 * t.height / 4},
                             {3 * t.width / 4, 3 * t.height / 4}};
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* p = t.Pixel(points[i][0], points[i][1]);
        const Rgb& e = expected[i];
        if (p[0] != e.r || p[1] != e.g || p[2] != e.b)
            return ::testing::AssertionFailure()
                   << "quadrant " << i << " is " << int(p[0]) << " " << int(p[1]) << " "
                   << int(p[2]) << ", expected " << e.r << " " << e.g << " " << e.b;
    }
    return ::testing::AssertionSuccess();
}

// Copies pictures into a fresh folder under the given names.
void Fill(const test::TempFolder& folder,
          const std::vector<std::pair<std::string, std::filesystem::path>>& pictures) {
    // copy_file throws when the target exists, so the names within one folder must differ.
    for (const auto& [name, file] : pictures)
        std::filesystem::copy_file(file, folder.Path() / name);
}

// Ten pictures out of a folder of four run through the list twice and two pictures into a third
// pass, so the wrap from last to first is crossed two times.
TEST(CameraSource, AFolderOfPicturesIsDeliveredInNameOrderAtItsRateAndLoops) {
    test::TempFolder folder;
    // Names sort differently from their colours' order on purpose; the JPEG is white.
    Fill(folder, {{"b.png", test::SolidPicture(1)},
                  {"a.png", test::SolidPicture(0)},
                  {"c.PNG", test::SolidPicture(2)},
                  {"d.jpg", test::WhiteJpeg()}});
    // Has to be passed over by its kind: were it counted, the frame count of 4 below would be
    // wrong, and reading it as a picture would fail.
    folder.Write("notes.txt", "not a picture");
    const Rgb order[] = {kPalette[0], kPalette[1], kPalette[2], kWhite};
    TestLoop loop;
    CameraOptions options;
    options.source = folder.Path().string();
    options.pictureRate = 10;
    CameraSource camera(options, loop.loop);
    std::vector<std::uint64_t> counts;
    // When the signal fires, the texture, the flag and the count must already describe the new
    // frame, since a listener reads them from inside the call.
    camera.NewFrame().Add([&](const Texture& frame) {
        EXPECT_EQ(&frame, camera.GetTexture().get());
        EXPECT_TRUE(camera.HasNewFrame());
        counts.push_back(camera.FrameCount());
    });
    EXPECT_EQ(camera.State(), CameraState::Off);
    camera.Enable();
    // Enable only starts the opening; the first picture arrives through later steps of the loop.
    EXPECT_EQ(camera.State(), CameraState::Opening);
    double start = loop.loop.RealtimeSinceStartup();
    std::uint64_t seen = 0;
    // Checked every frame, after the camera's own per-frame update.
    Lifetime checks;
    loop.loop.OnUpdate(checks, [&] {
        if (camera.FrameCount() == seen) {
            // The flag lasts for just the update that brought the frame. Before the first picture
            // there is nothing to compare, hence the test for 0.
            EXPECT_TRUE(seen == 0 || !camera.HasNewFrame());
            return;
        }
        seen = camera.FrameCount();
        // The count starts at 1, so 1 is taken off first. For seen = 6, k = 5 % 4 = 1, the second
        // picture, and one full pass (5 / 4 = 1) of 0.4 s is subtracted, so inPass must lie
        // between 0.1 and 0.2.
        auto k = static_cast<int>((seen - 1) % 4);  // the picture now shown
        double inPass = camera.Time() - 0.4 * ((seen - 1) / 4);
        EXPECT_LE(k * 0.1, inPass + 1e-9) << seen;
        EXPECT_LE(inPass, (k + 1) * 0.1 + 1e-9) << seen;
        // The camera's time may lag behind the real time since Enable, because opening takes a
        // while, but it may not run ahead of it.
        EXPECT_LE(camera.Time(), loop.loop.RealtimeSinceStartup() - start + 1e-9);
        EXPECT_TRUE(test::SolidColour(*camera.GetTexture(), order[k], k == 3 ? 6 : 0))
            << "picture " << k;
    });
    ASSERT_TRUE(loop.StepUntil([&] { return seen == 10; }, 3000, kStep));
    EXPECT_EQ(camera.State(), CameraState::Running);
    EXPECT_TRUE(camera.Available());
    // Ten signals with the last count at 10 means one signal a frame, with none doubled or
    // dropped.
    EXPECT_EQ(counts.size(), 10u);
    EXPECT_EQ(counts.back(), 10u);
    EXPECT_EQ(camera.Info().frameCount, 4);
    EXPECT_EQ(camera.GetTexture()->width, 32);

    camera.Disable();
    EXPECT_EQ(camera.State(), CameraState::Off);
    std::uint64_t revision = camera.GetTexture()->revision;
    // 30 steps are about 0.47 s, enough for four more pictures at this rate, so a camera that kept
    // running would show. The last picture stays in the texture.
    loop.Steps(30, kStep);
    EXPECT_EQ(camera.FrameCount(), 10u);
    EXPECT_EQ(camera.GetTexture()->revision, revision);
}

// Uses a picture with a different colour in each quarter, so that each turn or flip yields its own
// arrangement and two wrong steps cannot pass for a right one.
TEST(CameraSource, FramesAreTurnedUprightMirroredAndCropped) {
    test::TempFolder folder;
    Fill(folder, {{"q.png", test::QuadrantPicture()}});
    constexpr Rgb R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, W{255, 255, 255};
    struct Case {
        const char* name;
        CameraFacing facing;
        int rotation;
        // Left empty, the facing decides: front is mirrored and back is not. A value overrides
        // that, as in the "front, mirror off" case.
        std::optional<bool> mirror;
        double crop;
        int width, height;
        Rgb tl, tr, bl, br;
    };
    // The turn is clockwise and the mirror comes after it. At 90 the bottom left B moves to the
    // top left, giving B R / W G, and mirroring that gives R B / G W. Mirroring first would give W
    // G / B R instead.
    const Case cases[] = {
        {"back, as captured", CameraFacing::Back, 0, {}, 0, 40, 30, R, G, B, W},
        {"90", CameraFacing::Back, 90, {}, 0, 30, 40, B, R, W, G},
        {"180", CameraFacing::Back, 180, {}, 0, 40, 30, W, B, G, R},
        {"270", CameraFacing::Back, 270, {}, 0, 30, 40, G, W, R, B},
        {"front is mirrored", CameraFacing::Front, 0, {}, 0, 40, 30, G, R, W, B},
        {"front at 90", CameraFacing::Front, 90, {}, 0, 30, 40, R, B, G, W},
        {"front, mirror off", CameraFacing::Front, 0, false, 0, 40, 30, R, G, B, W},
        {"square crop", CameraFacing::Back, 0, {}, 1.0, 30, 30, R, G, B, W},
    };
    TestLoop loop;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraOptions options;
        options.source = folder.Path().string();
        options.facing = c.facing;
        options.rotation = c.rotation;
        options.mirror = c.mirror;
        options.cropAspect = c.crop;
        CameraSource camera(options, loop.loop);
        camera.Enable();
        ASSERT_TRUE(loop.StepUntil([&] { return camera.FrameCount() > 0; }, 3000, kStep));
        const Texture& frame = *camera.GetTexture();
        EXPECT_EQ(frame.width, c.width);
        // Quarter turns swap the sides of the 40 x 30 picture, and the square crop keeps the full
        // height of 30 and narrows the width to match.
        EXPECT_EQ(frame.height, c.height);
        EXPECT_TRUE(Quadrants(frame, c.tl, c.tr, c.bl, c.br));
    }
}

TEST(CameraSource, AVideoFileStandsInAtItsOwnFrameRate) {
    TestLoop loop;
    CameraOptions options;
    options.source = test::ColourClip().string();
    options.rotation = 90;
    CameraSource camera(options, loop.loop);
    camera.Enable();
    // Game time does not move a camera: a time scale of 0 changes nothing.
    loop.loop.SetTimeScale(0);
    std::uint64_t seen = 0;
    // Counts the changes seen by the loop, one at most per step; two frames delivered within one
    // step would count once and pull the total down.
    int shown = 0;
    ASSERT_TRUE(loop.StepUntil(
        [&] {
            if (camera.FrameCount() != seen) {
                seen = camera.FrameCount();
                ++shown;
                // The camera's time runs on across loops, while the clip lasts 2 s, so the second
                // pass is folded back: 2.2 s is 0.2 s into the clip. The tiny addition below keeps
                // a product just under a whole number from truncating to the frame before.
                double t = camera.Time() - (camera.Time() >= 2 ? 2 : 0);
                auto frame = static_cast<int>(t * test::kClipRate + 1e-9);
                // Steps of 1/64 s are shorter than a picture: the picture is the one due now,
                // or, at the instant of a change, the one before.
                auto colour = [&](int f) {
                    // Held to the last frame, so that a time right at the clip's end does not
                    // index past its colours.
                    return kPalette[std::min(f, test::kClipFrames - 1) / test::kFramesPerColour];
                };
                EXPECT_TRUE(test::SolidColour(*camera.GetTexture(), colour(frame)) ||
                            test::SolidColour(*camera.GetTexture(), colour(frame - 1)))
                    << "at " << camera.Time();
            }
            // Half a second past the loop point: at 25 pictures a second, 62.5 intervals have
            // passed and 63 pictures have begun, so the bounds below allow one either way.
            return camera.Time() >= 2.5;
        },
        3000, kStep));
    // The clip is wider than it is high; the quarter turn swaps its sides.
    EXPECT_EQ(camera.GetTexture()->width, 120);
    EXPECT_EQ(camera.GetTexture()->height, 160);
    // 50 pictures in the first 2 s, then the loop's first 13.
    EXPECT_GE(shown, 62);
    EXPECT_LE(shown, 64);
    EXPECT_DOUBLE_EQ(camera.Info().frameRate, test::kClipRate);
}

TEST(CameraSource, NoCameraOrABrokenStandInIsAStateAndOneLogLineNeverAHang) {
    test::TempFolder empty;
    // The name looks like a capture device but the entry is a plain file, so the search must look
    // at what an entry is and not just at its name.
    empty.Write("video0", "a file, not a device");
    test::TempFolder emptyPictures;
    test::TempFolder badPictures;
    badPictures.Write("x.png", "not a picture");
    struct Case {
        const char* name;
        std::string source;
        std::filesystem::path deviceFolder;
        const char* message;
    };
    const Case cases[] = {
        {"no device", "device", empty.Path(), "no camera: no V4L2 capture device"},
        {"a device that is not there", "/dev/video-sprout-none", "/dev", "cannot open camera"},
        {"missing file", (empty.Path() / "none.mp4").string(), "/dev", "no such file"},
        {"no pictures", emptyPictures.Path().string(), "/dev", "no PNG or JPEG pictures"},
        {"a broken picture", badPictures.Path().string(), "/dev", "not a PNG or JPEG picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case and before the camera, so the counts start at 0 and take in
        // whatever the camera logs.
        log::ScopedLogCapture capture;
        TestLoop loop;
        CameraOptions options;
        options.source = c.source;
        options.deviceFolder = c.deviceFolder;
        CameraSource camera(options, loop.loop);
        camera.Enable();
        ASSERT_TRUE(
            loop.StepUntil([&] { return camera.State() == CameraState::Failed; }, 600, kStep));
        EXPECT_FALSE(camera.Available());
        // A failure also switches the camera off, which is why a plain Enable is enough to try
        // again.
        EXPECT_FALSE(camera.Enabled());
        EXPECT_NE(camera.Error().find(c.message), std::string::npos) << camera.Error();
        // One line with the prefix and one with the message: the failure is reported once, not
        // again on each step of the wait.
        EXPECT_EQ(capture.Count("camera: "), 1u);
        EXPECT_EQ(capture.Count(c.message), 1u);
        EXPECT_EQ(camera.FrameCount(), 0u);
        // The texture object exists even when no frame ever came, so users may hold it without a
        // null check and ask whether it is empty.
        EXPECT_TRUE(camera.GetTexture()->Empty());
        // Trying again fails again, with another line.
        camera.Enable();
        ASSERT_TRUE(
            loop.StepUntil([&] { return camera.State() == CameraState::Failed; }, 600, kStep));
        // If Enable left the state at Failed, the wait above would end at once; the second line is
        // what proves that a new attempt was made.
        EXPECT_EQ(capture.Count(c.message), 2u);
    }
}

TEST(CameraSource, OptionsComeFromTheSettings) {
    struct Case {
        const char* json;
        CameraFacing facing;
        std::string source;
        int width, height, rate, rotation;
        double pictureRate;
        bool mirror;
        // A value out of range falls back to its default and logs one line: rotation 45 becomes 0,
        // width -5 becomes 640 and picture rate 0 becomes 30.
        bool warns;
    };
    const Case cases[] = {
        {"{}", CameraFacing::Back, "device", 640, 480, 30, 0, 30, false, false},
        {"{}", CameraFacing::Front, "device", 640, 480, 30, 0, 30, true, false},
        {R"({"cameraSource": "/data/pictures", "cameraPictureRate": 12.5, "cameraRotation": 270})",
         CameraFacing::Back, "/data/pictures", 640, 480, 30, 270, 12.5, false, false},
        {R"({"cameraWidth": 1280, "cameraHeight": 720, "cameraFrameRate": 60,
             "cameraMirrorFront": false})",
         CameraFacing::Front, "device", 1280, 720, 60, 0, 30, false, false},
        {R"({"cameraRotation": 45})", CameraFacing::Back, "device", 640, 480, 30, 0, 30, false,
         true},
        {R"({"cameraWidth": -5})", CameraFacing::Back, "device", 640, 480, 30, 0, 30, false, true},
        {R"({"cameraPictureRate": 0})", CameraFacing::Back, "device", 640, 480, 30, 0, 30, false,
         true},
        {R"({"cameraSource": ""})", CameraFacing::Back, "device", 640, 480, 30, 0, 30, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        log::ScopedLogCapture capture;
        auto o = CameraOptions::FromSettings(Settings::FromJsonText(c.json), c.facing);
        EXPECT_EQ(o.facing, c.facing);
        EXPECT_EQ(o.source, c.source);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.frameRate, c.rate);
        EXPECT_EQ(o.rotation, c.rotation);
        EXPECT_DOUBLE_EQ(o.pictureRate, c.pictureRate);
        // Read through Orientation because the option itself may be unset; there it is resolved to
        // a definite yes or no from the facing.
        EXPECT_EQ(o.Orientation().mirror, c.mirror);
        EXPECT_EQ(o.Orientation().rotation, c.rotation);
        EXPECT_EQ(capture.Count("camera: "), c.warns ? 1u : 0u);
    }
}

TEST(CameraSource, ARealDeviceDeliversFramesWhereThereIsOne) {
    if (ListCaptureDevices().empty())
        GTEST_SKIP() << "no V4L2 capture device on this machine";
    TestLoop loop;
    CameraSource camera(CameraOptions{}, loop.loop);
    camera.Enable();
    // Failure ends the wait too, so a device that cannot be opened is reported below with its own
    // error text instead of running into the limit.
    ASSERT_TRUE(loop.StepUntil(
        [&] { return camera.FrameCount() >= 3 || camera.State() == CameraState::Failed; }, 5000,
        kStep));
    EXPECT_EQ(camera.State(), CameraState::Running) << camera.Error();
    EXPECT_FALSE(camera.GetTexture()->Empty());
    camera.Disable();
}

}  // namespace
}  // namespace engine::video
