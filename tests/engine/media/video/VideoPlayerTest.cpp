// The VideoPlayer on real files made by ffmpeg, driven by the manual clock: what it reports, which
// picture it shows when, its events, its sound, and how it fails.
#include "engine/media/video/VideoPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "engine/ui/Node.h"
#include "engine/ui/PrefabError.h"
#include "engine/ui/PrefabInstantiator.h"
#include "engine/ui/RawImage.h"
#include "tests/engine/media/video/RecordingAudioOutput.h"
#include "tests/engine/media/video/VideoFixtures.h"

namespace engine::video {
namespace {

using test::kPalette;

// Steps of 1/32 s add up exactly, so clip times like 1.0 are reached without rounding.
constexpr double kStep = 1.0 / 32;

// Drives a VideoPlayer through generated clips and checks its state, texture, events and sound
// after steps of a manual clock. Decoding takes real time while the clock moves only by steps, so
// the tests wait for a condition with StepUntil, or sleep until frames are buffered, before they
// rely on a picture. Fixture ties a loop, a node and a player together and records the player's
// events here. Most checks of the picture compare its colour with the one its frame number calls
// for.
struct Events {
    int prepared = 0;
    int loopPoints = 0;
    std::vector<std::string> errors;
};

struct Fixture {
    TestLoop loop;
    ui::Node node{"Video"};
    // Members are built in the order they are declared, so the loop and the node must stand above
    // the player that needs them. The node is also destroyed before the loop.
    VideoPlayer& player = node.AddComponent<VideoPlayer>(loop.loop);
    Events events;

