/*
 * Loads the table texts through the asset catalogue and turns them into rows, kept in one shared
 * State. The first DeserializeAllConfigs call sets the flag, publishes a completion source and
 * runs LoadAll; overlapping calls wait on that source. LoadAll starts a fetch per resource, waits
 * for them all, then parses in the order of kResources. Each text fills both a list here and the
 * matching table class.
 */
#include "src/config/ConfigManager.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/CompletionSource.h"
#include "engine/core/Log.h"
#include "src/architecture/Platform.h"
#include "src/config/ConfigJson.h"

namespace sprout {

// Lives for the whole process; ResetForTests assigns over it in place, so references to it stay
// valid across a reset.
struct ConfigManager::State {
    bool inited01 = false;
    // The running (or finished) load; waited on by calls that overlap it.
    std::optional<engine::CompletionSource<void>> loading;
    // Bumped by ResetForTests, so a load that outlives a reset fills nothing.
    std::uint64_t generation = 0;

    std::vector<DialogueGroupConfig::Row> dialogueGroupConfigList;
    std::vector<DialogueConfig::Row> dialogueConfigList;
    std::vector<LevelGuideGroundConfig::Row> levelGuideGroundConfigList;
    std::vector<LevelGuideConfig::Row> levelGuideConfigList;
    std::vector<LevelInfoConfig::Row> levelInfoConfigList;
    std::vector<PlotConfig::Row> plotConfigList;
    std::vector<TestConfig::Row> testConfigList;
    std::vector<TopicLevel6Config::Row> topicLevel6ConfigList;
};

namespace {

// One resource load, started at once so that the eight reads overlap.
struct Fetch {
    // Set whether the fetch succeeded or failed; a null `asset` afterwards means failure, with the
    // reason in `error`.
    engine::CompletionSource<void> done;
    std::shared_ptr<const engine::TextAsset> asset;
    std::string error;
};

// The address and the Fetch are taken by value because the coroutine is started detached: its
// frame must own what it uses after the caller's temporaries, or LoadAll itself, are gone.
engine::Task<void> FetchText(engine::AssetCatalogue& assets, std::string address,
                             std::shared_ptr<Fetch> fetch) {
    try {
        fetch->asset = co_await assets.Load<engine::TextAsset>(std::move(address));
    } catch (const std::exception& e) {
        // The error is kept rather than thrown, so one missing resource does not stop the other
        // tables from loading.
        fetch->error = e.what();
    }
    fetch->done.TrySetResult();
}

// Parses a table text into the loader's list, then a second time into the table class.
template <class TableClass>
void Fill(std::vector<typename TableClass::Row>& list, std::string_view text) {
    // If this parse throws, the list keeps its old content. Only the second step checks for shared
    // keys, so a duplicate key throws with the list already filled and the table class empty.
    list = ConfigJson::ParseRows<typename TableClass::Row>(TableClass::kTableName, text);
    TableClass::Deserialize(text);
}

// Fails the waiters of a load whose coroutine was destroyed before it ended (its owner went away),
// so that they do not wait for ever.
struct AbandonGuard {
    engine::CompletionSource<void> done;
    // On a normal end the source is already completed, so this attempt changes nothing; it matters
    // only when the coroutine frame is destroyed while suspended.
    ~AbandonGuard() {
        done.TrySetException(
            std::make_exception_ptr(std::runtime_error("the configuration load was abandoned")));
    }
};

}  // namespace

ConfigManager::State& ConfigManager::GetState() {
    static State state;
    return state;
}

std::string ConfigManager::ResourceAddress(std::string_view resource) {
    // For example, "Serialization/PlotConfig" becomes "Resources/Serialization/PlotConfig.json".
    return "Resources/" + std::string(resource) + ".json";
}

bool ConfigManager::IsInited() {
    // Already true while the load is still running, and still true after it failed, so it does not
    // prove that the tables have rows.
    return GetState().inited01;
}

engine::Task<void> ConfigManager::DeserializeAllConfigs(std::string path) {
    (void)path;  // the generator's output folder; the resources have fixed names
    State& state = GetState();
    if (state.inited01) {
        // A finished load is not awaited, so a late caller does not get the error of an earlier
        // failure.
        if (state.loading && !state.loading->Completed()) {
            // A copy is awaited because ResetForTests may empty `state.loading` during the wait.
            engine::CompletionSource<void> pending = *state.loading;
            co_await pending;
        }
        co_return;
    }
    // Set before the first suspension, so that a call arriving during the load takes the waiting
    // branch above and does not start a second load.
    state.inited01 = true;
    engine::CompletionSource<void> done;
    state.loading = done;
    AbandonGuard guard{done};

    std::exception_ptr error;
    try {
        co_await LoadAll(state);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // Overlapping callers receive the same error that is rethrown to the first one.
        done.TrySetException(error);
        std::rethrow_exception(error);
    }
    done.TrySetResult();
}

engine::Task<void> ConfigManager::LoadAll(State& state) {
    // Remembered to detect a reset during the waits: a load that began at generation 0 finds 1
    // after one reset and leaves the new state alone.
    const std::uint64_t generation = state.generation;
    engine::AssetCatalogue& assets = Platform::Current().Assets();

    std::array<std::shared_ptr<Fetch>, kResources.size()> fetches;
    for (std::size_t i = 0; i < kResources.size(); ++i) {
        fetches[i] = std::make_shared<Fetch>();
        FetchText(assets, ResourceAddress(kResources[i]), fetches[i]).Forget();
    }
    // The fetches already run, so awaiting them in turn takes about as long as the slowest one,
    // whatever order they end in.
    for (const auto& fetch : fetches)
        co_await fetch->done;
    if (generation != state.generation)
        co_return;

    // The catalogue's references are dropped at once: the rows are copies.
    for (std::size_t i = 0; i < kResources.size(); ++i) {
        // The text stays readable below, since each Fetch still holds its own shared pointer to
        // the asset.
        if (fetches[i]->asset)
            assets.Release<engine::TextAsset>(ResourceAddress(kResources[i]));
    }

    for (std::size_t i = 0; i < kResources.size(); ++i) {
        const Fetch& fetch = *fetches[i];
        if (!fetch.asset) {
            engine::log::Error("Failed to load resource: {}", kResources[i]);
            engine::log::Debug("{}", fetch.error);
            continue;
        }
        const std::string& text = fetch.asset->text;
        // The case numbers are positions in kResources: index 5 is PlotConfig, for instance.
        // Reordering or extending that array means changing these cases too. An exception from
        // Fill leaves the loop, so later tables are not filled.
        switch (i) {
            case 0:
                Fill<DialogueGroupConfig>(state.dialogueGroupConfigList, text);
                break;
            case 1:
                Fill<DialogueConfig>(state.dialogueConfigList, text);
                break;
            case 2:
                Fill<LevelGuideGroundConfig>(state.levelGuideGroundConfigList, text);
                break;
            case 3:
                Fill<LevelGuideConfig>(state.levelGuideConfigList, text);
                break;
            case 4:
                Fill<LevelInfoConfig>(state.levelInfoConfigList, text);
                break;
            case 5:
                Fill<PlotConfig>(state.plotConfigList, text);
                break;
            case 6:
                Fill<TestConfig>(state.testConfigList, text);
                break;
            case 7:
                Fill<TopicLevel6Config>(state.topicLevel6ConfigList, text);
                break;
        }
    }
}

void ConfigManager::ResetForTests() {
    State& state = GetState();
    // Saved first because assigning a fresh State would set the counter back to 0, and a load
    // still running could then mistake the new state for its own.
    std::uint64_t generation = state.generation + 1;
    state = State{};
    state.generation = generation;
    DialogueGroupConfig::Clear();
    DialogueConfig::Clear();
    LevelGuideGroundConfig::Clear();
    LevelGuideConfig::Clear();
    LevelInfoConfig::Clear();
    PlotConfig::Clear();
    TestConfig::Clear();
    TopicLevel6Config::Clear();
}

// The list accessors return references into the shared state; rows reached through them are lost
// on a reset.
const std::vector<DialogueGroupConfig::Row>& ConfigManager::DialogueGroupConfigList() {
    return GetState().dialogueGroupConfigList;
}
const std::vector<DialogueConfig::Row>& ConfigManager::DialogueConfigList() {
    return GetState().dialogueConfigList;
}
const std::vector<LevelGuideGroundConfig::Row>& ConfigManager::LevelGuideGroundConfigList() {
    return GetState().levelGuideGroundConfigList;
}
const std::vector<LevelGuideConfig::Row>& ConfigManager::LevelGuideConfigList() {
    return GetState().levelGuideConfigList;
}
const std::vector<LevelInfoConfig::Row>& ConfigManager::LevelInfoConfigList() {
    return GetState().levelInfoConfigList;
}
const std::vector<PlotConfig::Row>& ConfigManager::PlotConfigList() {
    return GetState().plotConfigList;
}
const std::vector<TestConfig::Row>& ConfigManager::TestConfigList() {
    return GetState().testConfigList;
}
const std::vector<TopicLevel6Config::Row>& ConfigManager::TopicLevel6ConfigList() {
    return GetState().topicLevel6ConfigList;
}

}  // namespace sprout
