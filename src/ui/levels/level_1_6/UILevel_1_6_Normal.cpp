/*
 * Asks the questions one after another: SetQuestion puts up the scene and its story, ShowCard
 * fills the answer card and slides it in, TouchBtn records the points and slides it out, and
 * NextLevel goes back to SetQuestion or ends the level. Callbacks of the stories and tweens chain
 * these steps. A button's child index is its answer id: it picks the text, the points and the
 * voice clip, whatever place the shuffle gives the button. asking_ lets one tap through per card.
 * Init must run before StartLevel, since it binds the nodes and models used here.
 */
#include "src/ui/levels/level_1_6/UILevel_1_6_Normal.h"

#include <spdlog/fmt/fmt.h>
#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Node.h"
#include "engine/ui/NodeTweens.h"
#include "engine/ui/RequiredChild.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/Platform.h"
#include "src/config/TopicLevel6Config.h"
#include "src/ui/common/Voice.h"
#include "src/ui/levels/level_1_6/UILevel_1_6.h"
#include "src/ui/main/StoryPanels.h"
#include "src/ui/toolkit/ExtensionMethod.h"
#include "src/ui/toolkit/SpriteSet.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

namespace {

using engine::ui::RequiredChild;
constexpr int kIntroStory = 12001;
constexpr int kFirstQuestionStory = 13001;
// Questions 0 to 6 have a story of their own, 13001 to 13007.
constexpr int kStoriesWritten = 7;
constexpr float kReadScale = 1.05f;
constexpr double kReadGrowSeconds = 0.15;
constexpr const char* kVoiceFolder = "Assets/ProjectAssets/Audios/AudioAb/Localization语音/音频/";

constexpr std::string_view kWho = "UILevel_1_6_Normal";

// Cuts the text at each '|' and keeps empty parts: "a||b" gives "a", "" and "b", and an empty text
// gives one empty part.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find('|', start);
        // For the last part end is npos, and substr stops at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The table lists the answers from best to worst, so the id alone decides: 0, 1, 2 and 3 give 3,
// 2, 1 and 0 points. Any other id gives 0.
int Points(int id) {
    return id == 0 ? 3 : id == 1 ? 2 : id == 2 ? 1 : 0;
}

// The prefix selects the child's avatar for the left figure; the right figure passes an empty one.
std::string Figure(const std::string& prefix, const std::string& name) {
    return std::string(Utils::kVerticalDrawingFolder) + prefix + name + ".png";
}

std::string Scene(const std::string& name) {
    return std::string(Utils::kDialogueBgFolder) + name + ".png";
}

// The term's text, or the table's with a log line when it has none.
std::string Localized(const std::string& term, const std::string& fallback, const char* what,
                      int index) {
    std::string text = Platform::Current().Localization().Translate(term);
    if (!text.empty())
        return text;
    engine::log::Warning("需要配置国际化 {} {}", what, index);
    return fallback;
}

}  // namespace

UILevel_1_6_Normal::UILevel_1_6_Normal(engine::ui::Node& owner) : Component(owner) {}

// Lists the pictures of every question for the preload. It builds addresses with the same helpers
// as SetQuestion, because a picture is later looked up by its exact address. A picture used by
// several questions is listed several times.
std::vector<std::string> UILevel_1_6_Normal::PictureAddresses(std::string_view avatarPrefix) {
    std::vector<std::string> addresses;
    for (const auto& row : TopicLevel6Config::Rows()) {
        addresses.push_back(Scene(row.BgPath));
        addresses.push_back(Figure(std::string(avatarPrefix), row.CharacterPaintingLeft));
        if (!row.CharacterPaintingRight.empty())
            addresses.push_back(Figure("", row.CharacterPaintingRight));
    }
    return addresses;
}

