// The reasoning task: 24 picture matrices, one at a time, each with six answer pictures (eight in
// the sets C, D and E); a tap on an answer records it (right or not), and the next matrix comes.
// The first answer is followed by a feedback story; the level resumes at the first unanswered
// matrix. A tap while a matrix's pictures load is ignored, so no matrix is answered twice.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Task.h"
#include "engine/ui/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "src/architecture/LevelStates.h"
#include "src/architecture/models/ILevel_1_4_Model.h"
#include "src/config/LevelInfoConfig.h"

namespace sprout {

class UILevel_1_4;

class UILevel_1_4_Normal final : public engine::ui::Component {
  public:
    using LevelStata = LevelStates::UILevel_1_4_Normal_LevelStata;
    static constexpr std::string_view kComponentName = "UILevel_1_4_Normal";
    static constexpr std::string_view kPictureFolder =
        "Assets/ProjectAssets/TexturesAb/逻辑能力测试图/逻辑能力切图/";
    static constexpr int kItems = 24;

    explicit UILevel_1_4_Normal(engine::ui::Node& owner);

    engine::ui::Image* QuestionImg = nullptr;
    engine::ui::Node* SelectImgs = nullptr;
    engine::ui::Node* Progress = nullptr;
    engine::ui::Slider* ProgressScrollbar = nullptr;
    engine::ui::Text* ProgressText = nullptr;

    void Init(UILevel_1_4& uiLevel14, const LevelInfoConfig::Row& row);
    void StartLevel();
    // A tap on answer slot selectIdx − 1.
    void SelectBtn(int selectIdx);
    void SelectBtnRight();

    // The answer pictures of item `name`: 8 for the sets C, D and E, else 6.
    static int AnswerCount(std::string_view name);
    static std::string PictureAddress(std::string_view name, int k);
    int NowIdx() const { return _nowIdx; }
    bool Loading() const { return _isSetImg; }
    int ShownAnswers() const;

  private:
    void InitLevel();
    engine::Task<void> SetImg();
    engine::Task<void> NextLevel();
    void LevelEnd();
    void InitLocalStorageData();
    void SaveStorage();
    void RefreshProgress();
    void ReleasePictures();
    engine::Task<void> ShowPicture(engine::ui::Image& image, std::string address);

    UILevel_1_4* _uiLevel14 = nullptr;
    ILevel_1_4_Model* _model = nullptr;
    LevelStata _nowLevelIdx = LevelStata::Normal;
    int _nowIdx = 0;
    std::map<int, bool> _topicIsPass;
    std::vector<engine::ui::Image*> _selectImgs;
    std::vector<engine::ui::Node*> _slots;
    bool _isSetImg = false;
    std::vector<std::string> previousHandle;
};

}  // namespace sprout
