// The catalogue end to end: real files in a temp folder, decoded on the loop's workers, handed
// back on the test's manual-clock loop.
#include "engine/assets/AssetCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using sprout::testing::TempFolder;

// What a load came to, shared between the test and the Drive coroutine that fills it in. Read the
// other fields once `done` is true; on failure `asset` stays null.
template <class T>
struct Outcome {
    bool done = false;
    std::shared_ptr<const T> asset;
    std::string error;         // AssetError::what(), empty on success
    std::string errorAddress;  // AssetError::Address()
};

// Awaits a load and turns its result or its AssetError into fields a test can check. Both
// arguments are taken by value, so the coroutine's frame keeps them alive after the caller has
// returned.
template <class T>
Task<void> Drive(Task<std::shared_ptr<const T>> load, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->asset = co_await std::move(load);
    } catch (const AssetError& e) {
        outcome->error = e.what();
        outcome->errorAddress = e.Address();
    }
    // Reached after success and after an AssetError alike, so waiting on `done` also ends for
    // failed loads. If the coroutine is dropped while it waits, the flag stays false.
    outcome->done = true;
}

// Handle and flag are held by value, so the coroutine may outlive the scope that started it. On a
// batch that is already done it runs to its end without suspending.
Task<void> SetWhenDone(BatchHandle<Sprite> batch, std::shared_ptr<bool> done) {
    co_await batch.Wait();
    *done = true;
}

// Takes the fixture's own pointer by reference so that it can destroy the catalogue right after
// being resumed by it. The address is a copy, since the frame needs it beyond the call.
Task<void> LoadThenDestroy(std::unique_ptr<AssetCatalogue>& catalogue, std::string address) {
    co_await catalogue->Load<Sprite>(address);
    catalogue.reset();
}

class AssetCatalogueTest : public ::testing::Test {
  protected:
    // With the pause below, at most a few seconds of wall time per wait.
    static constexpr int kMaxFrames = 5000;

    // Steps frames until `done()`, pausing between them so that worker jobs get wall time.
    template <class Pred>
    bool StepUntil(Pred done) {
        // The condition is tested before a frame is stepped, so one that already holds costs no
        // frame. At the limit the pauses alone add up to 5000 times 500 microseconds, or 2.5
        // seconds.
        for (int i = 0; i < kMaxFrames && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            loop.Step();
        }
        // Asked once more, because the last permitted frame may be the one that fulfilled the
        // condition.
        return done();
    }

    // Starts a load now; it ends at once (cache) or on a later frame.
    template <class T>
    std::shared_ptr<Outcome<T>> Start(std::string address, Lifetime* owner = nullptr) {
        auto outcome = std::make_shared<Outcome<T>>();
        // Forget lets the task run on without anyone holding it. With an owner, the task ends
        // together with that Lifetime; with null, nothing cuts it short.
        Drive<T>(catalogue->Load<T>(std::move(address)), outcome).Forget(owner);
        return outcome;
    }

    // Steps frames until the load has ended and returns a copy of its outcome. A successful load
    // leaves one reference in the catalogue, which the reference counts in the tests below
    // include.
    template <class T>
    Outcome<T> Load(std::string address) {
        auto outcome = Start<T>(std::move(address));
        EXPECT_TRUE(StepUntil([&] { return outcome->done; })) << "load did not end";
        return *outcome;
    }

    template <class T>
    bool WaitFor(const BatchHandle<T>& batch) {
        return StepUntil([&] { return batch.Done(); });
    }

