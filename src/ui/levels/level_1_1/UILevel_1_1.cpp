/*
 * Plays digit sequences, records the child's repetition and compares the two, through two rounds:
 * forward and backward, each with a guided stage before the real one. nowTopicType is the state
 * machine for one item: Wait, Playing, Recording, StopRecording, IdentifyAudio, Next, then Wait
 * again or End. The tap handlers check it first, and Refresh derives the visible controls from it.
 * NextTopic records answers and chooses the next item, group or test age; SetEnd chooses the next
 * stage. Progress is copied to the level model between items, so a restart resumes at the start of
 * an item.
 */
#include "src/ui/levels/level_1_1/UILevel_1_1.h"

#include <spdlog/fmt/fmt.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Node.h"
#include "engine/ui/PanelManager.h"
#include "src/architecture/HostMessages.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/Platform.h"
#include "src/architecture/RecordJson.h"
#include "src/architecture/messages/GetTranscribeAudio.h"
#include "src/architecture/messages/GuideSetClicked.h"
#include "src/architecture/messages/GuideSetWait.h"
#include "src/architecture/models/IUserModel.h"
#include "src/audio/AudioController.h"
#include "src/config/TopicsData.h"
#include "src/services/SpeechRecognitionController.h"
#include "src/ui/levels/level_1_1/UILevel_1_1_PlayAudio.h"
#include "src/ui/main/StoryPanels.h"
#include "src/ui/popups/UILevel_CountDownPanel.h"
#include "src/ui/toolkit/ExtensionMethod.h"