void UILevel_1_6_Normal::Init(UILevel_1_6& panel, const LevelInfoConfig::Row&) {
    _panel = &panel;
    _level16Model = &panel.Model();
    _userModel = &OrrinArchitecture::Get<IUserModel>();
    engine::ui::Node& owner = Owner();
    LevelBg = &RequiredChild<engine::ui::Image>(owner, "LevelBg", kWho);
    Bg = &RequiredChild(owner, "Bg", kWho);
    CharacterPaintingLeftImg =
        &RequiredChild<engine::ui::Image>(owner, "CharacterPaintingLeftImg", kWho);
    CharacterPaintingRightImg =
        &RequiredChild<engine::ui::Image>(owner, "CharacterPaintingRightImg", kWho);
    QuestionText = &RequiredChild<engine::ui::Text>(owner, "Bg/QuestionText", kWho);
    Answers = &RequiredChild(owner, "Bg/Answers", kWho);
    DialogueNameLeft = &RequiredChild<engine::ui::Text>(owner, "DialogueNameLeft", kWho);
    DialogueNameRight = &RequiredChild<engine::ui::Text>(owner, "DialogueNameRight", kWho);
    Voice = &RequiredChild<engine::audio::AudioSource>(owner, "Voice", kWho);
    // Cleared first, so a repeated Init does not leave old pointers in front and shift the ids.
    _answerTexts.clear();
    _buttons.clear();
    for (std::size_t i = 0; i < Answers->ChildCount(); ++i) {
        engine::ui::Node& button = Answers->Child(i);
        // The index is captured by value and is the answer's id. The order of the children must
        // match the order of the answers in the table.
        ExtensionMethod::BindButton(RequiredChild<engine::ui::Button>(button, "", kWho),
                                    [this, i] { TouchBtn(static_cast<int>(i)); });
        _answerTexts.push_back(&RequiredChild<engine::ui::Text>(button, "Text", kWho));
        _buttons.push_back(&button);
    }
}

engine::ui::Node* UILevel_1_6_Normal::AnswerButton(int id) const {
    return id >= 0 && id < static_cast<int>(_buttons.size()) ? _buttons[static_cast<size_t>(id)]
                                                             : nullptr;
}

void UILevel_1_6_Normal::StartLevel() {
    const auto& data = _level16Model->LevelData();
    // A saved position of 0 means no question has been completed, so the members keep their
    // starting values.
    if (data.NowIdx != 0) {
        _nowLevelIdx = data.NowLevelState;
        _nowIdx = data.NowIdx;
        _topicScore = data.TopicScore.value_or(std::map<int, int>{});
    }
    // The card starts hidden and below its place, where the first slide-in picks it up.
    Bg->SetActive(false);
    Bg->Transform().anchoredPosition.y = kHiddenY;
    Owner().SetActive(true);
    InitLevel();
    InitLocalStorageData();
}

// Builds the result's question list once and leaves a resumed record's list alone, so that its
// answers survive. Entries follow the table's row order and TouchBtn reaches them by _nowIdx,
// while SetQuestion finds the row by id, so the ids must run 0, 1, 2 and on in row order.
void UILevel_1_6_Normal::InitLocalStorageData() {
    auto& data = _level16Model->LevelData();
    if (data.SocializeTopics)
        return;
    Topics topics;
    topics.scaleCode = "social";
    topics.questions.emplace();
    for (const auto& row : TopicLevel6Config::Rows()) {
        Questions question;
        question.title = question.titleEn = question.titleHant = row.TopicStr;
        question.options.emplace();
        int rank = 0;
        for (const auto& answer : Split(row.AnswerStr)) {
            Options option;
            option.text = option.textEn = option.textHant = answer;
            // The rank in the text is the answer's id, so these scores agree with those TouchBtn
            // gives.
            option.score = Points(rank++);
            question.options->push_back(std::move(option));
        }
        topics.questions->push_back(std::move(question));
    }
    data.SocializeTopics = std::move(topics);
    _level16Model->SaveStorage();
}

// The introduction plays only before question 0; a resumed level goes straight to its question.
void UILevel_1_6_Normal::InitLevel() {
    if (_nowLevelIdx != LevelStata::Normal)
        return;
    if (_nowIdx == 0)
        StoryPanels::OpenDialogue(Owner().Life(), kIntroStory, [this] { SetQuestion(); });
    else
        SetQuestion();
}

// Hides the image when its picture is missing, so the figure of the previous question does not
// stay on screen.
void UILevel_1_6_Normal::ShowFigure(engine::ui::Image& image, const std::string& address) {
    const bool shown = SpriteSet::Show(image, _panel->Skeleton().Picture(address));
    if (!shown)
        engine::log::Warning("Level 6001: no picture {}", address);
    image.Owner().SetActive(shown);
}