    std::string WritePng(const std::string& address) {
        std::vector<std::uint8_t> rgba(3 * 2 * 4);
        // 3 by 2 pixels with 4 channels make 24 bytes holding 0, 10, 20 and so on up to 230, so a
        // byte's value tells its position.
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<std::uint8_t>(i * 10);
        // The file goes below the catalogue's root, while the returned address leaves the root
        // out, as the catalogue expects it.
        folder.Write("root/" + address, test::EncodePng(3, 2, PNG_FORMAT_RGBA, rgba));
        return address;
    }
    std::string WriteText(const std::string& address, const std::string& text) {
        folder.Write("root/" + address, text);
        return address;
    }
    // Four 16-bit samples in two channels make two frames: (100, -100) and (200, -200).
    std::string WriteWav(const std::string& address) {
        folder.Write("root/" + address,
                     test::EncodeWav(1, 2, 16000, 16, test::Pcm16({100, -100, 200, -200})));
        return address;
    }
    // Used to prove that an asset comes from the cache, as a new read would then fail. A failing
    // ASSERT leaves this helper but not the test that called it.
    void Delete(const std::string& address) {
        ASSERT_TRUE(std::filesystem::remove(Root() / address)) << address;
    }
    std::filesystem::path Root() const { return folder.Path() / "root"; }

    // The order of these members matters: they are destroyed from last to first, so the catalogue
    // goes while the loop it was built on and the folder still exist.
    TempFolder folder;
    TestLoop loop;
    std::unique_ptr<AssetCatalogue> catalogue =
        std::make_unique<AssetCatalogue>(folder.Path() / "root", loop.loop);
};

TEST_F(AssetCatalogueTest, LoadsEachKind) {
    // The file starts with a UTF-8 byte order mark, which must not reach the text.
    auto text = Load<TextAsset>(WriteText("Assets/Texts/hello.txt", "\xEF\xBB\xBFhello"));
    ASSERT_TRUE(text.asset) << text.error;
    EXPECT_EQ(text.asset->text, "hello");
    EXPECT_EQ(text.asset->address, "Assets/Texts/hello.txt");

    // The length is given because the data starts with a zero byte; without it the string would
    // end up empty.
    auto bytes = Load<BytesAsset>(WriteText("Assets/Data/raw.bytes", std::string("\0\1\2", 3)));
    ASSERT_TRUE(bytes.asset) << bytes.error;
    EXPECT_EQ(bytes.asset->bytes, (std::vector<std::uint8_t>{0, 1, 2}));

    auto sprite = Load<Sprite>(WritePng("Assets/ProjectAssets/TexturesAb/DialogueBg/bg01.png"));
    ASSERT_TRUE(sprite.asset) << sprite.error;
    // The name is the file's name without folders and extension.
    EXPECT_EQ(sprite.asset->name, "bg01");
    EXPECT_EQ(sprite.asset->texture.width, 3);
    // Pixel (2, 1) is the last of the six, so its alpha is byte (1 * 3 + 2) * 4 + 3 = 23, and 23 *
    // 10 is 230.
    EXPECT_EQ(sprite.asset->texture.Pixel(2, 1)[3], 230);

    auto clip = Load<AudioClip>(WriteWav("Assets/Audio/click.wav"));
    ASSERT_TRUE(clip.asset) << clip.error;
    EXPECT_EQ(clip.asset->channels, 2);
    EXPECT_EQ(clip.asset->Frames(), 2u);
    // Samples are interleaved, so index 2 is the first channel of the second frame: 200, scaled by
    // 32768 into the range from -1 to 1.
    EXPECT_FLOAT_EQ(clip.asset->samples[2], 200 / 32768.0f);

    auto prefab =
        Load<PrefabAsset>(WriteText("Assets/Prefabs/Panel.json", R"({"name":"Panel","b":1})"));
    ASSERT_TRUE(prefab.asset) << prefab.error;
    EXPECT_EQ(prefab.asset->document["name"], "Panel");
    // Sorted keys would put "b" first, so finding "name" there shows that the document keeps the
    // order of the file.
    EXPECT_EQ(prefab.asset->document.begin().key(), "name");
}

