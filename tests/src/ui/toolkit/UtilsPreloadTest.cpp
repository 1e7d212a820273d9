// The loading half of Utils on a real catalogue: files in a temp assets root, decoded on the
// loop's workers, completed on the test's manual-clock loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Node.h"
#include "src/ui/toolkit/Utils.h"
#include "tests/src/ui/toolkit/AppTestFixture.h"

namespace sprout {
namespace {

using engine::Sprite;

// One progress report and the frame it came in.
struct Report {
    float progress;
    std::int64_t frame;
};

// Result of a task that nobody awaits. It is held by shared_ptr in both the test and the running
// coroutine, so it stays valid whichever ends first. An empty error together with done means
// success.
struct Outcome {
    bool done = false;
    std::string error;
};

// Takes both arguments by value so that the coroutine frame owns them; callers detach the task
// with Forget(), and references to locals could dangle. An exception is turned into text, because
// after Forget() there is no awaiter to receive it.
engine::Task<void> Track(engine::Task<void> task, std::shared_ptr<Outcome> outcome) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        outcome->error = e.what();
    }
    // Set after success and failure alike: done means finished, not succeeded.
    outcome->done = true;
}

// Named helpers rather than capturing lambda coroutines: their frames outlive no capture.
engine::Task<void> LoadInto(std::string path, std::shared_ptr<const Sprite>& sprite) {
    // The sprite is assigned only when the load succeeds. It is a reference to the caller's
    // variable, which must therefore live until the task has finished.
    sprite = co_await Utils::LoadAsset<Sprite>(std::move(path));
}

// Turns a load that yields a sprite into a task without a result, the form Track takes. The sprite
// is dropped, and an error from the load passes through to whoever awaits this task.
engine::Task<void> Await(engine::Task<std::shared_ptr<const Sprite>> load) {
    co_await std::move(load);
}

// A set makes the comparison independent of loading order, but it also hides duplicates, so tests
// that care check the vector's size as well.
std::set<std::string> Names(const std::vector<std::shared_ptr<const Sprite>>& sprites) {
    std::set<std::string> names;
    for (const auto& sprite : sprites)
        names.insert(sprite->name);
    return names;
}

class UtilsPreloadTest : public test::AppTest {
  protected:
    Utils::ProgressCallBack Recorder() {
        // Stamps each report with the loop's current frame, so a test can tell whether two reports
        // fell into the same frame. The callback holds a pointer to the fixture and must not be
        // called after the test ends.
        return [this](float progress) { reports.push_back({progress, loop.loop.FrameCount()}); };
    }
    std::vector<float> Progress() const {
        std::vector<float> values;
        for (const Report& r : reports)
            values.push_back(r.progress);
        return values;
    }
    // Writes card0.png, card1.png and so on, and returns their asset paths in that order; a count
    // of 0 gives an empty list.
    std::vector<std::string> WriteCards(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(
                WritePng("Assets/ProjectAssets/TexturesAb/Cards/card" + std::to_string(i) + ".png",
                         static_cast<std::uint8_t>(i)));
        return paths;
    }

    std::vector<Report> reports;
};