// Sets the scene for the question at _nowIdx and opens its story; the card waits for the story's
// callback. Figures are optional per row, and a side without one is hidden.
void UILevel_1_6_Normal::SetQuestion() {
    const auto& row = TopicLevel6Config::FindByID(_nowIdx);
    ShowFigure(*LevelBg, Scene(row.BgPath));
    // ShowFigure may have switched the background off for lack of a picture; it is kept active
    // regardless.
    LevelBg->Owner().SetActive(true);
    if (row.CharacterPaintingRight.empty())
        CharacterPaintingRightImg->Owner().SetActive(false);
    else
        ShowFigure(*CharacterPaintingRightImg, Figure("", row.CharacterPaintingRight));
    if (row.CharacterPaintingLeft.empty())
        CharacterPaintingLeftImg->Owner().SetActive(false);
    else
        ShowFigure(*CharacterPaintingLeftImg,
                   Figure(_userModel->GetCharacterPaintingImgPrefix(), row.CharacterPaintingLeft));
    // Question 6 gets story 13007; from question 7 on the number passed is 0.
    const int story = _nowIdx < kStoriesWritten ? kFirstQuestionStory + _nowIdx : 0;
    StoryPanels::OpenDialogue(Owner().Life(), story, [this] { ShowCard(); });
}

// Fills the card with the translated question and answers, shuffles the places, works out the
// reading order and slides the card in. A translated answer text must keep the table's order and
// its '|' marks, since the position in it is the id that is scored.
void UILevel_1_6_Normal::ShowCard() {
    const auto& row = TopicLevel6Config::FindByID(_nowIdx);
    QuestionText->SetValue(
        Localized(fmt::format("Level6/TopicStr/{}", _nowIdx), row.TopicStr, "TopicStr", _nowIdx));
    const auto answers = Split(Localized(fmt::format("Level6/AnswerStr/{}", _nowIdx), row.AnswerStr,
                                         "AnswerStr", _nowIdx));
    for (std::size_t i = 0; i < _answerTexts.size(); ++i) {
        // A question with fewer answers than buttons hides the rest.
        const bool has = i < answers.size();
        _answerTexts[i]->SetValue(has ? answers[i] : "");
        _buttons[i]->SetActive(has);
    }
    // Must come before the sort below, which reads the places the shuffle assigns.
    Shuffle();
    // The order the card is read in: the shown answers from the top down, by their ids.
    readingOrder_.clear();
    for (int id = 0; id < static_cast<int>(_buttons.size()); ++id)
        if (_buttons[static_cast<std::size_t>(id)]->ActiveSelf())
            readingOrder_.push_back(id);
    // A larger y is higher on the card, so it comes first.
    std::sort(readingOrder_.begin(), readingOrder_.end(), [this](int a, int b) {
        return _buttons[static_cast<std::size_t>(a)]->Transform().anchoredPosition.y >
               _buttons[static_cast<std::size_t>(b)]->Transform().anchoredPosition.y;
    });
    Bg->SetActive(true);
    // Taps count only after the slide has ended; until then TouchBtn returns at once.
    engine::ui::TweenAnchoredY(
        *Bg, 0, kSlideSeconds,
        {.ease = engine::Ease::InOutQuad, .onComplete = [this] { asking_ = true; }});
    // The reading starts with the slide and does not wait for it.
    ReadCard(_nowIdx, 0);
}