TEST_F(AssetCatalogueTest, LoadsMp3) {
    if (!test::EncodeSineMp3(Root() / "Assets/Voice/sine.mp3"))
        GTEST_SKIP() << "ffmpeg is not installed";
    auto clip = Load<AudioClip>("Assets/Voice/sine.mp3");
    ASSERT_TRUE(clip.asset) << clip.error;
    EXPECT_EQ(clip.asset->channels, 1);
    EXPECT_NEAR(clip.asset->Length(), 0.5, 0.01);
    float peak = 0;
    // The right length would also fit a silent clip, so the peak shows that sound was decoded.
    for (float s : clip.asset->samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.1f);
}

TEST_F(AssetCatalogueTest, FailuresNameTheAddressAndNeverLeaveTheRoot) {
    // This file does exist, so the cases that point at it must fail because of their address and
    // not for want of a file.
    folder.Write("secret.txt", "outside the root");
    WriteText("Assets/bad.png", "these bytes are no PNG");
    struct Case {
        std::string address;
        std::string reason;
        bool reads;  // refused addresses never reach the file system
    };
    const std::vector<Case> cases = {
        {"Assets/missing.png", "no such file", true},
        {"Assets/bad.png", "not a PNG", true},
        {"../secret.txt", "'..' segments are refused", false},
        {"Assets/../../secret.txt", "'..' segments are refused", false},
        {(folder.Path() / "secret.txt").string(), "absolute addresses are refused", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The counter runs on over the cases, so each case looks at its own difference. A missing
        // file counts as a read, because the attempt was made; a refused address adds nothing.
        auto readsBefore = catalogue->FileReads();
        auto outcome = Load<Sprite>(c.address);
        EXPECT_FALSE(outcome.asset);
        EXPECT_EQ(outcome.errorAddress, c.address);
        EXPECT_NE(outcome.error.find("'" + c.address + "'"), std::string::npos) << outcome.error;
        EXPECT_NE(outcome.error.find(c.reason), std::string::npos) << outcome.error;
        EXPECT_EQ(catalogue->FileReads() - readsBefore, c.reads ? 1u : 0u);
    }
    // Failed loads leave no entry behind, so there is nothing to release for them.
    EXPECT_TRUE(catalogue->CachedOperations().empty());
}

TEST_F(AssetCatalogueTest, BatchLoadsTheUnionWithProgressRisingToOne) {
    std::vector<std::string> addresses;
    for (int i = 0; i < 5; ++i)
        addresses.push_back(WritePng("Assets/Cards/card" + std::to_string(i) + ".png"));
    std::vector<std::string> asked = addresses;
    asked.push_back(addresses[1]);  // a union: counted once

    auto batch = catalogue->LoadBatch<Sprite>(asked);
    auto waited = std::make_shared<bool>(false);
    SetWhenDone(batch, waited).Forget();
    // The first value is taken before a frame has passed and the last after the batch is done, so
    // the checks span the whole run.
    std::vector<float> progress{batch.Progress()};
    ASSERT_TRUE(StepUntil([&] {
        progress.push_back(batch.Progress());
        return batch.Done();
    }));
    progress.push_back(batch.Progress());

    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0.0f);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(*waited);
    // Six addresses were asked for and five are listed, in the order of their first appearance.
    EXPECT_EQ(batch.Addresses(), addresses);
    EXPECT_EQ(batch.FailedCount(), 0u);
    // Compared as a set, so the test does not depend on the order in which the batch hands out its
    // assets.
    std::set<std::string> loaded;
    for (const auto& sprite : batch.Assets())
        loaded.insert(sprite->address);
    EXPECT_EQ(loaded, std::set<std::string>(addresses.begin(), addresses.end()));
    EXPECT_EQ(catalogue->FileReads(), 5u);
}