namespace sprout {

namespace {

// By test age 3 … 15.
constexpr std::array<int, 13> kOrdinalStartNum = {3, 4, 5, 6, 7, 7, 7, 8, 8, 9, 9, 9, 10};
// Distance between card centres at full size; BuildCards shrinks it together with the card.
constexpr float kCardPitch = 165;
constexpr std::array<int, 13> kBackStartNum = {2, 3, 4, 4, 5, 5, 5, 6, 6, 6, 7, 8, 8};

// One character per digit, for comparison with the recognised text: {3, 8, 5} becomes "385".
std::string Joined(const std::vector<int>& digits) {
    std::string text;
    for (const int d : digits)
        text += std::to_string(d);
    return text;
}

// A group that was never set is written as an empty array, so the log line keeps its shape.
nlohmann::ordered_json GroupJson(const std::optional<std::vector<Level_1_1_Topics::Data>>& group) {
    auto items = nlohmann::ordered_json::array();
    for (const auto& item : group.value_or(std::vector<Level_1_1_Topics::Data>{}))
        items.push_back({{"Topic", item.Topic}});
    return items;
}

}  // namespace

// The skeleton gets a reference to this panel while it is still being built and merely stores it;
// nodes are first looked up in OnInit.
UILevel_1_1::UILevel_1_1(engine::ui::Node& owner)
    : RecordPanel(owner), skeleton_(*this, LevelId, BackMainState::ShowDialogLevel1_1) {}

// Clamping keeps the index inside the table. Age 5 reads index 2 and starts at 5 digits; age 15
// reads index 12 and starts at 10. An age outside the range takes the nearest end.
int UILevel_1_1::OrdinalStartNum(int testAge) {
    return kOrdinalStartNum[static_cast<std::size_t>(std::clamp(testAge, minAge, maxAge) - minAge)];
}

// Same lookup for the backward round, with shorter sequences: age 5 gives 4 digits, age 15 gives
// 8.
int UILevel_1_1::BackStartNum(int testAge) {
    return kBackStartNum[static_cast<std::size_t>(std::clamp(testAge, minAge, maxAge) - minAge)];
}

// Real stages record answers and move the test age; guide stages do neither and publish guide
// messages instead.
bool UILevel_1_1::IsRealStage() const {
    return nowLevelIdx == LevelStata::OrdinalNumber || nowLevelIdx == LevelStata::CountBackwards;
}

bool UILevel_1_1::IsBackward() const {
    return nowLevelIdx == LevelStata::GuideCountBackwards ||
           nowLevelIdx == LevelStata::CountBackwards;
}

// Returns a copy, or an empty list when the indices point nowhere. That happens in normal play:
// dataGroups is not set until the opening dialogue's callback has run, and after the last guide
// group the group index stands one past the end until the next stage begins.
std::vector<int> UILevel_1_1::CurrentTopic() const {
    if (!dataGroups || nowTopicGroupIdx < 0 ||
        nowTopicGroupIdx >= static_cast<int>(dataGroups->size()))
        return {};
    const auto& items = (*dataGroups)[static_cast<std::size_t>(nowTopicGroupIdx)].Datas;
    if (nowTopicIdx < 0 || nowTopicIdx >= static_cast<int>(items.size()))
        return {};
    return items[static_cast<std::size_t>(nowTopicIdx)].Topic;
}

void UILevel_1_1::OnInit(engine::ui::PanelData*) {
    // Also binds the home button, which therefore works while the pictures are still loading; the
    // level's own buttons follow at the end of Start.
    skeleton_.Bind();
    Normal = &BindChild<engine::ui::Node>("Normal");
    TipText = &BindChild<engine::ui::Text>("Normal/TipText");
    Progress = &BindChild<engine::ui::Node>("Normal/Progress");
    ProgressScrollbar = &BindChild<engine::ui::Slider>("Normal/Progress/ProgressScrollbar");
    ProgressText = &BindChild<engine::ui::Text>("Normal/Progress/ProgressText");
    Playing = &BindChild<engine::ui::Node>("Normal/Playing");
    StartPlayButton = &BindChild<engine::ui::Button>("Normal/StartPlayButton");
    RecordingButton = &BindChild<engine::ui::Button>("Normal/RecordingButton");
    JumpButton = &BindChild<engine::ui::Button>("Normal/JumpButton");
    RecordingStopButton = &BindChild<engine::ui::Button>("Normal/RecordingStopButton");
    NextButton = &BindChild<engine::ui::Button>("Normal/NextButton");
    ReRecordingButton = &BindChild<engine::ui::Button>("Normal/ReRecordingButton");
    WaitNet = &BindChild<engine::ui::Node>("Normal/WaitNet");
    ReadNumbers = &BindChild<engine::ui::Node>("Normal/ReadNumbers");
    JumpPanel = &BindChild<engine::ui::Node>("JumpPanel");
    JumpPanelJumpButton = &BindChild<engine::ui::Button>("JumpPanel/JumpPanelJumpButton");
    PlayCustomAudio = &BindChild<UILevel_1_1_PlayAudio>("PlayCustomAudio");
    levelModel_ = &OrrinArchitecture::Get<ILevel_1_1_Model>();
    Start().Forget(Owner().Life());
}

// Checks the saved position against the topic tables before any of it is used as an index. The
// tests form a chain in which each relies on the ones before it, and the first fault found is the
// one logged.
void UILevel_1_1::CheckSavedRecord() {
    auto& data = levelModel_->LevelData();
    const auto& topics = TopicsData::Level_1_1_Topics();
    std::string fault;
    const int stage = static_cast<int>(data.NowLevelIdx);
    // The stage is tested first because it selects the table for the remaining checks; a number
    // outside 0 to 3 would otherwise fall through to the last table.
    if (stage < 0 || stage > 3) {
        fault = fmt::format("stage {}", stage);
    } else {
        const auto& set =
            data.NowLevelIdx == LevelStata::GuideOrdinalNumber    ? topics.GuideOrdinalNumberDatas
            : data.NowLevelIdx == LevelStata::OrdinalNumber       ? topics.OrdinalNumberDatas
            : data.NowLevelIdx == LevelStata::GuideCountBackwards ? topics.GuideBackwardsDatas
                                                                  : topics.CountBackwardsDatas;
        // The group is checked before the item, whose test indexes the table with the group. A
        // saved test age of 0 is accepted further down as "not set"; RestoreData then keeps the
        // age worked out in Start.
        if (data.NowTopicGroupIdx < 0 || data.NowTopicGroupIdx >= static_cast<int>(set.size()))
            fault = fmt::format("group {} of {}", data.NowTopicGroupIdx, set.size());
        else if (data.NowTopicIdx < 0 ||
                 data.NowTopicIdx >=
                     static_cast<int>(
                         set[static_cast<std::size_t>(data.NowTopicGroupIdx)].Datas.size()))
            fault = fmt::format("item {}", data.NowTopicIdx);
        else if (data.NowTopicNum < 0 || data.NowGroupPassNum < 0 || data.NowGroupPassNum > 2)
            fault = "counters out of range";
        else if (data.NowTempTestAge != 0 &&
                 (data.NowTempTestAge < minAge || data.NowTempTestAge > maxAge))
            fault = fmt::format("test age {}", data.NowTempTestAge);
        else if (data.OrdinalNumberTopics && data.OrdinalNumberTopics->score < 0)
            fault = "a negative score";
        else if (data.IsEnd && !data.OrdinalNumberTopics)
            fault = "an end without its result";
    }
    if (!skeleton_.StartsAfresh(fault))
        return;
    // The whole record is replaced, not just the faulty field, and saved at once so that the next
    // start does not meet the same fault.
    data = Level_1_1_Data{};
    levelModel_->SaveStorage();
}

engine::Task<void> UILevel_1_1::Start() {
    // Must run before the record is read below, because RestoreData takes its values without
    // checking them again.
    CheckSavedRecord();
    co_await skeleton_.Preload({});
    auto& localization = Platform::Current().Localization();
    ordinalTip = localization.Translate("关卡提示文本/1001/正数");
    backTip = localization.Translate("关卡提示文本/1001/倒数");
    const int age = OrrinArchitecture::Get<IUserModel>().UserModelStorageData().Age;
    // Keeps the age inside the tables: 2 or less becomes the minimum, 17 becomes the maximum.
    // nowTestAge then stays fixed as the centre of the search, while nowTempTestAge moves around
    // it.
    nowTestAge = age > maxAge ? maxAge : age <= 2 ? minAge : age;
    HostMessages::SendLogToFlutter(fmt::format("Level1 听知觉 实际年龄:{}", nowTestAge));
    nowTempTestAge = nowTestAge;
    // Needed before either branch: RecordQuestion and SendLevelData use the result record without
    // testing that it exists.
    InitLocalStorageData();
    const auto& data = levelModel_->LevelData();
    // A record still at the first item of the first guide stage holds no progress worth resuming,
    // so the level opens from the beginning.
    if (data.NowLevelIdx != LevelStata::GuideOrdinalNumber || data.NowTopicNum != 0)
        RestoreData();
    else
        InitData();
    BindButtons();
    skeleton_.BindBackToApp([this] { levelModel_->ClearStorage(); });
}

void UILevel_1_1::InitLocalStorageData() {
    auto& data = levelModel_->LevelData();
    // A resumed level keeps the answers it has already collected.
    if (data.OrdinalNumberTopics)
        return;
    Topics topics;
    topics.scaleCode = "hearing";
    // An empty list instead of none, so that RecordQuestion can append to it directly.
    topics.questions.emplace();
    data.OrdinalNumberTopics = std::move(topics);
    levelModel_->SaveStorage();
}

int UILevel_1_1::AllTopicNum(const std::vector<Level_1_1_Topics::DataGroup>& set) {
    int all = 0;
    for (const auto& group : set)
        all += static_cast<int>(group.Datas.size());
    return all;
}

// Judges a group by its first item, on the understanding that the items of a group share one
// length. Empty groups are passed over, and the first match wins. The pointer leads into `set`,
// which InitStageSet uses to work out the index.
const Level_1_1_Topics::DataGroup* UILevel_1_1::GroupOfLength(
    const std::vector<Level_1_1_Topics::DataGroup>& set, int length) {
    for (const auto& group : set)
        if (!group.Datas.empty() && static_cast<int>(group.Datas.front().Topic.size()) == length)
            return &group;
    return nullptr;
}

void UILevel_1_1::InitStageSet(const std::vector<Level_1_1_Topics::DataGroup>& set,
                               int startLength) {
    // Points into the topic table without copying it, so the table has to outlive the stage.
    dataGroups = &set;
    nowTopicGroupIdx = 0;
    if (startLength > 0) {
        const auto* group = GroupOfLength(set, startLength);
        // Pointer difference gives the group's index: a match at the third group gives 2. If no
        // group has the wanted length, the stage starts at group 0.
        nowTopicGroupIdx = group ? static_cast<int>(group - set.data()) : 0;
    }
}

// Starts the stage in nowLevelIdx from its beginning. A real stage is set up at once from the
// current test age; a guide stage first tells its story and is set up in a dialogue callback.
// NextTopic also calls this to restart a real stage at a new test age.
void UILevel_1_1::InitData() {
    const auto& topics = TopicsData::Level_1_1_Topics();
    switch (nowLevelIdx) {
        case LevelStata::GuideOrdinalNumber:
            skeleton_.SetBg(0);
            StoryPanels::OpenDialogue(
                Owner().Life(), 1001, [this] { StoryPanels::OpenGuide(Owner().Life(), 1001, {}); },
                [this, &topics] {
                    // Length 0 asks for no search: a guide stage begins with its first group at
                    // any age.
                    InitStageSet(topics.GuideOrdinalNumberDatas, 0);
                    FinishInit();
                });
            // Returns instead of breaking, because FinishInit reads dataGroups, which for this
            // stage is set in the callback.
            return;
        case LevelStata::OrdinalNumber:
            HostMessages::SendLogToFlutter(
                fmt::format("Level1 听知觉 正数InitData _nowTempTestAge:{}", nowTempTestAge));
            InitStageSet(topics.OrdinalNumberDatas, OrdinalStartNum(nowTempTestAge));
            break;
        case LevelStata::GuideCountBackwards:
            skeleton_.SetBg(1);
            StoryPanels::OpenDialogue(
                Owner().Life(), 2001, [this] { StoryPanels::OpenGuide(Owner().Life(), 1003, {}); },
                [this, &topics] {
                    InitStageSet(topics.GuideBackwardsDatas, 0);
                    FinishInit();
                });
            return;
        case LevelStata::CountBackwards:
            HostMessages::SendLogToFlutter(
                fmt::format("Level1 听知觉 倒数InitData _nowTempTestAge:{}", nowTempTestAge));
            InitStageSet(topics.CountBackwardsDatas, BackStartNum(nowTempTestAge));
            break;
    }
    FinishInit();
}

// Common end of stage set-up, to be called once dataGroups and the group index are set. It leaves
// the group index alone, since that holds the starting length, and resets the counters that belong
// to the stage.
void UILevel_1_1::FinishInit() {
    TipText->SetValue(IsBackward() ? backTip : ordinalTip);
    allTopicNum = AllTopicNum(*dataGroups);
    nowTopicNum = nowTopicIdx = nowErrorNum = nowGroupPassNum = 0;
    nowTopicType = TopicType::Wait;
    // Saved before the first item is shown, so a restart returns to this stage and not to the
    // previous one.
    SaveStorage();
    BuildCards().Forget(Owner().Life());
    Refresh();
}

// Counterpart of InitData for a saved position. It replays the story for a guide stage but never
// calls FinishInit, which would set the restored counters back to zero.
void UILevel_1_1::RestoreData() {
    const auto& data = levelModel_->LevelData();
    engine::log::Info("Level 1001 resumes: {}", RecordJson::Write(data).dump());
    nowLevelIdx = data.NowLevelIdx;
    nowTopicGroupIdx = data.NowTopicGroupIdx;
    nowTopicIdx = data.NowTopicIdx;
    nowErrorNum = data.NowErrorNum;
    nowGroupPassNum = data.NowGroupPassNum;
    nowTopicNum = data.NowTopicNum;
    ordinalNumberPassGroupId = data.OrdinalNumberPassGroupId;
    countBackwardsPassGroupId = data.CountBackwardsPassGroupId;
    isEnd = data.IsEnd;
    // 0 means that no age was saved; the value set in Start then stands.
    if (data.NowTempTestAge != 0)
        nowTempTestAge = data.NowTempTestAge;
    const auto& topics = TopicsData::Level_1_1_Topics();
    switch (nowLevelIdx) {
        case LevelStata::GuideOrdinalNumber:
            StoryPanels::OpenDialogue(Owner().Life(), 1001,
                                      [this] { StoryPanels::OpenGuide(Owner().Life(), 1001, {}); });
            // Set outside the dialogue callbacks, unlike in InitData, because the card building
            // below needs the table now.
            dataGroups = &topics.GuideOrdinalNumberDatas;
            break;
        case LevelStata::OrdinalNumber:
            skeleton_.SetBg(0);
            dataGroups = &topics.OrdinalNumberDatas;
            break;
        case LevelStata::GuideCountBackwards:
            StoryPanels::OpenDialogue(Owner().Life(), 2001,
                                      [this] { StoryPanels::OpenGuide(Owner().Life(), 1003, {}); });
            dataGroups = &topics.GuideBackwardsDatas;
            break;
        case LevelStata::CountBackwards:
            skeleton_.SetBg(1);
            dataGroups = &topics.CountBackwardsDatas;
            break;
    }
    TipText->SetValue(IsBackward() ? backTip : ordinalTip);
    allTopicNum = AllTopicNum(*dataGroups);
    nowTopicType = isEnd ? TopicType::End : TopicType::Wait;
    // After the switch, so that the end picture replaces the stage background chosen there. A
    // finished level shows its saved score again without sending the result a second time.
    if (isEnd)
        skeleton_.SetEndBg();
    BuildCards().Forget(Owner().Life());
    Refresh();
}

void UILevel_1_1::BindButtons() {
    auto& life = Owner().Life();
    ExtensionMethod::BindButton(*StartPlayButton, [this, &life] { PlayTopic().Forget(life); });
    ExtensionMethod::BindButton(*RecordingButton, [this] { StartRecording(); });
    ExtensionMethod::BindButton(*RecordingStopButton, [this] { StopRecording(); });
    ExtensionMethod::BindButton(*ReRecordingButton, [this] { ReRecording(); });
    ExtensionMethod::BindButton(*NextButton, [this] {
        // NextTopic does not check the state itself, so this test is what stops a tap outside Next
        // from recording an answer.
        if (nowTopicType != TopicType::Next)
            return;
        // Played whether the answer was right or wrong: it depends on the stage, not on
        // topicIsPass.
        if (IsRealStage() && AudioController::HasInstance())
            AudioController::Instance().PlayQuestionPassTip(1);
        NextTopic();
    });
    ExtensionMethod::BindButton(*JumpButton, [this] {
        // Opens the question only; the item is given up when the button inside the dialog calls
        // Jump.
        if (nowTopicType == TopicType::Recording)
            JumpPanel->SetActive(true);
    });
    // A tap beside the dialog keeps the item: the skip is for the adult, and only on purpose.
    if (auto* shade = JumpPanel->GetComponent<engine::ui::Button>())
        ExtensionMethod::BindButton(*shade, [this] { JumpPanel->SetActive(false); });
    ExtensionMethod::BindButton(*JumpPanelJumpButton, [this] {
        Jump();
        JumpPanel->SetActive(false);
    });
}

engine::Task<void> UILevel_1_1::PlayTopic() {
    if (nowTopicType != TopicType::Wait)
        co_return;
    // Changed before the await, so a second tap during playback fails the test above and cannot
    // start the audio twice.
    nowTopicType = TopicType::Playing;
    Refresh();
    if (!IsRealStage())
        engine::MessageBroker::Default().Publish(GuideSetClicked{"0"});
    co_await PlayCustomAudio->PlayAudio(CurrentTopic());
    // Checked again after the await: the state may have moved on during playback, and must not be
    // set back to Recording.
    if (nowTopicType != TopicType::Playing)
        co_return;
    nowTopicType = TopicType::Recording;
    Refresh();
    if (!IsRealStage())
        engine::MessageBroker::Default().Publish(GuideSetWait{"1"});
}

void UILevel_1_1::StartRecording() {
    if (nowTopicType != TopicType::Recording)
        return;
    SpeechRecognitionController::Instance().StartTranscribe();
    // The name says what the next tap does: in this state recording is running and the stop button
    // is shown.
    nowTopicType = TopicType::StopRecording;
    Refresh();
}

void UILevel_1_1::StopRecording() {
    if (nowTopicType != TopicType::StopRecording)
        return;
    // Subscribed before the stop: the text may come inside it.
    engine::MessageBroker::Default().SubscribeOnce<GetTranscribeAudio>(
        Owner().Life(), [this](const GetTranscribeAudio& message) { OnRecognised(message.Text); });
    // Must be set before StopTranscribe: OnRecognised drops text that arrives in any other state,
    // so text delivered inside the stop call would be lost.
    nowTopicType = TopicType::IdentifyAudio;
    Refresh();
    if (!IsRealStage())
        engine::MessageBroker::Default().Publish(GuideSetClicked{"1"});
    SpeechRecognitionController::Instance().StopTranscribe();
}

void UILevel_1_1::OnRecognised(const std::string& text) {
    if (nowTopicType != TopicType::IdentifyAudio)
        return;
    const std::vector<int> topic = CurrentTopic();
    const std::string target = Joined(topic);
    // The topic's length is passed along as the number of digits expected.
    extractDigits =
        SpeechRecognitionController::ExtractDigits(text, static_cast<int>(topic.size()));
    // The cards show the digits in the order they were spoken, in the backward round too.
    ShowCardDigits(extractDigits);
    std::string heard = extractDigits;
    // The spoken order is turned round for comparison with the topic. For topic 3 8 5 the right
    // backward answer is "583", which reversed equals the target "385". extractDigits keeps the
    // spoken order for the record.
    if (IsBackward())
        std::reverse(heard.begin(), heard.end());
    topicIsPass = target == heard;
    engine::log::Info("Level 1001: heard \"{}\", digits {}, {}", text, extractDigits,
                      topicIsPass ? "right" : "not right");
    nowTopicType = TopicType::Next;
    if (nowLevelIdx == LevelStata::GuideOrdinalNumber)
        StoryPanels::OpenGuide(Owner().Life(), 1002, {});
    else if (nowLevelIdx == LevelStata::GuideCountBackwards)
        StoryPanels::OpenGuide(Owner().Life(), topicIsPass ? 1004 : 1005, {});
    Refresh();
}

void UILevel_1_1::ReRecording() {
    if (nowTopicType != TopicType::Next)
        return;
    ShowCardDigits("");
    // Goes back to recording without playing the sequence again. The old digits and verdict stay
    // in their fields until the next recognition or a skip overwrites them; nothing has been
    // recorded yet, as that happens in NextTopic.
    nowTopicType = TopicType::Recording;
    Refresh();
}

void UILevel_1_1::Jump() {
    if (nowTopicType != TopicType::Recording)
        return;
    ShowCardDigits("");
    // The verdict of an earlier attempt at this item may still be there after a re-recording, so
    // both fields are reset before the skip is counted.
    topicIsPass = false;
    extractDigits.clear();
    nowTopicType = TopicType::Next;
    if (IsRealStage()) {
        RecordQuestion("", false);
        // `true` says that the answer is already in the record; without it the skipped item would
        // be stored twice. A real stage moves on at once, while a guide stage stays in Next and
        // waits for the next button.
        NextTopic(true);
        return;
    }
    StoryPanels::OpenGuide(Owner().Life(),
                           nowLevelIdx == LevelStata::GuideCountBackwards ? 1005 : 1002, {});
    Refresh();
}

// Appends to the model's record in memory; the following save stores it. The title is the sequence
// as played, the answer the digits as spoken, so a right backward answer reads "583" under the
// title "385".
void UILevel_1_1::RecordQuestion(const std::string& answer, bool pass) {
    Questions question;
    question.title = question.titleHant = question.titleEn = Joined(CurrentTopic());
    question.options.emplace();
    question.answer = question.answerHant = question.answerEn = answer;
    question.score = pass ? 1 : 0;
    levelModel_->LevelData().OrdinalNumberTopics->questions->push_back(std::move(question));
}

// Closes the current item and moves on. In a real stage the end of a group decides between a
// higher age, a lower age and the end of the stage; in a guide stage groups simply follow one
// another.
void UILevel_1_1::NextTopic(bool recorded) {
    nowTopicType = TopicType::Wait;
    // Before the index moves, because RecordQuestion takes its title from the current topic.
    if (IsRealStage() && !recorded)
        RecordQuestion(extractDigits, topicIsPass);
    extractDigits.clear();
    if (IsRealStage()) {
        const auto& group = (*dataGroups)[static_cast<std::size_t>(nowTopicGroupIdx)];
        const bool finished = nowTopicIdx + 1 >= static_cast<int>(group.Datas.size());
        if (topicIsPass)
            ++nowGroupPassNum;
        engine::log::Error("是否当前组完成了 {} 是否pass {} 完成数量 {}",
                           finished ? "True" : "False", nowGroupPassNum != 0 ? "True" : "False",
                           nowGroupPassNum);
        // One right answer in the group is enough to pass it. The group is stored as the round's
        // result, overwriting the one before, so the last group passed is what SendLevelData
        // scores.
        if (finished && nowGroupPassNum > 0) {
            auto& data = levelModel_->LevelData();
            (nowLevelIdx == LevelStata::OrdinalNumber ? data.OrdinalEndData : data.BackEndData) =
                group.Datas;
            levelModel_->SaveStorage();
            const int a = nowTempTestAge;
            nowTempTestAge = a + 1;
            // Climbs one year at a time, to at most two above the real age. With nowTestAge 5,
            // passes lead to 6 and then 7; a pass at 7 would give 8, which is 3 away, so the stage
            // ends. The test on `a` stops the climb after an earlier failure: passing at 4, once 5
            // was failed, ends the stage.
            if (a >= nowTestAge && std::abs(a + 1 - nowTestAge) <= 2 && a + 1 <= maxAge) {
                InitData();
                return;
            }
        } else if (finished) {
            const int a = nowTempTestAge;
            nowTempTestAge = a - 1;
            // The mirror of the climb: failures at 5 lead to 4 and then 3, but not below the
            // minimum age. A failure at 6 after passing 5 ends the stage, because 6 is already
            // above the real age.
            if (a <= nowTestAge && std::abs(a - 1 - nowTestAge) <= 2 && a - 1 >= minAge) {
                InitData();
                return;
            }
        }
        if (finished) {
            // The search is over, so the age returns to the centre; the backward round then starts
            // from the child's own age and not from where this one stopped.
            nowTempTestAge = nowTestAge;
            SetEnd();
            return;
        }
    }
    // A finished group has already returned in a real stage, so from here such a stage only steps
    // to the next item of its group. Moving to another group below happens in guide stages.
    ++nowTopicIdx;
    if (nowTopicIdx >=
        static_cast<int>((*dataGroups)[static_cast<std::size_t>(nowTopicGroupIdx)].Datas.size())) {
        nowGroupPassNum = 0;
        ++nowTopicGroupIdx;
        nowTopicIdx = 0;
        if (nowTopicGroupIdx >= static_cast<int>(dataGroups->size())) {
            // The position past the last group is not saved, so a restart during the closing
            // dialogue resumes at the last guide item.
            SetEnd();
            return;
        }
    }
    ++nowTopicNum;
    SaveStorage();
    BuildCards().Forget(Owner().Life());
    Refresh();
}

void UILevel_1_1::OpenCountdownThen(LevelStata next) {
    auto record = std::make_unique<UILevel_CountDownPanelData>();
    // The stage changes when the countdown ends, not when it opens. Until then a saved record
    // still names the guide stage.
    record->EndCallBack = [this, next] {
        nowLevelIdx = next;
        InitData();
    };
    Platform::Current().Panels().OpenPanelRoutine<UILevel_CountDownPanel>(
        Owner().Life(), engine::ui::PanelLayer::PopUI, std::move(record), {});
}

// Moves from one stage to the next: guide forward, forward, guide backward, backward, end. After a
// guide stage a dialogue and a countdown come first; after the forward stage the backward guide
// starts directly with its own story.
void UILevel_1_1::SetEnd() {
    switch (nowLevelIdx) {
        case LevelStata::GuideOrdinalNumber:
            StoryPanels::OpenDialogue(Owner().Life(), 1002,
                                      [this] { OpenCountdownThen(LevelStata::OrdinalNumber); });
            break;
        case LevelStata::OrdinalNumber:
            nowLevelIdx = LevelStata::GuideCountBackwards;
            InitData();
            break;
        case LevelStata::GuideCountBackwards:
            StoryPanels::OpenDialogue(Owner().Life(), 2002,
                                      [this] { OpenCountdownThen(LevelStata::CountBackwards); });
            break;
        case LevelStata::CountBackwards:
            skeleton_.SetEndBg();
            isEnd = true;
            SaveStorage();
            // Must precede Refresh, which reads the score that SendLevelData puts into the record.
            // The end flag is saved before that.
            SendLevelData();
            nowTopicType = TopicType::End;
            Refresh();
            break;
    }
}

// Turns the last group passed in each round into the score, saves it and sends it to the host.
void UILevel_1_1::SendLevelData() {
    auto& data = levelModel_->LevelData();
    const auto& topics = TopicsData::Level_1_1_Topics();
    // A round without a passed group is scored as if by a child two years younger, but not below
    // the minimum age. For age 6 the fallback is 4, which gives 4 digits forward and 3 backward.
    const int fallbackAge = std::max(minAge, nowTestAge - 2);
    if (!data.OrdinalEndData)
        if (const auto* group =
                GroupOfLength(topics.OrdinalNumberDatas, OrdinalStartNum(fallbackAge)))
            data.OrdinalEndData = group->Datas;
    if (!data.BackEndData)
        if (const auto* group =
                GroupOfLength(topics.CountBackwardsDatas, BackStartNum(fallbackAge)))
            data.BackEndData = group->Datas;
    HostMessages::SendLogToFlutter(
        "Level1 结算最后一个数据 :" + GroupJson(data.OrdinalEndData).dump() +
        " 倒数:" + GroupJson(data.BackEndData).dump());
    const auto firstLength = [](const std::optional<std::vector<Level_1_1_Topics::Data>>& group) {
        // A round that still has no group, because the table holds none of that length, counts as
        // 0.
        return group && !group->empty() ? static_cast<int>(group->front().Topic.size()) : 0;
    };
    const int forward = firstLength(data.OrdinalEndData);
    const int backward = firstLength(data.BackEndData);
    // Whole-number division drops the half: 7 forward and 4 backward give 11 / 2 = 5.
    const int score = (forward + backward) / 2;
    data.OrdinalNumberTopics->score = static_cast<float>(score);
    levelModel_->SaveStorage();
    LevelSkeleton::SendResult(
        fmt::format("Level1 正数:{} 倒数:{} 平均:{}", forward, backward, score),
        *data.OrdinalNumberTopics);
}

// Copies the panel's counters into the model's record before storing it. The answers and end
// groups are written to that record directly elsewhere, so they are stored along with it.
void UILevel_1_1::SaveStorage() {
    auto& data = levelModel_->LevelData();
    data.NowLevelIdx = nowLevelIdx;
    data.NowTopicGroupIdx = nowTopicGroupIdx;
    data.NowTopicIdx = nowTopicIdx;
    data.NowErrorNum = nowErrorNum;
    data.NowGroupPassNum = nowGroupPassNum;
    data.NowTopicNum = nowTopicNum;
    data.OrdinalNumberPassGroupId = ordinalNumberPassGroupId;
    data.CountBackwardsPassGroupId = countBackwardsPassGroupId;
    data.IsEnd = isEnd;
    data.NowTempTestAge = nowTempTestAge;
    levelModel_->SaveStorage();
}

engine::Task<void> UILevel_1_1::BuildCards() {
    // Each build takes a new number. Loading a card suspends this coroutine, and a newer build may
    // start meanwhile; the older one then sees a different number after its await and stops, so
    // cards of two items never mix in the row.
    const std::uint64_t build = ++cardsBuild_;
    ReadNumbers->DestroyChildren();
    // These lists hold plain pointers into the cards just destroyed, so they are emptied before
    // the first await, when Refresh or ShowCardDigits could still use them.
    readNumbers.clear();
    goldFrames.clear();
    const auto topic = CurrentTopic();
    auto& panels = Platform::Current().Panels();
    for (std::size_t i = 0; i < topic.size(); ++i) {
        std::unique_ptr<engine::ui::Node> card;
        try {
            card = co_await panels.BuildTemplate(std::string(kReadNumberAddress), "ReadNumber");
        } catch (const std::exception& e) {
            engine::log::Error("Level 1001: no digit card: {}", e.what());
            // Cards already added stay, and the item can still be played and answered.
            co_return;
        }
        if (build != cardsBuild_)
            co_return;  // a newer item's cards are on the way
        engine::ui::Node& node = ReadNumbers->AddChild(std::move(card));
        // One row, centred; long sequences a little smaller so twelve cards still fit.
        const float scale = topic.size() > 9 ? 0.8f : 1.0f;
        // Offsets are symmetric about 0: five cards get -2 to 2, so the first stands at -330. Ten
        // cards are scaled to 0.8, giving a pitch of 132 and a first position of -594.
        const float offset = static_cast<float>(i) - static_cast<float>(topic.size() - 1) / 2;
        node.Transform().anchoredPosition = {offset * kCardPitch * scale, 0};
        node.Transform().localScale = {scale, scale, 1};
        auto* num = node.Find("Num") ? node.Find("Num")->GetComponent<engine::ui::Text>() : nullptr;
        if (num) {
            num->SetValue("");
            readNumbers.push_back(num);
        }
        if (auto* frame = node.Find("FX_听知觉数字框金边"))
            goldFrames.push_back(frame);
    }
    // Earlier Refresh calls could not reach frames that were not built yet; this one sets them to
    // the current state.
    Refresh();
}

// Fills the cards from the left and blanks the rest: "37" on four cards shows 3, 7 and two empty
// ones. Digits beyond the last card are dropped, and an empty string clears the row.
void UILevel_1_1::ShowCardDigits(const std::string& digits) {
    for (std::size_t k = 0; k < readNumbers.size(); ++k)
        readNumbers[k]->SetValue(k < digits.size() ? std::string(1, digits[k]) : "");
}

// Sets every control from nowTopicType alone, so it can be called at any time after a change of
// state and repeated without harm.
void UILevel_1_1::Refresh() {
    const TopicType t = nowTopicType;
    StartPlayButton->Owner().SetActive(t == TopicType::Wait);
    Playing->SetActive(t == TopicType::Playing);
    RecordingButton->Owner().SetActive(t == TopicType::Recording);
    JumpButton->Owner().SetActive(t == TopicType::Recording);
    RecordingStopButton->Owner().SetActive(t == TopicType::StopRecording);
    WaitNet->SetActive(t == TopicType::IdentifyAudio);
    NextButton->Owner().SetActive(t == TopicType::Next);
    ReRecordingButton->Owner().SetActive(t == TopicType::Next);
    Normal->SetActive(t != TopicType::End);
    for (auto* frame : goldFrames)
        frame->SetActive(t == TopicType::Next);
    const bool real = IsRealStage();
    Progress->SetActive(real || t == TopicType::End);
    if (t == TopicType::End) {
        ProgressScrollbar->SetValueWithoutNotify(1);
        ProgressText->SetValue("");
        // Read from the record and not from a field, so an end screen restored after a restart
        // shows the same score.
        const auto& record = levelModel_->LevelData().OrdinalNumberTopics;
        skeleton_.ShowEnd(fmt::format("{}", record ? static_cast<int>(record->score) : 0));
        skeleton_.SetLevelEndCrystalImage();
        return;
    }
    if (real && allTopicNum > 0) {
        // nowTopicNum counts from 0, so the first of 14 items shows "1 / 14". The total covers all
        // groups of the stage's table, including those below the starting length.
        ProgressScrollbar->SetValueWithoutNotify(static_cast<float>(nowTopicNum + 1) /
                                                 static_cast<float>(allTopicNum));
        ProgressText->SetValue(fmt::format("{} / {}", nowTopicNum + 1, allTopicNum));
    }
}

void UILevel_1_1::OnHide() {
    skeleton_.Release();
}

void UILevel_1_1::ClearUIComponents() {
    Normal = nullptr;
    PlayCustomAudio = nullptr;
}

}  // namespace sprout
