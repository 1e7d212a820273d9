// The logical reasoning level (level id 4001, code "rpm"): the shared level skeleton around the
// matrices task. A saved record that says ended opens on the end screen and sends the result
// again; a record that does not fit starts the level afresh with a log line.
// Main thread only.
#pragma once

#include <string_view>

#include "engine/core/Task.h"
#include "engine/ui/Panel.h"
#include "src/architecture/models/ILevel_1_4_Model.h"
#include "src/ui/levels/common/LevelSkeleton.h"

namespace sprout {

class UILevel_1_4_Normal;

struct UILevel_1_4Data : engine::ui::PanelData {};

class UILevel_1_4 final : public engine::ui::RecordPanel<UILevel_1_4Data> {
  public:
    static constexpr std::string_view Name = "UILevel_1_4";
    static constexpr int LevelId = 4001;

    explicit UILevel_1_4(engine::ui::Node& owner);

    UILevel_1_4_Normal* Normal = nullptr;

    // The task's end: the number right is the score.
    void EndLevel(int score);
    LevelSkeleton& Skeleton() { return skeleton_; }
    ILevel_1_4_Model& Model() { return *levelModel_; }
    bool IsEnd() const { return isEnd; }

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnHide() override;
    void ClearUIComponents() override;

  private:
    engine::Task<void> Start();
    void CheckSavedRecord();

    LevelSkeleton skeleton_;
    ILevel_1_4_Model* levelModel_ = nullptr;
    bool isEnd = false;
};

}  // namespace sprout