TEST_F(AssetCatalogueTest, BatchWithFailuresCompletesWithTheRestAndLogsEachAddress) {
    std::string good = WriteText("Assets/Texts/a.txt", "a");
    std::string other = WriteText("Assets/Texts/b.txt", "b");
    log::ScopedLogCapture capture;
    // Two addresses are good, one has no file and one is refused for its "..", so both kinds of
    // failure meet in one batch.
    auto batch =
        catalogue->LoadBatch<TextAsset>({good, "Assets/Texts/missing.txt", other, "../escape.txt"});
    ASSERT_TRUE(WaitFor(batch));
    EXPECT_EQ(batch.Assets().size(), 2u);
    EXPECT_EQ(batch.FailedCount(), 2u);
    // Failed addresses count as finished; otherwise a batch with failures would never reach 1.
    EXPECT_FLOAT_EQ(batch.Progress(), 1.0f);
    EXPECT_EQ(capture.Count("Assets/Texts/missing.txt"), 1u);
    EXPECT_EQ(capture.Count("../escape.txt"), 1u);
    for (const auto& line : capture.Lines())
        EXPECT_EQ(line.level, log::Level::Warning) << line.text;
}

TEST_F(AssetCatalogueTest, EmptyBatchIsDoneAtOnce) {
    auto batch = catalogue->LoadBatch<Sprite>({});
    EXPECT_TRUE(batch.Done());
    EXPECT_FLOAT_EQ(batch.Progress(), 1.0f);
    auto waited = std::make_shared<bool>(false);
    SetWhenDone(batch, waited).Forget();
    EXPECT_TRUE(*waited);  // without a frame
    // An empty batch is still a batch the catalogue knows, so its release succeeds like that of a
    // full one.
    EXPECT_TRUE(catalogue->Release(batch));
    EXPECT_TRUE(catalogue->CachedOperations().empty());
}

TEST_F(AssetCatalogueTest, LoadOfAnAddressHeldByABatchIsImmediateAndReadsNothing) {
    std::string address = WritePng("Assets/Cards/held.png");
    auto batch = catalogue->LoadBatch<Sprite>({address});
    ASSERT_TRUE(WaitFor(batch));
    // With the file gone, a second read could not succeed, so what follows has to come from
    // memory.
    Delete(address);

    auto outcome = Start<Sprite>(address);
    EXPECT_TRUE(outcome->done);  // no frame has passed
    ASSERT_TRUE(outcome->asset) << outcome->error;
    // The pointers are compared, not the pixels: both holders share one object.
    EXPECT_EQ(outcome->asset, batch.Assets().at(0));
    EXPECT_EQ(catalogue->FileReads(), 1u);

    // A second batch over it is done when LoadBatch returns.
    auto again = catalogue->LoadBatch<Sprite>({address});
    EXPECT_TRUE(again.Done());
    EXPECT_EQ(again.Assets().size(), 1u);
}

TEST_F(AssetCatalogueTest, ReferencesCountAndTheLastReleaseEvicts) {
    std::string address = WriteText("Assets/Texts/counted.txt", "x");
    ASSERT_TRUE(Load<TextAsset>(address).asset);
    // The second load adds a reference to the existing entry instead of an entry of its own, hence
    // one operation with a count of 2.
    ASSERT_TRUE(Start<TextAsset>(address)->done);  // from the cache
    auto operations = catalogue->CachedOperations();
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].referenceCount, 2);

    // The count goes from 2 to 1 here and to 0 with the typed release below, which evicts the
    // asset. Both forms of Release give back one reference.
    EXPECT_TRUE(catalogue->Release(address));
    EXPECT_TRUE(catalogue->IsCached<TextAsset>(address));
    EXPECT_EQ(catalogue->CachedOperations().at(0).referenceCount, 1);
    EXPECT_TRUE(catalogue->Release<TextAsset>(address));
    EXPECT_FALSE(catalogue->IsCached<TextAsset>(address));
    EXPECT_TRUE(catalogue->CachedOperations().empty());
    {
        log::ScopedLogCapture capture;
        // A release without a matching load is reported by the return value and a log line that
        // names the address, not by an exception.
        EXPECT_FALSE(catalogue->Release(address));
        EXPECT_TRUE(capture.Contains(address));
    }

    Delete(address);
    auto gone = Load<TextAsset>(address);
    EXPECT_FALSE(gone.asset);
    EXPECT_EQ(gone.errorAddress, address);
    // One read for the first load and one for the failed attempt after eviction; the load from the
    // cache added none.
    EXPECT_EQ(catalogue->FileReads(), 2u);
}

