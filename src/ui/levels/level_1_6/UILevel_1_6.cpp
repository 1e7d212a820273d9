/*
 * Opens the social level, decides between playing and showing the end again, and closes it with
 * the result. Start checks the saved record, preloads the pictures of all questions, then either
 * calls EndLevel with the saved points or hands over to Normal. Normal works on the same model
 * record and calls EndLevel after the last question.
 */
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

// Start comes last because it uses the model and Normal set just above.
void UILevel_1_6::OnInit(engine::ui::PanelData*) {
    skeleton_.Bind();
    Normal = &BindChild<UILevel_1_6_Normal>("Normal");
    levelModel_ = &OrrinArchitecture::Get<ILevel_1_6_Model>();
    Start().Forget(Owner().Life());
}

void UILevel_1_6::CheckSavedRecord() {
    auto& data = levelModel_->LevelData();
    const int questions = static_cast<int>(TopicLevel6Config::Rows().size());
    std::string fault =
        LevelSkeleton::RecordFault(data.NowIdx, questions, data.SocializeTopics, data.IsEnd);
    // Points must lie in 0 to 3, the range Normal gives for an answer, and the index must name a
    // row of the table. The first fault found is kept.
    for (const auto& [index, points] : data.TopicScore.value_or(std::map<int, int>{}))
        if (fault.empty() && (index < 0 || index >= questions || points < 0 || points > 3))
            fault = fmt::format("{} points for question {}", points, index);
    if (!skeleton_.StartsAfresh(fault))
        return;
    data = Level_1_6_Data{};
    levelModel_->SaveStorage();
}

engine::Task<void> UILevel_1_6::Start() {
    CheckSavedRecord();
    // The address list is static and needs no Init. Normal later asks the skeleton for these same
    // addresses, so both must use the same avatar prefix.
    co_await skeleton_.Preload(UILevel_1_6_Normal::PictureAddresses(
        OrrinArchitecture::Get<IUserModel>().GetCharacterPaintingImgPrefix()));
    if (levelModel_->LevelData().IsEnd) {
        // Ended before: the end screen again, and the result again (the host may not have it).
        int sum = 0;
        for (const auto& [index, points] :
             levelModel_->LevelData().TopicScore.value_or(std::map<int, int>{}))
            sum += points;
        EndLevel(sum);
        co_return;
    }
    Normal->Init(*this, skeleton_.Row());
    Normal->StartLevel();
    skeleton_.BindBackToApp([this] { levelModel_->ClearStorage(); });
}

// SocializeTopics must be set, as it is dereferenced here. The ended mark is saved before Finish,
// so a level closed during the finish opens on its end next time.
void UILevel_1_6::EndLevel(int score) {
    isEnd = true;
    levelModel_->LevelData().IsEnd = true;
    levelModel_->SaveStorage();
    skeleton_.Finish(score, "Level6 社交能力:", *levelModel_->LevelData().SocializeTopics);
}

void UILevel_1_6::OnHide() {
    skeleton_.Release();
}

void UILevel_1_6::ClearUIComponents() {
    Normal = nullptr;
}

}  // namespace sprout