// Reads one clip and calls itself for the next. Step 0 is the question and step n the answer at
// readingOrder_[n − 1]; with four answers, steps 0 to 4 are read and step 5 ends it. The question
// number travels along, so a late callback from an earlier question stops here.
void UILevel_1_6_Normal::ReadCard(int question, int step) {
    if (question != _nowIdx || !Bg->ActiveSelf() || step > static_cast<int>(readingOrder_.size()))
        return;  // answered, or read to the end
    // Most children who play cannot read yet: the question is said, then each answer from the
    // top down, its button grown a little while it is heard.
    std::string address;
    engine::ui::Node* button = nullptr;
    if (step == 0) {
        address = fmt::format("{}Level6_Topic_{}_{}.mp3", kVoiceFolder, question,
                              VoiceLanguageCode(GameConfig::GameLanguage));
    } else {
        // The clip is named by the answer's id, not its place, so the voice matches the text after
        // a shuffle.
        const int id = readingOrder_[static_cast<std::size_t>(step - 1)];
        button = _buttons[static_cast<std::size_t>(id)];
        address = fmt::format("{}Level6_Answer_{}_{}_{}.mp3", kVoiceFolder, question, id,
                              VoiceLanguageCode(GameConfig::GameLanguage));
    }
    // The callback grows the button when its clip starts. When playing turns false, it shrinks the
    // button and goes on to the next step.
    voice_.Play(Owner().Life(), *Voice, address, [this, question, step, button](bool playing) {
        if (button)
            engine::ui::TweenUniformScale(*button, playing ? kReadScale : 1, kReadGrowSeconds);
        if (!playing)
            ReadCard(question, step + 1);
    });
}

// Swaps every button's place with that of a random one, possibly itself. Hidden buttons take part
// too, so the shown answers may land in any of the card's places.
void UILevel_1_6_Normal::Shuffle() {
    // Positions are the buttons' places in the card; each button keeps its id.
    const auto count = static_cast<int>(_buttons.size());
    for (int i = 0; i < count; ++i) {
        const int r = std::uniform_int_distribution<int>(0, count - 1)(random_);
        std::swap(_buttons[static_cast<size_t>(i)]->Transform().anchoredPosition,
                  _buttons[static_cast<size_t>(r)]->Transform().anchoredPosition);
    }
}

int UILevel_1_6_Normal::GetScore() const {
    int sum = 0;
    for (const auto& [index, points] : _topicScore)
        sum += points;
    return sum;
}

// Takes the first tap on a card that has fully slid in, stops the reading, records the answer and
// sends the card away.
void UILevel_1_6_Normal::TouchBtn(int id) {
    if (!asking_)
        return;  // the card is still moving, or this question has its answer
    asking_ = false;
    voice_.Stop(*Voice);
    // The reading may have been cut off while a button was grown, so all go back to normal size.
    for (auto* button : _buttons)
        button->Transform().localScale = {1, 1};
    // The points count from id 0 but the record numbers answers from 1: a tap on id 1 gives 2
    // points and is stored as selected 2, answer "2".
    const int points = Points(id);
    _topicScore[_nowIdx] = points;
    engine::log::Info("点击答案 {} 得分 {}", id, points);
    auto& question =
        _level16Model->LevelData().SocializeTopics->questions->at(static_cast<size_t>(_nowIdx));
    question.selected = id + 1;
    question.answer = question.answerEn = question.answerHant = std::to_string(id + 1);
    question.score = points;
    // The position is saved only in NextLevel, so a level closed during the slide asks this
    // question again and overwrites the entry.
    _level16Model->SaveStorage();
    engine::ui::TweenAnchoredY(*Bg, kHiddenY, kSlideSeconds,
                               {.ease = engine::Ease::InOutQuad, .onComplete = [this] {
                                    // The next question is set after the card has gone, so its
                                    // texts do not change in view.
                                    Bg->SetActive(false);
                                    NextLevel();
                                }});
}

void UILevel_1_6_Normal::SaveStorage() {
    auto& data = _level16Model->LevelData();
    data.NowLevelState = _nowLevelIdx;
    data.NowIdx = _nowIdx;
    data.TopicScore = _topicScore;
    _level16Model->SaveStorage();
}

// Saves the new position before showing the next question, so a restart resumes there.
void UILevel_1_6_Normal::NextLevel() {
    if (_nowLevelIdx != LevelStata::Normal)
        return;
    ++_nowIdx;
    SaveStorage();
    if (_nowIdx < static_cast<int>(TopicLevel6Config::Rows().size())) {
        SetQuestion();
        return;
    }
    engine::log::Info("已经完成了能力测试");
    // The total must be in the result before EndLevel, which passes SocializeTopics on.
    _level16Model->LevelData().SocializeTopics->score = static_cast<float>(GetScore());
    _level16Model->SaveStorage();
    Owner().SetActive(false);
    voice_.Release();
    _panel->EndLevel(GetScore());
}

}  // namespace sprout