TEST_F(AssetCatalogueTest, BatchAndSingleReferencesAreIndependent) {
    std::string shared = WritePng("Assets/Cards/shared.png");
    std::string only = WritePng("Assets/Cards/only.png");
    auto batch = catalogue->LoadBatch<Sprite>({shared, only});
    ASSERT_TRUE(WaitFor(batch));
    ASSERT_TRUE(Start<Sprite>(shared)->done);

    EXPECT_TRUE(catalogue->Release(batch));
    // Releasing also empties the handle, so assets needed for longer must be copied out of it
    // first.
    EXPECT_TRUE(batch.Assets().empty());
    EXPECT_TRUE(catalogue->IsCached<Sprite>(shared));  // the single load still holds it
    // The batch held the sole reference to this one, so it goes at once.
    EXPECT_FALSE(catalogue->IsCached<Sprite>(only));
    {
        log::ScopedLogCapture capture;
        // A second release must be refused, or it could take away the reference the single load
        // still holds.
        EXPECT_FALSE(catalogue->Release(batch));  // once only
    }
    EXPECT_TRUE(catalogue->Release(shared));
    EXPECT_FALSE(catalogue->IsCached<Sprite>(shared));
}

TEST_F(AssetCatalogueTest, CachedOperationsListEverythingAndReleaseAllEmptiesThem) {
    std::string text = WriteText("Assets/Texts/t.txt", "t");
    std::string picture = WritePng("Assets/Cards/p.png");
    std::string first = WriteWav("Assets/Audio/1.wav");
    std::string second = WriteWav("Assets/Audio/2.wav");
    ASSERT_TRUE(Load<TextAsset>(text).asset);
    // A repeated load of the same text raises its entry's count, which is why four requests list
    // as three operations.
    ASSERT_TRUE(Load<TextAsset>(text).asset);
    ASSERT_TRUE(Load<Sprite>(picture).asset);
    auto batch = catalogue->LoadBatch<AudioClip>({first, second});
    ASSERT_TRUE(WaitFor(batch));

    auto operations = catalogue->CachedOperations();
    ASSERT_EQ(operations.size(), 3u);
    // The entries come in the order in which they were made: text, picture, then batch.
    EXPECT_EQ(operations[0].kind, OperationKind::Single);
    EXPECT_EQ(operations[0].type, "TextAsset");
    EXPECT_EQ(operations[0].addresses, std::vector<std::string>{text});
    EXPECT_EQ(operations[0].referenceCount, 2);
    EXPECT_EQ(operations[1].type, "Sprite");
    EXPECT_EQ(operations[1].referenceCount, 1);
    EXPECT_EQ(operations[2].kind, OperationKind::Batch);
    EXPECT_EQ(operations[2].id, batch.Id());
    EXPECT_EQ(operations[2].type, "AudioClip");
    EXPECT_EQ(operations[2].addresses, (std::vector<std::string>{first, second}));
    EXPECT_EQ(operations[2].referenceCount, 1);
    EXPECT_TRUE(operations[2].done);

    // Drops everything whatever the counts are, including the text that was loaded twice.
    catalogue->ReleaseAll();
    EXPECT_TRUE(catalogue->CachedOperations().empty());
    for (const auto& address : {first, second})
        EXPECT_FALSE(catalogue->IsCached<AudioClip>(address));
    EXPECT_FALSE(catalogue->IsCached<TextAsset>(text));
    EXPECT_FALSE(catalogue->IsCached<Sprite>(picture));
}

