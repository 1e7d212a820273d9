/*
 * Runs the matrices in order: StartLevel takes over the saved position, SetImg puts up one item,
 * SelectBtn records the tapped answer and NextLevel moves on or ends the task. The position
 * _nowIdx picks both the picture name and the entry in LogicalTopics, which InitLocalStorageData
 * builds in the same order. _isSetImg is the gate between these steps: SelectBtn closes it before
 * NextLevel is launched, and SetImg opens it once the item's pictures are done. Init must run
 * before StartLevel, since it binds the nodes and the model they use.
 */
#include "src/ui/levels/level_1_4/UILevel_1_4_Normal.h"

#include <spdlog/fmt/fmt.h>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Awaiters.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Node.h"
#include "engine/ui/RequiredChild.h"
#include "src/architecture/Platform.h"
#include "src/audio/AudioController.h"
#include "src/config/TopicsData.h"
#include "src/ui/levels/level_1_4/UILevel_1_4.h"
#include "src/ui/main/StoryPanels.h"
#include "src/ui/toolkit/ExtensionMethod.h"

namespace sprout {

namespace {

using engine::ui::RequiredChild;
constexpr int kFirstStory = 9001;
constexpr int kFirstGuide = 1011;
constexpr int kRightStory = 10001;
constexpr int kWrongStory = 10002;
// While an item's pictures load the slots are see-through, so a half-built item never shows.
constexpr float kLoadingAlpha = 0;
constexpr float kSlotPitch = 214;
constexpr float kRowY = 110;

constexpr std::string_view kWho = "UILevel_1_4_Normal";

}  // namespace

UILevel_1_4_Normal::UILevel_1_4_Normal(engine::ui::Node& owner) : Component(owner) {}

// One capital C, D or E anywhere in the name is enough for eight, so an item name must not contain
// these letters for another reason.
int UILevel_1_4_Normal::AnswerCount(std::string_view name) {
    const bool eight = name.find_first_of("CDE") != std::string_view::npos;
    return eight ? 8 : 6;
}

// Picture 0 is the matrix itself; 1 and up are its answers, numbered like selectIdx.
std::string UILevel_1_4_Normal::PictureAddress(std::string_view name, int k) {
    return fmt::format("{}{}_{}.asset", kPictureFolder, name, k);
}

void UILevel_1_4_Normal::Init(UILevel_1_4& uiLevel14, const LevelInfoConfig::Row&) {
    _uiLevel14 = &uiLevel14;
    _model = &uiLevel14.Model();
    engine::ui::Node& owner = Owner();
    QuestionImg = &RequiredChild<engine::ui::Image>(owner, "QuestionImg", kWho);
    SelectImgs = &RequiredChild(owner, "SelectImgs", kWho);
    Progress = &RequiredChild(owner, "Progress", kWho);
    ProgressScrollbar =
        &RequiredChild<engine::ui::Slider>(owner, "Progress/ProgressScrollbar", kWho);
    ProgressText = &RequiredChild<engine::ui::Text>(owner, "Progress/ProgressText", kWho);
    _selectImgs.clear();
    _slots.clear();
    // Each button captures its child index plus one, so the first slot reports answer 1. The
    // children's order must therefore match the numbering of the answer pictures.
    for (std::size_t i = 0; i < SelectImgs->ChildCount(); ++i) {
        engine::ui::Node& slot = SelectImgs->Child(i);
        ExtensionMethod::BindButton(RequiredChild<engine::ui::Button>(slot, "", kWho),
                                    [this, i] { SelectBtn(static_cast<int>(i) + 1); });
        _selectImgs.push_back(&RequiredChild<engine::ui::Image>(slot, "Img", kWho));
        _slots.push_back(&slot);
    }
}

void UILevel_1_4_Normal::StartLevel() {
    const auto& data = _model->LevelData();
    // A saved position of 0 means nothing has been completed, so the members keep their starting
    // values.
    if (data.NowIdx != 0) {
        _nowLevelIdx = data.NowLevelState;
        _nowIdx = data.NowIdx;
        _topicIsPass = data.TopicIsPass.value_or(std::map<int, bool>{});
    }
    Owner().SetActive(true);
    InitLevel();
    InitLocalStorageData();
}

// Builds the result's question list once, one entry per matrix, and leaves a resumed record's list
// alone so that its answers survive. SelectBtn writes into these entries by index and needs the
// list to exist before the first tap.
void UILevel_1_4_Normal::InitLocalStorageData() {
    auto& data = _model->LevelData();
    if (data.LogicalTopics)
        return;
    Topics topics;
    topics.scaleCode = "rpm";
    topics.questions.emplace();
    for (const auto& name : TopicsData::Level_1_4_Topics().QuestionImgs) {
        Questions question;
        question.title = question.titleEn = question.titleHant = name;
        question.options.emplace();
        topics.questions->push_back(std::move(question));
    }
    data.LogicalTopics = std::move(topics);
    _model->SaveStorage();
}

void UILevel_1_4_Normal::InitLevel() {
    RefreshProgress();
    SetImg().Forget(Owner().Life());
    if (_nowIdx == 0) {
        StoryPanels::OpenDialogue(Owner().Life(), kFirstStory, [this] {
            StoryPanels::OpenGuide(Owner().Life(), kFirstGuide, {});
        });
    }
}

// Loads one picture and puts it on the image. The address is taken by value because the coroutine
// suspends while loading, when a caller's temporary could be gone.
engine::Task<void> UILevel_1_4_Normal::ShowPicture(engine::ui::Image& image, std::string address) {
    std::shared_ptr<const engine::Sprite> sprite;
    try {
        sprite = co_await Platform::Current().Assets().Load<engine::Sprite>(address);
        // Noted only after a successful load, so ReleasePictures never releases an address that
        // failed.
        previousHandle.push_back(address);
    } catch (const std::exception& e) {
        // The item still counts: its slot shows its empty frame and can be answered.
        engine::log::Error("Level 4001: no picture {}: {}", address, e.what());
    }
    if (sprite)
        image.SetSprite(std::shared_ptr<const engine::Texture>(sprite, &sprite->texture),
                        sprite->name);
    else
        image.SetSprite(nullptr, "");
}

// Gives back each noted load once and empties the list, so a second call releases nothing. Without
// an installed platform there are no assets to ask, and it returns early.
void UILevel_1_4_Normal::ReleasePictures() {
    if (!Platform::IsInstalled())
        return;
    auto& assets = Platform::Current().Assets();
    for (const auto& address : previousHandle)
        assets.Release<engine::Sprite>(address);
    previousHandle.clear();
}

// Puts up the item at _nowIdx: the previous pictures are released, the images made transparent,
// the matrix loaded, then the answers one by one. Taps stay blocked until the last load has
// finished or failed.
engine::Task<void> UILevel_1_4_Normal::SetImg() {
    ReleasePictures();
    _isSetImg = true;
    QuestionImg->color.a = kLoadingAlpha;
    for (auto* image : _selectImgs)
        image->color.a = kLoadingAlpha;
    const auto& topics = TopicsData::Level_1_4_Topics();
    const std::string name = topics.QuestionImgs.at(static_cast<std::size_t>(_nowIdx));
    co_await ShowPicture(*QuestionImg, PictureAddress(name, 0));
    for (auto* slot : _slots)
        slot->SetActive(false);
    // Capped by the slots the template has, so the indexing below stays in range.
    const int count = std::min(AnswerCount(name), static_cast<int>(_slots.size()));
    // Two centred rows: three and three, or four and four.
    const int perRow = (count + 1) / 2;
    for (int k = 0; k < count; ++k) {
        // Columns are counted from the row's middle. With eight answers perRow is 4, so k = 0
        // gives −1.5 and x = −321, and k = 5 gives −0.5 and x = −107 in the lower row. With six,
        // the columns are −1, 0 and 1.
        const float column = static_cast<float>(k % perRow) - static_cast<float>(perRow - 1) / 2;
        _slots[static_cast<std::size_t>(k)]->Transform().anchoredPosition = {
            column * kSlotPitch, k < perRow ? kRowY : -kRowY};
    }
    for (int k = 1; k <= count; ++k) {
        _slots[static_cast<std::size_t>(k - 1)]->SetActive(true);
        co_await ShowPicture(*_selectImgs[static_cast<std::size_t>(k - 1)],
                             PictureAddress(name, k));
    }
    _isSetImg = false;
    QuestionImg->color.a = 1;
    for (auto* image : _selectImgs)
        image->color.a = 1;
}

// Counts slots by their own active flag, so a slot counts even while its picture is still
// transparent.
int UILevel_1_4_Normal::ShownAnswers() const {
    int shown = 0;
    for (const auto* slot : _slots)
        shown += slot->ActiveSelf() ? 1 : 0;
    return shown;
}

// Records the answer to the current item and starts the move to the next. The answer is saved here
// but the position only in NextLevel, so a level closed in between asks the same item again and
// overwrites the entry.
void UILevel_1_4_Normal::SelectBtn(int selectIdx) {
    if (_isSetImg || _nowIdx >= kItems || _uiLevel14->IsEnd())
        return;
    // Until the next item is up, no second answer (a second tap in the same frame included).
    _isSetImg = true;
    // The first item has no sound here, as NextLevel opens a feedback story for it.
    if (_nowIdx != 0 && AudioController::HasInstance())
        AudioController::Instance().PlayQuestionPassTip(1);
    const auto& topics = TopicsData::Level_1_4_Topics();
    const std::string& name = topics.QuestionImgs.at(static_cast<std::size_t>(_nowIdx));
    const bool right = selectIdx == topics.QuestionAnswer.at(name);
    _topicIsPass[_nowIdx] = right;
    auto& question =
        _model->LevelData().LogicalTopics->questions->at(static_cast<std::size_t>(_nowIdx));
    question.selected = selectIdx;
    question.answer = question.answerEn = question.answerHant = std::to_string(selectIdx);
    question.score = right ? 1 : 0;
    _model->SaveStorage();
    NextLevel().Forget(Owner().Life());
}

// Answers the current item correctly through the same path as a tap. The lookup runs before
// SelectBtn's checks, and at() throws for an index past the list, so call it only while an item is
// left.
void UILevel_1_4_Normal::SelectBtnRight() {
    const auto& topics = TopicsData::Level_1_4_Topics();
    SelectBtn(topics.QuestionAnswer.at(topics.QuestionImgs.at(static_cast<std::size_t>(_nowIdx))));
}

engine::Task<void> UILevel_1_4_Normal::NextLevel() {
    if (_nowIdx == 0) {
        // The flag is shared with the callback, so it stays valid even if the callback outlives
        // this coroutine.
        auto opened = std::make_shared<bool>(false);
        StoryPanels::OpenDialogue(Owner().Life(), _topicIsPass[0] ? kRightStory : kWrongStory, {},
                                  [opened] { *opened = true; });
        co_await engine::WaitUntil([opened] { return *opened; });
    }
    // The new position is saved before the next item loads, so a restart resumes there and not at
    // the answered one.
    ++_nowIdx;
    SaveStorage();
    if (_nowIdx < kItems) {
        SetImg().Forget(Owner().Life());
    } else {
        engine::log::Info("已经完成了能力测试");
        LevelEnd();
    }
    RefreshProgress();
}

void UILevel_1_4_Normal::SaveStorage() {
    auto& data = _model->LevelData();
    data.NowLevelState = _nowLevelIdx;
    data.NowIdx = _nowIdx;
    data.TopicIsPass = _topicIsPass;
    _model->SaveStorage();
}

// Totals the right answers and stores the total in the result before EndLevel, which passes that
// result on. The pictures are released here because no further SetImg will do it.
void UILevel_1_4_Normal::LevelEnd() {
    int passed = 0;
    for (const auto& [index, pass] : _topicIsPass)
        passed += pass ? 1 : 0;
    _model->LevelData().LogicalTopics->score = static_cast<float>(passed);
    _model->SaveStorage();
    Owner().SetActive(false);
    ReleasePictures();
    _uiLevel14->EndLevel(passed);
}

void UILevel_1_4_Normal::RefreshProgress() {
    Progress->SetActive(_nowLevelIdx == LevelStata::Normal);
    // The first item shows 1/24. After the last one _nowIdx is 24, and the cap keeps the display
    // at 24/24 instead of 25/24.
    const int shown = std::min(_nowIdx + 1, kItems);
    ProgressScrollbar->SetValueWithoutNotify(static_cast<float>(shown) / kItems);
    ProgressText->SetValue(fmt::format("{}/{}", shown, kItems));
}

}  // namespace sprout