TEST_F(UtilsPreloadTest, EmptyListReportsZeroThenOneAndCompletes) {
    loop.Run(Utils::PreloadAb<Sprite>({}, Recorder()));
    EXPECT_EQ(Progress(), (std::vector<float>{0.0f, 1.0f}));

    // Cleared so that the second preload is judged by its own reports alone.
    reports.clear();
    auto assets = loop.Run(Utils::PreloadAbObj<Sprite>({}, Recorder()));
    EXPECT_TRUE(assets.empty());
    EXPECT_EQ(Progress(), (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(UtilsPreloadTest, ProgressRisesOnceAFrameAndEndsWithASingleOne) {
    std::vector<std::string> paths = WriteCards(6);
    loop.Run(Utils::PreloadAb<Sprite>(paths, Recorder()));

    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().progress, 0.0f);
    EXPECT_EQ(reports.back().progress, 1.0f);
    // Stops one short of the last report, so every earlier one must be below 1 and the final 1 is
    // single. Progress may stay level between two reports, hence LE, but the frame number must
    // grow each time.
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(reports[i].progress, 1.0f);
        EXPECT_LE(reports[i].progress, reports[i + 1].progress);
        EXPECT_LT(reports[i].frame, reports[i + 1].frame) << "more than one report in a frame";
    }
}

TEST_F(UtilsPreloadTest, ObjGivesTheUnionOfWhatLoaded) {
    std::vector<std::string> paths = WriteCards(3);
    std::vector<std::string> asked = paths;
    asked.push_back(paths[0]);  // a union: counted once
    auto sprites = loop.Run(Utils::PreloadAbObj<Sprite>(asked, Recorder()));
    EXPECT_EQ(Names(sprites), (std::set<std::string>{"card0", "card1", "card2"}));
    // Four paths were asked for and three are distinct. The set of names would look the same with
    // card0 returned twice; the size would not.
    EXPECT_EQ(sprites.size(), 3u);
}

TEST_F(UtilsPreloadTest, BatchWithFailuresCompletesWithTheRest) {
    struct Case {
        const char* name;
        int present;
        std::vector<std::string> missing;
    };
    // With one missing and two present the log must contain "1 of 3"; with both missing it must
    // contain "2 of 2", and the batch still completes, with an empty result.
    const std::vector<Case> cases = {
        {"one missing", 2, {"Assets/ProjectAssets/TexturesAb/Cards/missing.png"}},
        {"all missing", 0, {"Assets/none/a.png", "Assets/none/b.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        std::vector<std::string> paths = WriteCards(c.present);
        // The missing paths go first, so a failure at the head of the list must not keep the later
        // files from loading.
        std::vector<std::string> asked = c.missing;
        asked.insert(asked.end(), paths.begin(), paths.end());

        // Made anew in each round, so messages from the previous case cannot satisfy the checks
        // below.
        engine::log::ScopedLogCapture log;
        auto sprites = loop.Run(Utils::PreloadAbObj<Sprite>(asked, Recorder()));
        EXPECT_EQ(sprites.size(), paths.size());
        for (const std::string& missing : c.missing)
            EXPECT_TRUE(log.Contains(missing)) << "the failed path is named in the log";
        EXPECT_TRUE(
            log.Contains(std::to_string(c.missing.size()) + " of " + std::to_string(asked.size())));
        // Progress must reach 1 even when nothing could be loaded; a loading screen waiting for it
        // would otherwise stay up.
        EXPECT_EQ(Progress().back(), 1.0f);
    }
}

TEST_F(UtilsPreloadTest, BatchStaysCachedSoLaterSingleLoadsReadNoFile) {
    std::vector<std::string> paths = WriteCards(2);
    // Passes an empty callback: a preload must also work without anyone listening to its progress.
    loop.Run(Utils::PreloadAb<Sprite>(paths, {}));
    ASSERT_EQ(catalogue.CachedOperations().size(), 1u) << "the batch is still held";

    // Read after the batch has finished, so only the single load below could change it.
    auto readsBefore = catalogue.FileReads();
    std::shared_ptr<const Sprite> sprite;
    // The loop is not stepped between this call and the next check, so the load has to complete
    // inside the call itself.
    LoadInto(paths[1], sprite).Forget();
    ASSERT_TRUE(sprite) << "a cached address loads at once, without a frame";
    EXPECT_EQ(sprite->name, "card1");
    EXPECT_EQ(catalogue.FileReads(), readsBefore);
}

TEST_F(UtilsPreloadTest, SpriteBatchHandsItsHandleToTheCaller) {
    std::vector<std::string> paths = WriteCards(2);
    // Unlike the other preloads, this one returns the batch handle, and with it the task of
    // releasing the batch.
    engine::BatchHandle<Sprite> handle = loop.Run(Utils::PreloadAbSprite(paths, Recorder()));
    ASSERT_TRUE(handle.Done());
    EXPECT_EQ(Names(handle.Assets()), (std::set<std::string>{"card0", "card1"}));
    EXPECT_EQ(Progress().back(), 1.0f);

    // One release must be enough to empty the cache, which shows that the preload kept no further
    // hold on the batch.
    EXPECT_TRUE(catalogue.Release(handle));
    EXPECT_TRUE(catalogue.CachedOperations().empty());
}

TEST_F(UtilsPreloadTest, SingleLoadFailureReachesTheAwaiter) {
    const std::string path = "Assets/ProjectAssets/TexturesAb/Cards/missing.png";
    engine::log::ScopedLogCapture log;
    try {
        // The error has to travel from the load through Await and out of Run, still as an
        // AssetError that carries the address asked for.
        loop.Run(Await(Utils::LoadAsset<Sprite>(path)));
        FAIL() << "a missing path must fail";
    } catch (const engine::AssetError& e) {
        EXPECT_EQ(e.Address(), path);
    }
}

TEST_F(UtilsPreloadTest, LoadWithoutAPlatformFailsAtTheAwaiter) {
    // Replaces the fixture's platform with an empty one for this scope, so Utils finds no
    // catalogue to load from.
    ScopedPlatform none{Platform{}};
    auto task = Utils::LoadAsset<Sprite>("Assets/a.png");  // nothing happens until it is awaited
    auto outcome = std::make_shared<Outcome>();
    Track(Await(std::move(task)), outcome).Forget();
    // Checked without stepping the loop: with no platform the failure must arrive at once, as
    // nothing could complete the load later.
    ASSERT_TRUE(outcome->done);
    EXPECT_NE(outcome->error.find("asset catalogue"), std::string::npos) << outcome->error;
}

class SetVerticalTest : public test::AppTest {
  protected:
    // Declared before image, whose initialiser adds a child to it. The reference below points into
    // that child and dangles once the child is destroyed.
    engine::ui::Node root{"Root"};
    engine::ui::Image& image = root.AddChild("Figure").AddComponent<engine::ui::Image>();
};

TEST_F(SetVerticalTest, ShowsTheFigureOnTheImage) {
    const std::string path =
        WritePng("Assets/ProjectAssets/TexturesAb/VerticalDrawing/boy_1.png", 99);
    loop.Run(Utils::SetVertical(image, "boy_1"));
    ASSERT_TRUE(image.Sprite());
    EXPECT_EQ(image.Sprite()->width, 2);
    // The 99 given to WritePng comes back as the first pixel byte, which proves that this file was
    // decoded and not merely that some sprite was set.
    EXPECT_EQ(image.Sprite()->rgba[0], 99);
    EXPECT_EQ(image.SpriteName(), "boy_1");
    EXPECT_EQ(image.SpriteAddress(), path);
}

TEST_F(SetVerticalTest, MissingFigureFailsAndLeavesTheImage) {
    WritePng("Assets/ProjectAssets/TexturesAb/VerticalDrawing/girl.png");
    // Shows a figure first, so that the failing call has something it could wrongly clear or
    // replace.
    loop.Run(Utils::SetVertical(image, "girl"));
    engine::log::ScopedLogCapture log;
    EXPECT_THROW(loop.Run(Utils::SetVertical(image, "nobody")), engine::AssetError);
    EXPECT_EQ(image.SpriteName(), "girl");
}

TEST_F(SetVerticalTest, ImageDestroyedWhileLoadingIsLeftAlone) {
    WritePng("Assets/ProjectAssets/TexturesAb/VerticalDrawing/girl.png");
    auto outcome = std::make_shared<Outcome>();
    Track(Utils::SetVertical(image, "girl"), outcome).Forget();
    // Destroys the figure's node after the load has begun and before the loop runs again. From
    // here on the test must not touch image either.
    root.Child(0).Destroy();
    ASSERT_TRUE(loop.StepUntil([&] { return outcome->done; }));
    // Losing the image during the load counts as a normal end: the task finishes and reports no
    // error.
    EXPECT_EQ(outcome->error, "");
}

}  // namespace
}  // namespace sprout