TEST_F(AssetCatalogueTest, OneAddressAsTwoKindsIsTwoEntries) {
    std::string address = WriteText("Assets/Data/config.json", R"({"a":1})");
    ASSERT_TRUE(Load<TextAsset>(address).asset);
    ASSERT_TRUE(Load<PrefabAsset>(address).asset);
    // Type and address together form the key, so the same file is read once for each kind.
    EXPECT_EQ(catalogue->FileReads(), 2u);
    // Without a type the call releases one entry and leaves the other kind alone. Name the type
    // when it matters which one goes.
    EXPECT_TRUE(catalogue->Release(address));  // the kind loaded first
    EXPECT_FALSE(catalogue->IsCached<TextAsset>(address));
    EXPECT_TRUE(catalogue->IsCached<PrefabAsset>(address));
}

TEST_F(AssetCatalogueTest, OverlappingLoadsShareOneDecode) {
    std::string address = WritePng("Assets/Cards/popular.png");
    auto first = Start<Sprite>(address);
    auto second = Start<Sprite>(address);
    auto batch = catalogue->LoadBatch<Sprite>({address});
    // No frame has passed yet, so the later requests joined the read in flight rather than finding
    // a finished asset.
    EXPECT_EQ(catalogue->FileReads(), 1u);
    ASSERT_TRUE(StepUntil([&] { return first->done && second->done && batch.Done(); }));
    ASSERT_TRUE(first->asset) << first->error;
    EXPECT_EQ(first->asset, second->asset);
    EXPECT_EQ(first->asset, batch.Assets().at(0));
    EXPECT_EQ(catalogue->FileReads(), 1u);
    auto operations = catalogue->CachedOperations();
    ASSERT_EQ(operations.size(), 2u);  // the batch, then the single loads once they ended
    EXPECT_EQ(operations[0].kind, OperationKind::Batch);
    EXPECT_EQ(operations[1].kind, OperationKind::Single);
    // Although they shared one read, the two single loads hold a reference each, and each needs
    // its own release.
    EXPECT_EQ(operations[1].referenceCount, 2);
}

TEST_F(AssetCatalogueTest, AnEndedAwaiterTakesNoReference) {
    std::string address = WriteText("Assets/Texts/late.txt", "late");
    auto kept = Start<TextAsset>(address);
    {
        // The owner dies at the closing brace while the load is still in flight, which ends the
        // second awaiter. Just the reference of `kept` is left, so the count below is 1 and not 2.
        Lifetime owner;
        Start<TextAsset>(address, &owner);
    }
    ASSERT_TRUE(StepUntil([&] { return kept->done; }));
    auto operations = catalogue->CachedOperations();
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].referenceCount, 1);
}

TEST_F(AssetCatalogueTest, ReleasingABatchInFlightKeepsNothing) {
    std::string a = WritePng("Assets/Cards/a.png");
    std::string b = WritePng("Assets/Cards/b.png");
    auto batch = catalogue->LoadBatch<Sprite>({a, b});
    EXPECT_FALSE(batch.Done());
    // A batch is listed from the moment it starts, with `done` still false.
    EXPECT_FALSE(catalogue->CachedOperations().at(0).done);
    EXPECT_TRUE(catalogue->Release(batch));
    // A released batch must still finish, or those waiting on it would hang. Its results are
    // dropped instead of being cached.
    ASSERT_TRUE(WaitFor(batch));
    EXPECT_TRUE(batch.Assets().empty());
    EXPECT_TRUE(catalogue->CachedOperations().empty());
    EXPECT_FALSE(catalogue->IsCached<Sprite>(a));
    EXPECT_FALSE(catalogue->IsCached<Sprite>(b));
}

