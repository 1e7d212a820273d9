/*
 * Opens the level, decides between playing and showing the end again, and closes it with the
 * result. Start checks the saved record first, then either calls EndLevel at once or hands over to
 * Normal, which calls EndLevel after its last item. The model's record is shared with Normal, so
 * both see the same saved state.
 */
#include "src/ui/levels/level_1_4/UILevel_1_4.h"

#include <spdlog/fmt/fmt.h>
#include <exception>

#include "engine/core/Log.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/ui/levels/level_1_4/UILevel_1_4_Normal.h"

namespace sprout {

UILevel_1_4::UILevel_1_4(engine::ui::Node& owner)
    : RecordPanel(owner), skeleton_(*this, LevelId, BackMainState::ShowDialogLevel1_4) {}

// Start comes last because it uses the model and Normal set just above.
void UILevel_1_4::OnInit(engine::ui::PanelData*) {
    skeleton_.Bind();
    Normal = &BindChild<UILevel_1_4_Normal>("Normal");
    levelModel_ = &OrrinArchitecture::Get<ILevel_1_4_Model>();
    Start().Forget(Owner().Life());
}

void UILevel_1_4::CheckSavedRecord() {
    auto& data = levelModel_->LevelData();
    constexpr int items = UILevel_1_4_Normal::kItems;
    std::string fault =
        LevelSkeleton::RecordFault(data.NowIdx, items, data.LogicalTopics, data.IsEnd);
    // The first fault found is kept. Valid keys run from 0 to 23, so an answer to item 24 is a
    // fault.
    for (const auto& [index, pass] : data.TopicIsPass.value_or(std::map<int, bool>{}))
        if (fault.empty() && (index < 0 || index >= items))
            fault = fmt::format("an answer to item {}", index);
    if (!skeleton_.StartsAfresh(fault))
        return;
    data = Level_1_4_Data{};
    levelModel_->SaveStorage();
}

engine::Task<void> UILevel_1_4::Start() {
    CheckSavedRecord();
    // The list is empty because Normal loads its pictures itself, one item at a time.
    co_await skeleton_.Preload({});
    if (levelModel_->LevelData().IsEnd) {
        // Ended before: the end screen again, and the result again (the host may not have it).
        int passed = 0;
        for (const auto& [index, pass] :
             levelModel_->LevelData().TopicIsPass.value_or(std::map<int, bool>{}))
            passed += pass ? 1 : 0;
        EndLevel(passed);
        co_return;
    }
    skeleton_.SetBg(0);
    Normal->Init(*this, skeleton_.Row());
    Normal->StartLevel();
    skeleton_.BindBackToApp([this] { levelModel_->ClearStorage(); });
}

// LogicalTopics must be set, as it is dereferenced here. The ended mark is saved before Finish, so
// a level closed during the finish opens on its end next time.
void UILevel_1_4::EndLevel(int score) {
    isEnd = true;
    levelModel_->LevelData().IsEnd = true;
    levelModel_->SaveStorage();
    const Topics& topics = *levelModel_->LevelData().LogicalTopics;
    engine::log::Info("逻辑能力分数 {}", topics.score);
    skeleton_.Finish(score, "Level4 逻辑能力:", topics);
}

void UILevel_1_4::OnHide() {
    skeleton_.Release();
}

void UILevel_1_4::ClearUIComponents() {
    Normal = nullptr;
}

}  // namespace sprout
