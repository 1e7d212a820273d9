// The auditory memory level (level id 1001, code "hearing"): digit span forward and backward.
// The child hears a sequence (UILevel_1_1_PlayAudio), says it back (SpeechRecognitionController),
// and the digits heard are compared with it. Each stage has a practice stage before it; each real
// stage walks one group of two items per test age, up from the child's age while at least one of
// the two is right, down while both are wrong, at most two years away and within 3…15. The
// score is the mean of the two spans reached. Everything is saved after every item.
// Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "src/architecture/LevelStates.h"
#include "src/architecture/models/ILevel_1_1_Model.h"
#include "src/config/Level_1_1_Topics.h"
#include "src/ui/levels/common/LevelSkeleton.h"

namespace sprout {

class UILevel_1_1_PlayAudio;

struct UILevel_1_1Data : engine::ui::PanelData {};

class UILevel_1_1 final : public engine::ui::RecordPanel<UILevel_1_1Data> {
  public:
    using LevelStata = LevelStates::UILevel_1_1_LevelStata;
    enum class TopicType {
        Wait = 0,
        Playing = 1,
        Recording = 2,
        StopRecording = 3,
        IdentifyAudio = 4,
        Next = 5,
        End = 6,
        None = 7
    };

    static constexpr std::string_view Name = "UILevel_1_1";
    static constexpr int LevelId = 1001;
    static constexpr int minAge = 3;
    static constexpr int maxAge = 15;
    static constexpr std::string_view kReadNumberAddress =
        "Assets/ProjectAssets/UI/Art/UIPrefab/UILevel_1_1/UILevel_1_1_ReadNumber.prefab";

    explicit UILevel_1_1(engine::ui::Node& owner);

    // Start lengths by test age 3…15.
    static int OrdinalStartNum(int testAge);
    static int BackStartNum(int testAge);

    // The stage's items are chosen (after loading, and after a guide stage's opening dialogue).
    bool Started() const { return dataGroups != nullptr; }
    LevelStata NowLevel() const { return nowLevelIdx; }
    TopicType NowTopicType() const { return nowTopicType; }
    int NowTestAge() const { return nowTestAge; }
    int NowTempTestAge() const { return nowTempTestAge; }
    // The digits of the item on show.
    std::vector<int> CurrentTopic() const;
    const std::string& ExtractDigitsText() const { return extractDigits; }
    LevelSkeleton& Skeleton() { return skeleton_; }

    engine::ui::Node* Normal = nullptr;
    engine::ui::Text* TipText = nullptr;
    engine::ui::Node* Progress = nullptr;
    engine::ui::Slider* ProgressScrollbar = nullptr;
    engine::ui::Text* ProgressText = nullptr;
    engine::ui::Node* Playing = nullptr;
    engine::ui::Button* StartPlayButton = nullptr;
    engine::ui::Button* RecordingButton = nullptr;
    engine::ui::Button* JumpButton = nullptr;
    engine::ui::Button* RecordingStopButton = nullptr;
    engine::ui::Button* NextButton = nullptr;
    engine::ui::Button* ReRecordingButton = nullptr;
    engine::ui::Node* WaitNet = nullptr;
    engine::ui::Node* ReadNumbers = nullptr;
    engine::ui::Node* JumpPanel = nullptr;
    engine::ui::Button* JumpPanelJumpButton = nullptr;
    UILevel_1_1_PlayAudio* PlayCustomAudio = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnHide() override;
    void ClearUIComponents() override;

  private:
    bool IsRealStage() const;
    bool IsBackward() const;
    engine::Task<void> Start();
    void CheckSavedRecord();
    void InitLocalStorageData();
    void InitData();
    void InitStageSet(const std::vector<Level_1_1_Topics::DataGroup>& set, int startLength);
    void FinishInit();
    void RestoreData();
    void BindButtons();
    engine::Task<void> PlayTopic();
    void StartRecording();
    void StopRecording();
    void OnRecognised(const std::string& text);
    void ReRecording();
    void Jump();
    void NextTopic(bool recorded = false);
    void RecordQuestion(const std::string& answer, bool pass);
    void SetEnd();
    void OpenCountdownThen(LevelStata next);
    void SendLevelData();
    void SaveStorage();
    engine::Task<void> BuildCards();
    void ShowCardDigits(const std::string& digits);
    void Refresh();
    static int AllTopicNum(const std::vector<Level_1_1_Topics::DataGroup>& set);
    static const Level_1_1_Topics::DataGroup* GroupOfLength(
        const std::vector<Level_1_1_Topics::DataGroup>& set, int length);

    LevelSkeleton skeleton_;
    ILevel_1_1_Model* levelModel_ = nullptr;
    LevelStata nowLevelIdx = LevelStata::GuideOrdinalNumber;
    const std::vector<Level_1_1_Topics::DataGroup>* dataGroups = nullptr;
    int nowTopicGroupIdx = 0;
    int nowTopicIdx = 0;
    TopicType nowTopicType = TopicType::Wait;
    std::string extractDigits;
    bool topicIsPass = false;
    int nowGroupPassNum = 0;
    int nowErrorNum = 0;
    int allTopicNum = 0;
    int nowTopicNum = 0;
    int nowTestAge = minAge;
    int nowTempTestAge = minAge;
    int ordinalNumberPassGroupId = -1;
    int countBackwardsPassGroupId = -1;
    bool isEnd = false;
    std::string ordinalTip;
    std::string backTip;
    std::vector<engine::ui::Text*> readNumbers;
    std::vector<engine::ui::Node*> goldFrames;
    std::uint64_t cardsBuild_ = 0;
};

}  // namespace sprout