TEST_F(AssetCatalogueTest, DestroyingTheCatalogueWithLoadsInFlightIsSafe) {
    std::vector<std::string> addresses;
    for (int i = 0; i < 8; ++i)
        addresses.push_back(WritePng("Assets/Cards/c" + std::to_string(i) + ".png"));
    // Destroyed before the workers run, and after they have posted their results.
    for (auto pause : {std::chrono::milliseconds(0), std::chrono::milliseconds(30)}) {
        SCOPED_TRACE(pause.count());
        // The round before left the fixture's catalogue empty, so each round needs a new one.
        catalogue = std::make_unique<AssetCatalogue>(Root(), loop.loop);
        std::vector<std::shared_ptr<Outcome<Sprite>>> singles;
        for (const auto& address : addresses)
            singles.push_back(Start<Sprite>(address));
        auto batch = catalogue->LoadBatch<Sprite>(addresses);
        // The loop is not stepped during the pause, so results that workers have posted are still
        // undelivered when the catalogue goes.
        std::this_thread::sleep_for(pause);
        catalogue.reset();

        // The loop outlives the catalogue, and stepping it must still bring all waiters to an end.
        ASSERT_TRUE(StepUntil([&] {
            return batch.Done() && std::all_of(singles.begin(), singles.end(),
                                               [](const auto& s) { return s->done; });
        }));
        for (size_t i = 0; i < singles.size(); ++i) {
            EXPECT_FALSE(singles[i]->asset);
            // Each waiter gets an AssetError with its own address, not one shared message.
            EXPECT_EQ(singles[i]->errorAddress, addresses[i]);
            EXPECT_NE(singles[i]->error.find("destroyed"), std::string::npos);
        }
        EXPECT_TRUE(batch.Assets().empty());
        EXPECT_EQ(batch.FailedCount(), addresses.size());
    }
}

TEST_F(AssetCatalogueTest, AWaiterMayDestroyTheCatalogue) {
    std::string address = WritePng("Assets/Cards/last.png");
    auto later = std::make_shared<Outcome<Sprite>>();
    // This waiter is registered first, so it destroys the catalogue while the second one is still
    // waiting for the same asset. Swapping the two calls would lose that case.
    LoadThenDestroy(catalogue, address).Forget();
    // No frame lies between the two calls, so the catalogue still exists when this load starts.
    Drive<Sprite>(catalogue->Load<Sprite>(address), later).Forget();
    ASSERT_TRUE(StepUntil([&] { return later->done; }));
    EXPECT_FALSE(catalogue);
    EXPECT_TRUE(later->asset) << later->error;  // it was decoded before the catalogue went
}

TEST_F(AssetCatalogueTest, LoadsResourceTexts) {
    folder.Write("root/Resources/Serialization/DialogueConfig.json", R"({"speed":2})");
    folder.Write("root/Resources/Texts/Plain.txt", "\xEF\xBB\xBFplain");
    // Resource names leave out both the Resources folder and the extension: the same call finds a
    // .json and a .txt file. The text comes back directly, without a step of the loop.
    EXPECT_EQ(catalogue->LoadResourceText("Serialization/DialogueConfig"), R"({"speed":2})");
    EXPECT_EQ(catalogue->LoadResourceText("Texts/Plain"), "plain");
    // The second name would lead to a file that exists, so it must fail because of its ".." and
    // not because nothing is there.
    for (const std::string name : {"Serialization/Missing", "../Resources/Texts/Plain"}) {
        try {
            catalogue->LoadResourceText(name);
            // Reached when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << name;
        } catch (const AssetError& e) {
            EXPECT_EQ(e.Address(), name);
        }
    }
}

TEST_F(AssetCatalogueTest, RefusesOtherThreads) {
    bool refused = false;
    // The exception is caught inside the thread, because one that leaves a thread's function ends
    // the whole process.
    std::thread other([&] {
        try {
            catalogue->CachedOperations();
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    // Joining before the flag is read makes a plain bool enough: the write is complete and visible
    // by then.
    other.join();
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace engine
