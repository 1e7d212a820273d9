// The social task: each question's scene with the child (in their own look) and the other child,
// its story told in the dialogue panel, then a card with the question (voiced) and four answers
// shuffled on screen; a tap scores by the answer's own rank (3, 2, 1, 0), not by its place. The
// level resumes at the first unanswered question; a second tap before the card has gone counts
// nothing.
// Main thread only.
#pragma once

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Task.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/ui/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/architecture/LevelStates.h"
#include "src/architecture/models/ILevel_1_6_Model.h"
#include "src/architecture/models/IUserModel.h"
#include "src/config/LevelInfoConfig.h"
#include "src/ui/story/LineVoice.h"

namespace sprout {

class UILevel_1_6;

class UILevel_1_6_Normal final : public engine::ui::Component {
  public:
    using LevelStata = LevelStates::UILevel_1_6_Normal_LevelStata;
    static constexpr std::string_view kComponentName = "UILevel_1_6_Normal";
    static constexpr float kHiddenY = -3000;
    static constexpr double kSlideSeconds = 0.5;

    explicit UILevel_1_6_Normal(engine::ui::Node& owner);

    engine::ui::Image* LevelBg = nullptr;
    engine::ui::Node* Bg = nullptr;
    engine::ui::Image* CharacterPaintingLeftImg = nullptr;
    engine::ui::Image* CharacterPaintingRightImg = nullptr;
    engine::ui::Text* QuestionText = nullptr;
    engine::ui::Node* Answers = nullptr;
    engine::ui::Text* DialogueNameLeft = nullptr;
    engine::ui::Text* DialogueNameRight = nullptr;
    engine::audio::AudioSource* Voice = nullptr;

    void Init(UILevel_1_6& panel, const LevelInfoConfig::Row& row);
    void StartLevel();
    int GetScore() const;
    void TouchBtn(int id);

    // The scene and figures every question shows, in table order (for the panel's preload).
    static std::vector<std::string> PictureAddresses(std::string_view avatarPrefix);
    int NowIdx() const { return _nowIdx; }
    // The card is in and waits for an answer.
    bool Asking() const { return asking_; }
    // The answer button with id `id` (its rank).
    engine::ui::Node* AnswerButton(int id) const;
    void SeedShuffle(unsigned seed) { random_.seed(seed); }

  private:
    void InitLevel();
    void SetQuestion();
    void ShowCard();
    // Step 0 the question, step k the k-th answer from the top; stops once answered.
    void ReadCard(int question, int step);
    void NextLevel();
    void InitLocalStorageData();
    void SaveStorage();
    void ShowFigure(engine::ui::Image& image, const std::string& address);
    void Shuffle();

    UILevel_1_6* _panel = nullptr;
    ILevel_1_6_Model* _level16Model = nullptr;
    IUserModel* _userModel = nullptr;
    LevelStata _nowLevelIdx = LevelStata::Normal;
    int _nowIdx = 0;
    std::map<int, int> _topicScore;
    std::vector<engine::ui::Text*> _answerTexts;
    std::vector<engine::ui::Node*> _buttons;  // by id
    std::vector<int> readingOrder_;           // the shown answers' ids, top down
    bool asking_ = false;
    std::mt19937 random_{std::random_device{}()};
    LineVoice voice_;
};

}  // namespace sprout