    // The listeners are added before a test gives the player a source, so no event is missed. They
    // hold `this`, so a Fixture must stay where it was built.
    Fixture() {
        player.Prepared().Add([this] { ++events.prepared; });
        player.LoopPointReached().Add([this] { ++events.loopPoints; });
        player.ErrorReceived().Add([this](const std::string& e) { events.errors.push_back(e); });
    }
    // 2000 frames of 1/32 s are 62.5 s of clock time, far more than the 2 s clip needs, and they
    // bound a wait whose condition never comes true.
    bool StepUntil(const std::function<bool()>& done, int frames = 2000) {
        return loop.StepUntil(done, frames, kStep);
    }
    // Lets the decoder catch up, then runs a frame without time: a picture that was due at the
    // player's time but had not arrived yet is shown.
    void Settle() {
        // Sleeps in real time without stepping the loop, so the player's time stays put. The wait
        // gives up after 2000 sleeps of at least 1 ms.
        for (int i = 0; i < 2000 && player.BufferedFrames() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop.Step(0);
    }
    // The shown picture has the colour of its frame number.
    ::testing::AssertionResult ShowsItsFrame() {
        std::int64_t frame = player.Frame();
        // Keeps the palette index in range: -1 means no picture yet, and frame 50 would give 50 /
        // 10 = 5, one past the last colour.
        if (frame < 0 || frame >= test::kClipFrames)
            return ::testing::AssertionFailure() << "frame " << frame;
        return test::SolidColour(*player.GetTexture(), kPalette[frame / test::kFramesPerColour])
               << " at frame " << frame;
    }
};

TEST(VideoPlayer, PreparingOpensTheClipAndShowsItsFirstPicture) {
    Fixture f;
    f.player.SetUrl(test::ColourClip());
    f.player.Prepare();
    // Prepare returns before the clip is open. The player becomes prepared during the steps that
    // follow.
    EXPECT_FALSE(f.player.IsPrepared());
    ASSERT_TRUE(f.StepUntil([&] { return f.player.IsPrepared(); }));
    EXPECT_EQ(f.events.prepared, 1);
    EXPECT_TRUE(f.events.errors.empty());
    EXPECT_FALSE(f.player.IsPlaying());
    EXPECT_EQ(f.player.FrameCount(), test::kClipFrames);
    EXPECT_DOUBLE_EQ(f.player.FrameRate(), test::kClipRate);
    EXPECT_NEAR(f.player.Length(), 2.0, 1e-6);
    EXPECT_EQ(f.player.Width(), 160);
    EXPECT_EQ(f.player.Height(), 120);
    EXPECT_EQ(f.player.Frame(), 0);
    EXPECT_EQ(f.player.Time(), 0);
    auto texture = f.player.GetTexture();
    EXPECT_EQ(texture->width, 160);
    EXPECT_EQ(texture->height, 120);
    EXPECT_TRUE(test::SolidColour(*texture, kPalette[0]));
    // Prepared and not playing: time stands still.
    std::uint64_t revision = texture->revision;
    // 20 steps are 0.625 s, enough to reach picture 15 if the clock were running.
    f.loop.Steps(20, kStep);
    EXPECT_EQ(f.player.Time(), 0);
    EXPECT_EQ(texture->revision, revision);
}

TEST(VideoPlayer, EachPictureIsShownForItsOwnTimeOnTheGameClock) {
    Fixture f;
    f.player.SetUrl(test::ColourClip());
    f.player.Play();
    std::int64_t lastFrame = -1;
    std::uint64_t lastRevision = 0;
    int pictures = 0;
    // The condition also serves as a check after each step. It uses EXPECT because a failing
    // ASSERT returns without a value, which a lambda returning bool can't do.
    ASSERT_TRUE(f.StepUntil([&] {
        if (f.player.IsPrepared()) {
            std::int64_t frame = f.player.Frame();
            double time = f.player.Time();
            // The shown picture's interval holds the player's time.
            EXPECT_LE(frame / 25.0, time + 1e-9) << frame;
            // The end of the interval counts as inside, since the clock may wait there for the
            // next picture. The 1e-9 covers rounding, as most multiples of 1/25 have no exact
            // binary form.
            EXPECT_LE(time, (frame + 1) / 25.0 + 1e-9) << frame;
            EXPECT_GE(frame, lastFrame);
            // The revision tells a new picture from a step that kept the old one: 32 steps a
            // second share 25 pictures.
            if (f.player.GetTexture()->revision != lastRevision) {
                lastRevision = f.player.GetTexture()->revision;
                ++pictures;
                EXPECT_TRUE(f.ShowsItsFrame());
            }
            lastFrame = frame;
        }
        return f.player.Time() >= 1.0;
    }));
    // At exactly 1 s the 26th picture (the first blue one) is up.
    EXPECT_EQ(f.player.Frame(), 25);
    EXPECT_TRUE(test::SolidColour(*f.player.GetTexture(), kPalette[2]));
    // Steps of 1/32 s are shorter than a picture (1/25 s): every picture was shown, once.
    EXPECT_EQ(pictures, 26);
    EXPECT_EQ(f.events.loopPoints, 0);
}

TEST(VideoPlayer, TimeFollowsTheGameClockExactlyWhileTheDecoderKeepsUp) {
    Fixture f;
    f.player.SetUrl(test::ColourClip());
    f.player.Play();
    ASSERT_TRUE(f.StepUntil([&] { return f.player.IsPrepared(); }));
    EXPECT_EQ(f.player.Time(), 0);
    double played = 0;
    // The limit of 3 s ends the loop if the player never stops by itself. The clip is 2 s long.
    while (f.player.IsPlaying() && played < 3) {
        // Wall time for the worker, so the clock never has to wait for a picture.
        for (int i = 0; i < 2000 && f.player.BufferedFrames() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Without a buffered frame the clock could wait during the next step, and the exact
        // comparison below would fail for that reason alone.
        ASSERT_GT(f.player.BufferedFrames(), 0u);
        f.loop.Step(kStep);
        played += kStep;
        // Exact equality holds because sums of 1/32 have no rounding and no step was held back.
        EXPECT_EQ(f.player.Time(), played);
        EXPECT_TRUE(f.ShowsItsFrame());
    }
    // 64 steps of 1/32 s: the end comes on the step that reaches 2 s, not earlier or later.
    EXPECT_EQ(played, 2.0);
    EXPECT_EQ(f.events.loopPoints, 1);
    EXPECT_EQ(f.player.Frame(), test::kClipFrames - 1);
}

TEST(VideoPlayer, TimeScaleZeroPauseAndAnInactiveNodeHoldThePicture) {
    Fixture f;
    f.player.SetUrl(test::ColourClip());
    f.player.Play();
    ASSERT_TRUE(f.StepUntil([&] { return f.player.Time() >= 0.5; }));
    struct Hold {
        const char* name;
        std::function<void()> hold, release;
    };
    // The cases share one player, so each release must undo its hold before the next case starts.
    // Each case plays about 0.25 s further, from 0.5 s to about 1.5 s, so the 2 s clip doesn't end
    // on the way.
    const Hold holds[] = {
        {"time scale 0", [&] { f.loop.loop.SetTimeScale(0); },
         [&] { f.loop.loop.SetTimeScale(1); }},
        {"pause", [&] { f.player.Pause(); }, [&] { f.player.Play(); }},
        {"inactive node", [&] { f.node.SetActive(false); }, [&] { f.node.SetActive(true); }},
        {"disabled", [&] { f.player.SetEnabled(false); }, [&] { f.player.SetEnabled(true); }},
    };
    for (const auto& h : holds) {
        SCOPED_TRACE(h.name);
        // Without this, a picture that was already due could arrive during the hold and change the
        // frame and the revision noted below.
        f.Settle();
        double time = f.player.Time();
        std::int64_t frame = f.player.Frame();
        std::uint64_t revision = f.player.GetTexture()->revision;
        h.hold();
        // 30 steps are almost a second, so a clock that was still running would show clearly.
        f.loop.Steps(30, kStep);
        EXPECT_EQ(f.player.Time(), time);
        EXPECT_EQ(f.player.Frame(), frame);
        EXPECT_EQ(f.player.GetTexture()->revision, revision);
        h.release();
        // Playback must go on from the held time. Reaching 0.25 s more also shows that the release
        // took effect.
        ASSERT_TRUE(f.StepUntil([&] { return f.player.Time() >= time + 0.25; }));
        EXPECT_TRUE(f.ShowsItsFrame());
    }
}

TEST(VideoPlayer, TheEndGivesOneLoopPointAndStopsOnTheLastPicture) {
    Fixture f;
    f.player.SetUrl(test::ColourClip());
    f.player.Play();
    ASSERT_TRUE(f.StepUntil([&] { return f.events.loopPoints > 0; }));
    EXPECT_FALSE(f.player.IsPlaying());
    EXPECT_EQ(f.player.Frame(), test::kClipFrames - 1);
    // Not compared exactly: this test doesn't wait for the decoder before each step, so the clock
    // may have been held at a picture's end, off the 1/32 s grid.
    EXPECT_NEAR(f.player.Time(), 2.0, 1e-9);
    EXPECT_EQ(f.player.FrameCount(), test::kClipFrames);
    EXPECT_TRUE(test::SolidColour(*f.player.GetTexture(), kPalette[4]));
    std::uint64_t revision = f.player.GetTexture()->revision;
    // 40 steps after the end must give neither a second loop point nor another picture.
    f.loop.Steps(40, kStep);
    EXPECT_EQ(f.events.loopPoints, 1);
    EXPECT_EQ(f.player.GetTexture()->revision, revision);

    // Play after the end starts over.
    f.player.Play();
    // Starting over prepares the clip again, so the prepared event comes a second time.
    ASSERT_TRUE(f.StepUntil([&] { return f.events.prepared == 2; }));
    EXPECT_TRUE(f.player.IsPlaying());
    EXPECT_EQ(f.player.Frame(), 0);
    EXPECT_TRUE(test::SolidColour(*f.player.GetTexture(), kPalette[0]));
    ASSERT_TRUE(f.StepUntil([&] { return f.player.Time() >= 0.5; }));
    EXPECT_TRUE(f.ShowsItsFrame());
}

TEST(VideoPlayer, LoopingStartsOverAtEachLoopPoint) {
    Fixture f;
    f.player.SetUrl(test::ColourClip());
    f.player.SetLooping(true);
    f.player.Play();
    std::set<std::int64_t> seenAfterLoop;
    ASSERT_TRUE(f.StepUntil([&] {
        // Collects frames between the first and the second loop point, which is one whole pass
        // after a restart.
        if (f.events.loopPoints == 1 && f.player.IsPrepared()) {
            seenAfterLoop.insert(f.player.Frame());
            EXPECT_TRUE(f.ShowsItsFrame());
        }
        return f.events.loopPoints == 2;
    }));
    EXPECT_TRUE(f.player.IsPlaying());
    // Time counts from the start of the current pass. Without that it would read about 4 s here,
    // after two passes of 2 s.
    EXPECT_LT(f.player.Time(), 0.1);
    // Either of the first two pictures will do, and below either of the last two, so the check
    // doesn't depend on how the steps fall around a loop point.
    EXPECT_TRUE(seenAfterLoop.count(0) || seenAfterLoop.count(1));
    EXPECT_TRUE(seenAfterLoop.count(test::kClipFrames - 1) ||
                seenAfterLoop.count(test::kClipFrames - 2));
    ASSERT_TRUE(f.StepUntil([&] { return f.player.Time() >= 1.0; }));
    // The first step to reach 1 s lands less than 1/32 s beyond it, and picture 25 covers 1.0 to
    // 1.04 s.
    EXPECT_EQ(f.player.Frame(), 25);
    EXPECT_TRUE(f.ShowsItsFrame());
    // The count is that of the clip and doesn't add up over the passes.
    EXPECT_EQ(f.player.FrameCount(), test::kClipFrames);
}

TEST(VideoPlayer, TheShownTextureIsOneObjectUpdatedInPlaceFromAFixedSetOfBuffers) {
    Fixture f;
    f.player.SetUrl(test::ColourClip());
    f.player.SetLooping(true);
    // Taken before anything plays: the same object must serve from here to the end, so a RawImage
    // that holds it needs no new pointer for a new picture.
    auto texture = f.player.GetTexture();
    ui::RawImage& image = f.node.AddComponent<ui::RawImage>();
    f.player.SetTargetImage(image);
    EXPECT_EQ(image.texture, texture);
    f.player.Play();
    std::set<const std::uint8_t*> buffers;
    std::uint64_t revision = texture->revision;
    int changes = 0;
    ASSERT_TRUE(f.StepUntil([&] {
        if (texture->revision != revision) {
            EXPECT_EQ(texture->revision, revision + 1) << "one bump per new picture";
            revision = texture->revision;
            // Collects the addresses of the pixel buffers the texture has held. Reused buffers
            // keep this set small, however many pictures are shown.
            buffers.insert(texture->rgba.data());
            ++changes;
        }
        return f.events.loopPoints == 2;
    }));
    EXPECT_EQ(f.player.GetTexture(), texture);
    // Two passes have 100 pictures. More than 60 changes are plenty to show reuse and leave room
    // for skipped pictures.
    EXPECT_GT(changes, 60);
    // The texture and the queue's slots trade buffers; nothing new is allocated after them.
    EXPECT_LE(buffers.size(), VideoPlayer::kQueueSlots + 1);
    f.player.ClearTexture();
    // Clearing counts as one change, so whoever watches the revision notices it. The cleared pixel
    // is fully transparent.
    EXPECT_EQ(texture->revision, revision + 1);
    EXPECT_EQ(texture->Pixel(5, 5)[3], 0);
}

TEST(VideoPlayer, TheSoundTrackGoesToTheOutputAndPausesWithThePicture) {
    Fixture f;
    std::shared_ptr<test::RecordingAudioOutput> output;
    f.player.SetAudioOpener([&](int rate, int channels) {
        output = std::make_shared<test::RecordingAudioOutput>(rate, channels);
        return output;
    });
    f.player.SetUrl(test::ColourClip());
    f.player.Prepare();
    ASSERT_TRUE(f.StepUntil([&] { return f.player.IsPrepared(); }));
    // The opener must have run by the time the player is prepared. The checks below read through
    // this pointer, so a null one ends the test here.
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->rate, 48000);
    // The clip's sound is mono, and the output is opened with the track's own channel count.
    EXPECT_EQ(output->channels, 1);
    EXPECT_TRUE(output->paused);
    f.player.Play();
    ASSERT_TRUE(f.StepUntil([&] { return f.player.Time() >= 0.5; }));
    EXPECT_FALSE(output->paused);
    f.loop.loop.SetTimeScale(0);
    // The player passes the pause on while the loop steps, so one step is needed after each change
    // of the time scale.
    f.loop.Step(kStep);
    EXPECT_TRUE(output->paused);
    f.loop.loop.SetTimeScale(1);
    f.loop.Step(kStep);
    EXPECT_FALSE(output->paused);
    ASSERT_TRUE(f.StepUntil([&] { return f.events.loopPoints == 1; }));
    EXPECT_TRUE(output->paused);
    // Sound may still be on its way when the last picture ends. The recording output takes frames
    // even while paused, so the count can still grow to 2 * 48000 = 96000. The result isn't tested
    // here because the next check prints the actual count.
    f.loop.StepUntil([&] { return output->Frames() >= 2 * 48000; }, 200, kStep);
    // The whole 2 s of the sine (AAC adds up to two blocks of 1024 frames of padding).
    EXPECT_GE(output->Frames(), 2 * 48000u);
    EXPECT_LE(output->Frames(), 2 * 48000u + 2048);
    // ffmpeg's sine source has an amplitude of 1/8.
    EXPECT_NEAR(output->Peak(), 0.125f, 0.02f);
}

TEST(VideoPlayer, AFileThatCannotPlayGivesTheErrorEventAndALogLine) {
    test::TempFolder folder;
    struct Case {
        const char* name;
        std::filesystem::path file;
        const char* message;
    };
    // The cut clip is made without faststart, so its index sits at the end of the file and is lost
    // with the second half. That is why it counts as no video at all, while the test after this
    // one can play part of a cut file.
    const Case cases[] = {
        {"missing file", folder.Path() / "missing.mp4", "no such file"},
        {"random bytes", folder.WriteRandom("random.mp4", 64 * 1024), "not a video"},
        {"empty file", folder.Write("empty.mp4", ""), "not a video"},
        {"text", folder.Write("text.mp4", "just some words, not a video\n"), "not a video"},
        {"truncated MP4", folder.WriteTruncated("cut.mp4", test::ColourClip(), 0.5), "not a video"},
        {"folder", folder.Path(), "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the Fixture, so it is in place before the player exists and is still
        // there when the player is destroyed.
        log::ScopedLogCapture capture;
        Fixture f;
        f.player.SetUrl(c.file);
        f.player.Play();
        ASSERT_TRUE(f.StepUntil([&] { return !f.events.errors.empty(); }, 600));
        // Ten more steps give a repeated error the chance to show up before the count is checked.
        f.loop.Steps(10, kStep);
        ASSERT_EQ(f.events.errors.size(), 1u);
        EXPECT_NE(f.events.errors[0].find(c.message), std::string::npos) << f.events.errors[0];
        EXPECT_EQ(f.player.ErrorText(), f.events.errors[0]);
        EXPECT_EQ(f.events.prepared, 0);
        EXPECT_FALSE(f.player.IsPlaying());
        EXPECT_FALSE(f.player.IsPrepared());
        // The file's name must appear exactly once in the log, so the failure is neither lost nor
        // logged twice.
        EXPECT_EQ(capture.Count(c.file.filename().string()), 1u);
        EXPECT_TRUE(capture.Contains("video: "));
    }
}

TEST(VideoPlayer, AFileCutShortPlaysUpToTheCutThenGivesTheErrorEvent) {
    test::TempFolder folder;
    // With the index at the front, the first part of the file still plays.
    auto cut = folder.WriteTruncated("cut.mp4", test::ColourClip("-movflags +faststart"), 0.6);
    log::ScopedLogCapture capture;
    Fixture f;
    f.player.SetUrl(cut);
    f.player.Play();
    double lastTime = 0;
    ASSERT_TRUE(f.StepUntil([&] {
        // The time is noted only while the player is prepared, so it keeps the last value from
        // before the error.
        if (f.player.IsPrepared()) {
            EXPECT_TRUE(f.ShowsItsFrame());
            lastTime = f.player.Time();
        }
        return !f.events.errors.empty();
    }));
    EXPECT_EQ(f.events.prepared, 1);
    // Running out of data is not the end of the clip, so it gives the error and no loop point.
    EXPECT_EQ(f.events.loopPoints, 0);
    // 60 % of the bytes would be about 1.2 s of the 2 s. The bounds are wide because bytes are not
    // spread evenly over time.
    EXPECT_GT(lastTime, 0.5);
    EXPECT_LT(lastTime, 1.5);
    EXPECT_NE(f.events.errors[0].find("truncated"), std::string::npos) << f.events.errors[0];
    EXPECT_FALSE(f.player.IsPlaying());
    EXPECT_EQ(capture.Count("cut.mp4"), 1u);
}

TEST(VideoPlayer, AssetAddressesAreFilesUnderTheAssetsRoot) {
    test::TempFolder root;
    std::filesystem::create_directories(root.Path() / "Assets/Video");
    std::filesystem::copy_file(test::ColourClip(), root.Path() / "Assets/Video/clip.mp4");
    struct Case {
        const char* address;
        bool plays;
    };
    // The first address names the file copied above, and the second a file that isn't there. The
    // other two lead out of the root, one by climbing up and one as an absolute path.
    const Case cases[] = {{"Assets/Video/clip.mp4", true},
                          {"Assets/Video/none.mp4", false},
                          {"../clip.mp4", false},
                          {"/etc/passwd", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        log::ScopedLogCapture capture;
        Fixture f;
        f.player.SetAsset(c.address, root.Path());
        f.player.Prepare();
        // Ends on either outcome, so an address that can't play doesn't use up all the frames.
        ASSERT_TRUE(f.StepUntil([&] { return f.player.IsPrepared() || !f.events.errors.empty(); }));
        EXPECT_EQ(f.player.IsPrepared(), c.plays);
        EXPECT_EQ(f.events.errors.size(), c.plays ? 0u : 1u);
    }
}

TEST(VideoPlayer, TemplatesMakePlayersThatPlayIntoTheirTarget) {
    TestLoop loop;
    ui::PrefabInstantiator instantiator;
    test::TempFolder root;
    std::filesystem::create_directories(root.Path() / "Assets/Video");
    std::filesystem::copy_file(test::ColourClip(), root.Path() / "Assets/Video/clip.mp4");
    // Has to come before Instantiate, which needs the reader to build a VideoPlayer from the
    // template. The root given here is where the address is looked up.
    VideoPlayer::RegisterPrefabReader(instantiator, root.Path());
    // The target is the name of a child that the template lists after the components, and the
    // player must still end up bound to that child's image.
    auto prefab = nlohmann::ordered_json::parse(R"({
        "name": "Plot",
        "components": [{"type": "VideoPlayer", "address": "Assets/Video/clip.mp4",
                        "isLooping": true, "playOnAwake": true, "target": "Picture"}],
        "children": [{"name": "Picture", "components": [{"type": "RawImage"}]}]
    })");
    ui::Node layer("Layer");
    ui::Node& plot = instantiator.Instantiate(prefab, layer, "Plot");
    auto* player = plot.GetComponent<VideoPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsLooping());
    EXPECT_TRUE(player->playOnAwake);
    // Nothing here calls Play: playOnAwake alone must set the clock going.
    ASSERT_TRUE(loop.StepUntil([&] { return player->Time() >= 0.5; }, 2000, kStep));
    EXPECT_TRUE(player->IsPlaying());
    auto* image = plot.Find("Picture")->GetComponent<ui::RawImage>();
    EXPECT_EQ(image->texture, player->GetTexture());

    struct Bad {
        const char* component;
        const char* message;
    };
    // Each entry has one mistake: an unknown field, two values of the wrong type, and two sources
    // at once. The message must name what is wrong.
    const Bad bad[] = {
        {R"({"type": "VideoPlayer", "speed": 2})", "unknown field \"speed\""},
        {R"({"type": "VideoPlayer", "url": 3})", "\"url\" must be a string"},
        {R"({"type": "VideoPlayer", "isLooping": "yes"})", "\"isLooping\" must be a boolean"},
        {R"({"type": "VideoPlayer", "url": "a.mp4", "address": "b.mp4"})", "both given"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.component);
        auto json = nlohmann::ordered_json::parse(std::string(R"({"name": "P", "components": [)") +
                                                  b.component + "]}");
        try {
            instantiator.Build(json, "Broken");
            // Reached only when Build accepts the template. An exception of another type isn't
            // caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const ui::PrefabError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

TEST(VideoPlayer, DestroyingThePlayerWhileItDecodesOrFromItsOwnEventIsSafe) {
    TestLoop loop;
    ui::Node root("Root");
    for (int i = 0; i < 3; ++i) {
        ui::Node& child = root.AddChild("Video");
        auto& player = child.AddComponent<VideoPlayer>(loop.loop);
        player.SetUrl(test::ColourClip());
        player.Play();
        // Runs 0, 1 and 2 steps before the player is destroyed, so it goes at different points of
        // its start.
        loop.Steps(i, kStep);
        child.Destroy();
    }
    ui::Node& child = root.AddChild("Video");
    auto& player = child.AddComponent<VideoPlayer>(loop.loop);
    bool destroyed = false;
    // The listener goes with the player: nothing of it is touched after Destroy.
    player.Prepared().Add([&] {
        // Set before Destroy because the captured references live in the listener, which may be
        // gone once the player is.
        destroyed = true;
        child.Destroy();
    });
    player.SetUrl(test::ColourClip());
    player.Play();
    ASSERT_TRUE(loop.StepUntil([&] { return destroyed; }, 2000, kStep));
    // Goes on stepping after the player is gone, so an update still registered for it would be
    // called here.
    loop.Steps(10, kStep);
    EXPECT_EQ(root.ChildCount(), 0u);
}

}  // namespace
}  // namespace engine::video
