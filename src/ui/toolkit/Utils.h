// Utils: the module's asset-loading toolkit and its two text helpers. A static class; it reaches
// the engine through Platform::Current() when a call runs, not when it is made.
//
// Error policy: single loads (LoadAsset, SetVertical) raise the catalogue's AssetError to their
// awaiter. Batch preloads log the paths that failed and complete with the rest. The path builders
// raise the tables' ConfigError ("Config Not Found:" with the id) uncaught. SetSeat throws
// std::invalid_argument for a text that is not a valid format.
//
// Batches: PreloadAb and PreloadAbObj never release their batch. Its assets stay in the
// catalogue's cache until the test run's teardown (AssetCatalogue::ReleaseAll), so later single
// loads of those paths complete at once, without reading a file. PreloadAbSprite returns its
// handle instead: the panel that keeps it releases it when it hides.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Awaiters.h"
#include "engine/core/Task.h"
#include "engine/ui/Image.h"
#include "src/architecture/Platform.h"

namespace sprout {

class Utils {
  public:
    Utils() = delete;

    static constexpr std::string_view kVerticalDrawingFolder =
        "Assets/ProjectAssets/TexturesAb/VerticalDrawing/";
    static constexpr std::string_view kDialogueBgFolder =
        "Assets/ProjectAssets/TexturesAb/DialogueBg/";

    // Receives batch progress from 0 to 1; may be empty.
    using ProgressCallBack = std::function<void(float)>;

    // One asset of kind T (Sprite, AudioClip, PrefabAsset, ...) by its full project path.
    template <engine::AssetKind T>
    static engine::Task<std::shared_ptr<const T>> LoadAsset(std::string path);

    // Loads the union of `loadList` as one batch. Progress: 0 at once, then the batch's progress
    // once a frame while it is below 1, then exactly one 1 when the batch has completed.
    template <engine::AssetKind T>
    static engine::Task<void> PreloadAb(std::vector<std::string> loadList,
                                        ProgressCallBack progressCallBack);
    // As PreloadAb, and gives the assets that loaded, in no defined order.
    template <engine::AssetKind T>
    static engine::Task<std::vector<std::shared_ptr<const T>>> PreloadAbObj(
        std::vector<std::string> loadList, ProgressCallBack progressCallBack);
    // As PreloadAb for sprites, and gives the batch's handle to the caller, who owns it.
    static engine::Task<engine::BatchHandle<engine::Sprite>> PreloadAbSprite(
        std::vector<std::string> loadList, ProgressCallBack progressCallBack);

    // Every picture the dialogue groups will show, in order of first appearance, each once: per
    // line of each group's chain (StartDialogueId, then NextId until -1) the background, then the
    // left figure (the child's role, so `playerVerticalPrefix` goes in front), centre and right.
    // A chain that comes back to one of its lines throws ConfigError rather than looping.
    static std::vector<std::string> PreloadDialogueConfigImgPaths(
        const std::vector<int>& dialogueGroupIds, std::string_view playerVerticalPrefix);
    // Every background of the level: LevelBgImg in order, then LevelEndBgImg, each once. Names are
    // taken as they stand: unlike dialogue lines, a level has no "none" to skip.
    static std::vector<std::string> PreloadLevelBgImgPaths(int levelId);

    // Loads kVerticalDrawingFolder + name + ".png" and shows it on `image` (sprite, its name and
    // address). When the image's node is destroyed while the sprite loads, nothing is shown.
    static engine::Task<void> SetVertical(engine::ui::Image& image, std::string name);

    // Shows the loading panel, then opens the level map (UIMainPanel) on Common and completes
    // when it is open. A failure to open surfaces to the awaiter.
    static engine::Task<void> ShowMainPanel();

    // Composite formatting: each "{n}" is replaced by seatStringContent[n]; "{{" and "}}" are
    // literal braces. Only a bare index is a placeholder: an index without a string, a brace left
    // open or unmatched, or anything else between braces throws std::invalid_argument naming the
    // position in the text.
    static std::string SetSeat(std::string_view text,
                               const std::vector<std::string>& seatStringContent);

    // Replaces every character of JTToFTTable's simplified row by its traditional counterpart;
    // everything else, including bytes that are not valid UTF-8, passes unchanged, so the length
    // in characters stays the same.
    static std::string JTToFTString(std::string_view jt);

  private:
    template <engine::AssetKind T>
    static engine::Task<engine::BatchHandle<T>> RunBatch(std::vector<std::string> loadList,
                                                         ProgressCallBack progressCallBack);
    static void Report(const ProgressCallBack& progressCallBack, float progress);
    static void LogBatchFailures(std::size_t failed, std::size_t total);
};

template <engine::AssetKind T>
engine::Task<std::shared_ptr<const T>> Utils::LoadAsset(std::string path) {
    co_return co_await Platform::Current().Assets().Load<T>(std::move(path));
}

template <engine::AssetKind T>
engine::Task<void> Utils::PreloadAb(std::vector<std::string> loadList,
                                    ProgressCallBack progressCallBack) {
    co_await RunBatch<T>(std::move(loadList), std::move(progressCallBack));
}

template <engine::AssetKind T>
engine::Task<std::vector<std::shared_ptr<const T>>> Utils::PreloadAbObj(
    std::vector<std::string> loadList, ProgressCallBack progressCallBack) {
    engine::BatchHandle<T> batch =
        co_await RunBatch<T>(std::move(loadList), std::move(progressCallBack));
    co_return batch.Assets();
}

template <engine::AssetKind T>
engine::Task<engine::BatchHandle<T>> Utils::RunBatch(std::vector<std::string> loadList,
                                                     ProgressCallBack progressCallBack) {
    engine::BatchHandle<T> batch = Platform::Current().Assets().LoadBatch<T>(std::move(loadList));
    // A wait that ends with its owner (a panel closed while loading) gives the batch back: no
    // one else could release it.
    struct ReleaseUnlessKept {
        engine::BatchHandle<T>& batch;
        bool kept = false;
        ~ReleaseUnlessKept() {
            if (!kept && Platform::IsInstalled())
                Platform::Current().Assets().Release(batch);
        }
    } guard{batch};
    Report(progressCallBack, 0.0f);
    while (!batch.Done()) {
        co_await engine::NextFrame();
        // A reading of 1 ends the per-frame reports; the single final 1 follows completion.
        float progress = batch.Progress();
        if (!batch.Done() && progress < 1.0f)
            Report(progressCallBack, progress);
    }
    if (batch.FailedCount() > 0)
        LogBatchFailures(batch.FailedCount(), batch.Addresses().size());
    Report(progressCallBack, 1.0f);
    guard.kept = true;
    co_return batch;
}

}  // namespace sprout
