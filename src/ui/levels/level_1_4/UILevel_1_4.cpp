#include "src/ui/levels/level_1_4/UILevel_1_4.h"

#include <spdlog/fmt/fmt.h>
#include <exception>

#include "engine/core/Log.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/ui/levels/level_1_4/UILevel_1_4_Normal.h"

namespace sprout {

UILevel_1_4::UILevel_1_4(engine::ui::Node& owner)
    : RecordPanel(owner), skeleton_(*this, LevelId, BackMainState::ShowDialogLevel1_4) {}

void UILevel_1_4::OnInit(engine::ui::PanelData*) {
    skeleton_.Bind();
    Normal = &BindChild<UILevel_1_4_Normal>("Normal");
    levelModel_ = &OrrinArchitecture::Get<ILevel_1_4_Model>();
    Start().Forget(Owner().Life());
}

void UILevel_1_4::CheckSavedRecord() {
    auto& data = levelModel_->LevelData();
    std::string fault;
    if (data.NowIdx < 0 || data.NowIdx > UILevel_1_4_Normal::kItems)
        fault = fmt::format("item {} of {}", data.NowIdx, UILevel_1_4_Normal::kItems);
    else if (data.TopicIsPass)
        for (const auto& [index, pass] : *data.TopicIsPass)
            if (index < 0 || index >= UILevel_1_4_Normal::kItems)
                fault = fmt::format("an answer to item {}", index);
    if (fault.empty() && data.LogicalTopics &&
        (data.LogicalTopics->score < 0 || !data.LogicalTopics->questions ||
         data.LogicalTopics->questions->size() != UILevel_1_4_Normal::kItems))
        fault = "a result record of another shape";
    if (fault.empty() && data.IsEnd && !data.LogicalTopics)
        fault = "an end without its result";
    if (fault.empty())
        return;
    engine::log::Error("Level {}: the saved record does not fit ({}); the level starts afresh",
                       LevelId, fault);
    data = Level_1_4_Data{};
    levelModel_->SaveStorage();
}

engine::Task<void> UILevel_1_4::Start() {
    CheckSavedRecord();
    co_await skeleton_.Preload({});
    if (levelModel_->LevelData().IsEnd) {
        isEnd = true;
        skeleton_.SetEndBg();
        int passed = 0;
        for (const auto& [index, pass] :
             levelModel_->LevelData().TopicIsPass.value_or(std::map<int, bool>{}))
            passed += pass ? 1 : 0;
        skeleton_.ShowEnd(std::to_string(passed));
        skeleton_.SetLevelEndCrystalImage();
        SendLevelData();
        co_return;
    }
    skeleton_.SetBg(0);
    Normal->Init(*this, skeleton_.Row());
    Normal->StartLevel();
    skeleton_.BindBackToApp([this] { levelModel_->ClearStorage(); });
}

void UILevel_1_4::EndLevel(int score) {
    isEnd = true;
    levelModel_->LevelData().IsEnd = true;
    levelModel_->SaveStorage();
    skeleton_.SetEndBg();
    skeleton_.ShowEnd(std::to_string(score));
    skeleton_.SetLevelEndCrystalImage();
    SendLevelData();
}

void UILevel_1_4::SendLevelData() {
    const Topics& topics = *levelModel_->LevelData().LogicalTopics;
    engine::log::Info("逻辑能力分数 {}", topics.score);
    LevelSkeleton::SendResult("Level4 逻辑能力:" + topics.ToJsonText(), topics);
}

void UILevel_1_4::OnHide() {
    skeleton_.Release();
}

void UILevel_1_4::ClearUIComponents() {
    Normal = nullptr;
}

}  // namespace sprout
