#include "src/ui/levels/level_1_6/UILevel_1_6.h"

#include <spdlog/fmt/fmt.h>

#include "engine/core/Log.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/models/IUserModel.h"
#include "src/config/TopicLevel6Config.h"
#include "src/ui/levels/level_1_6/UILevel_1_6_Normal.h"

namespace sprout {

UILevel_1_6::UILevel_1_6(engine::ui::Node& owner)
    : RecordPanel(owner), skeleton_(*this, LevelId, BackMainState::ShowDialogLevel1_6) {}

void UILevel_1_6::OnInit(engine::ui::PanelData*) {
    skeleton_.Bind();
    Normal = &BindChild<UILevel_1_6_Normal>("Normal");
    levelModel_ = &OrrinArchitecture::Get<ILevel_1_6_Model>();
    Start().Forget(Owner().Life());
}

void UILevel_1_6::CheckSavedRecord() {
    auto& data = levelModel_->LevelData();
    const int questions = static_cast<int>(TopicLevel6Config::Rows().size());
    std::string fault;
    if (data.NowIdx < 0 || data.NowIdx > questions)
        fault = fmt::format("question {} of {}", data.NowIdx, questions);
    else if (data.TopicScore)
        for (const auto& [index, points] : *data.TopicScore)
            if (index < 0 || index >= questions || points < 0 || points > 3)
                fault = fmt::format("{} points for question {}", points, index);
    if (fault.empty() && data.SocializeTopics &&
        (data.SocializeTopics->score < 0 || !data.SocializeTopics->questions ||
         static_cast<int>(data.SocializeTopics->questions->size()) != questions))
        fault = "a result record of another shape";
    if (fault.empty() && data.IsEnd && !data.SocializeTopics)
        fault = "an end without its result";
    if (fault.empty())
        return;
    engine::log::Error("Level {}: the saved record does not fit ({}); the level starts afresh",
                       LevelId, fault);
    data = Level_1_6_Data{};
    levelModel_->SaveStorage();
}

engine::Task<void> UILevel_1_6::Start() {
    CheckSavedRecord();
    co_await skeleton_.Preload(UILevel_1_6_Normal::PictureAddresses(
        OrrinArchitecture::Get<IUserModel>().GetCharacterPaintingImgPrefix()));
    if (levelModel_->LevelData().IsEnd) {
        isEnd = true;
        skeleton_.SetEndBg();
        int sum = 0;
        for (const auto& [index, points] :
             levelModel_->LevelData().TopicScore.value_or(std::map<int, int>{}))
            sum += points;
        skeleton_.ShowEnd(std::to_string(sum));
        skeleton_.SetLevelEndCrystalImage();
        SendLevelData();
        co_return;
    }
    Normal->Init(*this, skeleton_.Row());
    Normal->StartLevel();
    skeleton_.BindBackToApp([this] { levelModel_->ClearStorage(); });
}

void UILevel_1_6::EndLevel(int score) {
    isEnd = true;
    levelModel_->LevelData().IsEnd = true;
    levelModel_->SaveStorage();
    skeleton_.SetEndBg();
    skeleton_.ShowEnd(std::to_string(score));
    skeleton_.SetLevelEndCrystalImage();
    SendLevelData();
}

void UILevel_1_6::SendLevelData() {
    const Topics& topics = *levelModel_->LevelData().SocializeTopics;
    LevelSkeleton::SendResult("Level6 社交能力:" + topics.ToJsonText(), topics);
}

void UILevel_1_6::OnHide() {
    skeleton_.Release();
}

void UILevel_1_6::ClearUIComponents() {
    Normal = nullptr;
}

}  // namespace sprout
