/*
 * Drives the whole SproutApp through its host messages, with an in-memory bridge, a loop stepped
 * by hand and a date chosen by the test. A test delivers text as the host would, steps frames
 * until the home panel opens, then reads the outcome from the models, the store, the captured log
 * and the messages sent back. GameConfig, ConfigManager and OrrinArchitecture hold global state,
 * so the fixture resets them between tests. Before a second start in one test the panels must be
 * closed, or the wait for the home panel would succeed at once.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/core/TestLoop.h"
#include "engine/host/InMemoryHostBridge.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "src/app/SproutApp.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/models/ILevel_1_1_Model.h"
#include "src/architecture/models/IUserModel.h"
#include "src/config/ConfigManager.h"
#include "src/ui/home/UIHomePanel.h"

namespace sprout {
namespace {

using nlohmann::ordered_json;

// What a host would send: a "startdata" envelope with the given test-run members.
std::string StartData(ordered_json data) {
    // ordered_json keeps the members in this order, so the text starts with "code" and can be
    // compared literally in the log.
    ordered_json base = {
        {"id", "run-1"},          {"code", ""},     {"nowcode", ""},     {"sex", 1},
        {"birthday", "2021-5-5"}, {"userid", "u1"}, {"firstname", "小"}, {"lastname", "明"},
        {"lang", "hans"}};
    // Given members replace the defaults and the others stay: {"id", "run-2"} changes only the id.
    // Called with `{}`, `data` is null, not an object, and update() would throw on it.
    if (data.is_object())
        base.update(data);
    return ordered_json{{"code", "startdata"}, {"data", base}}.dump();
}

std::string Envelope(const char* code) {
    return ordered_json{{"code", code}}.dump();
}

class FirstTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears what an earlier test left in these globals before the new app is built on them.
        GameConfig::ResetForTests();
        ConfigManager::ResetForTests();
        Build(std::make_unique<engine::MemoryStore>());
    }
    void TearDown() override {
        // The app must be gone before the architecture whose models and store it uses.
        app.reset();
        OrrinArchitecture::Reset();
    }

    void Build(std::unique_ptr<engine::KeyValueStore> store) {
        // Destroys a previous app before the new one is made, so two never share the global
        // architecture.
        app.reset();
        SproutApp::Options options;
        options.assetsRoot = SPROUT_ASSETS_DIR;
        options.store = std::move(store);
        app = std::make_unique<SproutApp>(loop.loop, host, std::move(options));
        // The callback reads `today` when it is called, so a test can move the date after the app
        // has started.
        app->GetFirst().SetToday([this] { return today; });
        app->Start();
    }

    // The store was moved into the app, so tests reach it through the architecture, the same way
    // the models are reached.
    engine::KeyValueStore& Store() { return OrrinArchitecture::Interface().Store(); }
    UserModelStorageData& User() {
        return OrrinArchitecture::Get<IUserModel>().UserModelStorageData();
    }
    GameLevelStorageData& Progress() {
        return OrrinArchitecture::Get<IGameLevelModel>().GameLevelStorageData();
    }
    bool HomeOpen() { return app->Panels().IsOpen<UIHomePanel>(); }

    void Receive(const std::string& text) { host.Deliver("ReceiveFlutterData", text); }
    // Sends "startdata" and runs frames until the home panel is open.
    void StartRun(ordered_json data = {}) {
        Receive(StartData(std::move(data)));
        // A failed assertion leaves only this helper; the calling test still runs its own checks.
        ASSERT_TRUE(loop.StepUntil([&] { return HomeOpen(); }, 2000)) << "home panel never opened";
    }
    std::vector<std::string> SentCodes() {
        std::vector<std::string> codes;
        for (const auto& text : host.Sent())
            codes.push_back(ordered_json::parse(text)["code"]);
        return codes;
    }

    // Members are destroyed in reverse order: the app goes first, before the loop and host it was
    // given, and the log capture last.
    engine::log::ScopedLogCapture log;
    engine::TestLoop loop;
    engine::InMemoryHostBridge host;
    CalendarDate today{2026, 5, 5};
    std::unique_ptr<SproutApp> app;
};

TEST_F(FirstTest, AnnouncesItselfAndOpensHomeForStartData) {
    // This message was sent during SetUp, before the host had said anything.
    ASSERT_EQ(host.Sent(), (std::vector<std::string>{R"({"code":"gamestart","data":""})"}));
    StartRun();
    EXPECT_TRUE(log.Contains("接收到Flutter Data {\"code\":\"startdata\""));
    EXPECT_TRUE(log.Contains("是否开启debug False"));
    EXPECT_TRUE(log.Contains("当前用户进入关卡code"));
    EXPECT_TRUE(log.Contains("UIHomePanel opened"));
    EXPECT_EQ(User().Firstname, "小");
    EXPECT_EQ(User().Lastname, "明");
    // Born 2021-5-5 with today 2026-5-5: the birthday itself already counts, so 2026 - 2021 = 5.
    EXPECT_EQ(User().Age, 5);
    EXPECT_EQ(Store().GetString("lumo_testId"), "run-1");
    EXPECT_EQ(Store().GetString("game_version"), "1.0.4");
    EXPECT_TRUE(ConfigManager::IsInited());
    // Still just the first announcement: opening the home panel sends the host nothing.
    EXPECT_EQ(SentCodes(), (std::vector<std::string>{"gamestart"}));
}

TEST_F(FirstTest, LanguageComesFromTheHostOrFollowsTheLocalisation) {
    struct Case {
        const char* before;  // the localisation's code before the run
        const char* lang;
        const char* code;
        GameLanguage language;
    };
    const Case cases[] = {
        {"zh", "en", "en", GameLanguage::EN},
        {"zh", "hant", "zh-HK", GameLanguage::ZH_HK},
        {"en", "hans", "zh", GameLanguage::ZH},
        {"zh-HK", "fr", "zh-HK", GameLanguage::ZH_HK},  // unknown: follows the localisation
        {"en", "", "en", GameLanguage::EN},
        {"zh", "HANS", "zh", GameLanguage::ZH},  // codes match exactly
    };
    int run = 0;
    for (const auto& c : cases) {
        // Each case starts from its own localisation code, so a run that follows the localisation
        // shows a different result from one that obeys the host.
        app->Localization().SetCurrentLanguage(c.before);
        // Put back to ZH so that an EN or ZH_HK result has to come from this run and not from the
        // one before.
        GameConfig::GameLanguage = GameLanguage::ZH;
        // A fresh id makes this a new test run; the same id and codes again would be ignored as a
        // repeat.
        StartRun({{"id", "lang-" + std::to_string(run++)}, {"lang", c.lang}});
        EXPECT_EQ(app->Localization().CurrentLanguage(), c.code) << c.lang;
        EXPECT_EQ(GameConfig::GameLanguage, c.language) << c.lang;
        app->Panels().CloseAllPanels();
    }
}

TEST_F(FirstTest, SexMapsToMaleUnlessTwo) {
    const std::pair<int, PlayerSexType> cases[] = {{0, PlayerSexType::Male},
                                                   {1, PlayerSexType::Male},
                                                   {2, PlayerSexType::Female},
                                                   {3, PlayerSexType::Male}};
    int run = 0;
    for (auto [sex, expected] : cases) {
        // 0 and 3 are neither of the two known values and fall back to Male without stopping the
        // start.
        StartRun({{"id", "sex-" + std::to_string(run++)}, {"sex", sex}});
        EXPECT_EQ(User().PlayerSex, expected) << sex;
        app->Panels().CloseAllPanels();
    }
}

TEST_F(FirstTest, AgeAroundTheBirthdayAndInvalidBirthdaysKeepThePreviousAge) {
    // One day before the fifth birthday: 2026 - 2021 = 5, less one because 5 May has not come yet,
    // gives 4.
    today = {2026, 5, 4};
    StartRun({{"nowcode", "a"}});
    EXPECT_EQ(User().Age, 4);
    app->Panels().CloseAllPanels();
    today = {2026, 5, 5};
    // Slashes and leading zeros are accepted as well. The changed nowcode keeps this from being
    // ignored as a repeat of the first start.
    StartRun({{"nowcode", "b"}, {"birthday", "2021/05/05"}});
    EXPECT_EQ(User().Age, 5);
    app->Panels().CloseAllPanels();
    // Cleared so that the message checked below can only come from the next start.
    log.Clear();
    StartRun({{"nowcode", "c"}, {"birthday", "5.5.2021"}});
    EXPECT_TRUE(log.Contains("无效的日期格式！"));
    EXPECT_EQ(User().Age, 5) << "an invalid birthday leaves the stored age";
}

TEST_F(FirstTest, ABirthdayAfterTodayIsNoBirthdayAndGivesAgeMinusOne) {
    today = {2026, 5, 5};
    // Sets a known age of 5 first, so the -1 below is a change and not just a starting value.
    StartRun({{"nowcode", "a"}});
    ASSERT_EQ(User().Age, 5);
    app->Panels().CloseAllPanels();
    const char* future[] = {"2026-5-6", "2030-1-1"};
    for (const char* birthday : future) {
        StartRun({{"nowcode", birthday}, {"birthday", birthday}});
        // Unlike a date that cannot be read, which keeps the old age, a readable date in the
        // future replaces it with -1.
        EXPECT_EQ(User().Age, -1) << birthday;
        // Decodes the stored text again, which shows that -1 was saved and not merely set in
        // memory.
        EXPECT_EQ(
            RecordJson::FromText<UserModelStorageData>(Store().GetString("UserDataStorage")).Age,
            -1)
            << "stored as unknown, never negative years";
        app->Panels().CloseAllPanels();
    }
    EXPECT_EQ(log.Count("无效的日期格式！"), 2u);
    // The boundary: the birthday may equal today, and only later dates are refused.
    StartRun({{"nowcode", "today"}, {"birthday", "2026-5-5"}});
    EXPECT_EQ(User().Age, 0) << "born today is a valid birthday";
}

TEST_F(FirstTest, HugeTextsOfTheRecordAreStoredCut) {
    // 300 three-byte characters: the cut must not split one.
    std::string name;
    for (int i = 0; i < 300; ++i)
        name += "明";
    const std::string id(100000, '7');
    StartRun({{"id", id}, {"firstname", name}, {"lastname", std::string(5000, 'L')}});
    // The limit is 256 bytes, as the plain letters below show. 256 / 3 leaves one byte over, so 85
    // whole characters remain, 255 bytes, where a cut at 256 would split the next one.
    EXPECT_EQ(User().Firstname, name.substr(0, 255));
    EXPECT_EQ(User().Lastname, std::string(256, 'L'));
    EXPECT_EQ(Store().GetString("lumo_testId"), id.substr(0, 256));
    const std::string stored = Store().GetString("UserDataStorage");
    // The two names take 255 + 256 = 511 bytes, which leaves ample room for the other members.
    EXPECT_LT(stored.size(), 1024u);
    EXPECT_TRUE(nlohmann::json::accept(stored)) << "valid UTF-8 JSON";

    // The same long id again is the same run: progress is kept.
    OrrinArchitecture::Get<ILevel_1_1_Model>().LevelData().NowTopicIdx = 3;
    OrrinArchitecture::Get<ILevel_1_1_Model>().SaveStorage();
    app->Panels().CloseAllPanels();
    // The incoming id has 100,000 characters and the stored one 256, so the comparison must use
    // the cut form. Otherwise this would look like a new test run and the saved 3 would be erased.
    StartRun({{"id", id}, {"nowcode", "rpm"}});
    EXPECT_EQ(OrrinArchitecture::Get<ILevel_1_1_Model>().LevelData().NowTopicIdx, 3);
}

TEST_F(FirstTest, RepeatedStartDataIsIgnoredAndAnotherLevelRestartsWithoutErasing) {
    StartRun({{"code", "hearing"}});
    // A code listed in "code" marks its level as passed; "hearing" stands for level 1001.
    ASSERT_EQ(Progress().PassLevels, (std::vector<int>{1001}));
    log.Clear();
    // Same id, code and nowcode as before, so this is a repeat although the name and language
    // differ.
    Receive(StartData({{"code", "hearing"}, {"firstname", "changed"}, {"lang", "en"}}));
    // A fixed number of frames, because the home panel is already open and there is no event to
    // wait for.
    loop.Steps(5);
    EXPECT_TRUE(log.Contains("是同一个flutterdata"));
    EXPECT_EQ(User().Firstname, "小") << "a repeat changes nothing, even when other members differ";

    app->Panels().CloseAllPanels();
    OrrinArchitecture::Get<ILevel_1_1_Model>().LevelData().NowTopicIdx = 3;
    OrrinArchitecture::Get<ILevel_1_1_Model>().SaveStorage();
    // Only nowcode changes. That is enough for the start to be accepted, but the id is the same,
    // so nothing is erased.
    StartRun({{"code", "hearing"}, {"nowcode", "rpm"}});
    EXPECT_EQ(GameConfig::NowLevelCode, "rpm");
    EXPECT_EQ(Progress().PassLevels, (std::vector<int>{1001}));
    EXPECT_EQ(OrrinArchitecture::Get<ILevel_1_1_Model>().LevelData().NowTopicIdx, 3)
        << "the same test run keeps its progress";
}

TEST_F(FirstTest, ANewTestIdErasesBeforeProgressIsReconciled) {
    StartRun({{"code", "hearing,rpm"}});
    OrrinArchitecture::Get<ILevel_1_1_Model>().LevelData().NowTopicIdx = 3;
    OrrinArchitecture::Get<ILevel_1_1_Model>().SaveStorage();
    app->Panels().CloseAllPanels();
    StartRun({{"id", "run-2"}, {"code", "rpm"}});
    EXPECT_EQ(Store().GetString("lumo_testId"), "run-2");
    // 1001 from the first run is gone and 4001 from the new "code" is there. Had the erasing come
    // after the reconciling, 4001 would be lost too.
    EXPECT_EQ(Progress().PassLevels, (std::vector<int>{4001}));
    EXPECT_EQ(OrrinArchitecture::Get<ILevel_1_1_Model>().LevelData().NowTopicIdx, 0);
}

TEST_F(FirstTest, AnOldDataVersionErasesOnce) {
    // Writes the older version and a role with SkinId 2 straight into the store; the next start
    // has to find and erase them.
    Store().SetString("game_version", "1.0.3");
    Store().SetString("UserDataStorage", R"({"PlayerSex":1,"SkinId":2,"Age":7})");
    Store().Flush();
    StartRun();
    EXPECT_EQ(log.Count("版本不对 清空数据"), 1u);
    EXPECT_EQ(User().SkinId, -1) << "the old role was erased";
    EXPECT_EQ(Store().GetString("game_version"), "1.0.4");
    // Saves a new role after the erasing. The version now matches, so the second start must keep
    // it, and the log count stays at one.
    User().SkinId = 1;
    OrrinArchitecture::Get<IUserModel>().SaveStorage();
    app->Panels().CloseAllPanels();
    StartRun({{"nowcode", "words"}});
    EXPECT_EQ(log.Count("版本不对 清空数据"), 1u);
    EXPECT_EQ(User().SkinId, 1);
}

TEST_F(FirstTest, ACorruptedStoredRecordStopsTheStartWithItsReason) {
    // The current version is stored on purpose: an older one would erase the broken record before
    // it could be read.
    Store().SetString("game_version", "1.0.4");
    Store().SetString("GameLevelStorage", "{not json");
    Store().Flush();
    // Sent directly, because StartRun would fail while waiting for a home panel that must not open
    // here.
    Receive(StartData({}));
    EXPECT_TRUE(loop.StepUntil([&] { return log.Contains("获取url地址参数 失败 "); }, 2000));
    EXPECT_TRUE(log.Contains("GameLevelStorage")) << "the reason names the record";
    EXPECT_FALSE(HomeOpen());
    ASSERT_NE(app->GetFirst().CurrentTestRun(), nullptr) << "the record stays stored";
}

TEST_F(FirstTest, MalformedHostTextIsLoggedAndChangesNothing) {
    StartRun();
    // The texts fail at different stages: no JSON at all, no data member, data of the wrong type,
    // a member of the wrong type, and an envelope that is not an object.
    const char* texts[] = {"not json", R"({"code":"startdata"})",
                           R"({"code":"startdata","data":[]})",
                           R"({"code":"startdata","data":{"sex":"two"}})", "[]"};
    for (const char* text : texts) {
        log.Clear();
        Receive(text);
        EXPECT_TRUE(log.Contains("解析Flutter内容失败")) << text;
        ASSERT_NE(app->GetFirst().CurrentTestRun(), nullptr);
        // The run accepted earlier must stay in force, so a bad message may not replace it even
        // partly.
        EXPECT_EQ(app->GetFirst().CurrentTestRun()->data->id, "run-1") << text;
    }
    log.Clear();
    // A well-formed envelope with an unknown code is not an error and must not be logged as one.
    Receive(Envelope("something else"));
    EXPECT_FALSE(log.Contains("解析Flutter内容失败")) << "other codes are ignored";
}

TEST_F(FirstTest, GameRestartAnnouncesAgainAndGameCloseTearsDownSilently) {
    StartRun();
    host.ClearSent();
    Receive(Envelope("gamerestart"));
    EXPECT_EQ(SentCodes(), (std::vector<std::string>{"gamestart"}));
    EXPECT_TRUE(HomeOpen()) << "a restart request changes nothing else";
    // Makes sure something is cached, without which the check for an empty cache after the close
    // would prove nothing.
    ASSERT_FALSE(app->Assets().CachedOperations().empty());

    host.ClearSent();
    Receive(Envelope("gameclose"));
    // Gives the teardown a few frames to finish before its results are read.
    loop.Steps(3);
    EXPECT_FALSE(HomeOpen());
    EXPECT_EQ(app->GetFirst().CurrentTestRun(), nullptr);
    EXPECT_TRUE(app->Assets().CachedOperations().empty()) << "every load was released";
    EXPECT_TRUE(host.Sent().empty());
}

TEST_F(FirstTest, HandBackSendsBackOncePerSecond) {
    StartRun();
    host.ClearSent();
    auto& broker = engine::MessageBroker::Default();
    // Two requests arrive before any frame runs, and together they may send just one "back".
    broker.Publish(First::FirstTestBackApp{});
    broker.Publish(First::FirstTestBackApp{});
    loop.Steps(3, 0.1);
    EXPECT_EQ(SentCodes(), (std::vector<std::string>{"back"}));
    EXPECT_FALSE(HomeOpen());
    broker.Publish(First::FirstTestBackApp{});
    // Only 0.3 + 0.3 = 0.6 s have passed since the first request, so the third one is still
    // swallowed.
    loop.Steps(3, 0.1);
    EXPECT_EQ(SentCodes().size(), 1u) << "still within the second";
    // Brings the total to about 1.6 s, past the limit, which clears the flag and lets the next
    // request through.
    loop.Step(1.0);
    EXPECT_FALSE(app->GetFirst().IsTestBackApp());
    broker.Publish(First::FirstTestBackApp{});
    loop.Steps(3, 0.1);
    EXPECT_EQ(SentCodes(), (std::vector<std::string>{"back", "back"}));
}

TEST_F(FirstTest, TwoStartsWhileTheTablesLoadBothReachHome) {
    Receive(StartData({{"nowcode", "hearing"}}));
    // No frame runs between the two messages, so the second arrives while the first start is still
    // loading.
    Receive(StartData({{"nowcode", "rpm"}}));
    // Waits for all routines to end as well as for the panel, so a late failure of either start
    // would be in the log before it is checked.
    ASSERT_TRUE(loop.StepUntil([&] { return HomeOpen() && !loop.loop.LiveRoutineCount(); }, 2000));
    EXPECT_FALSE(log.Contains("获取url地址参数 失败 "));
    // The later of the two starts decides the level.
    EXPECT_EQ(GameConfig::NowLevelCode, "rpm");
}

TEST_F(FirstTest, SendOperationsWriteTheirEnvelopesAndLogLines) {
    host.ClearSent();
    log.Clear();
    First::SendLogToFlutter("Level1 开始");
    // The payload is a string that happens to hold JSON, so its quotes are escaped in the envelope
    // instead of being nested as an object.
    First::SendDataToFlutter({"answer", R"({"scaleCode":"hearing"})"});
    EXPECT_EQ(host.Sent(), (std::vector<std::string>{
                               R"({"code":"gamelog","data":"Level1 开始"})",
                               R"({"code":"answer","data":"{\"scaleCode\":\"hearing\"}"})"}));
    // Exact counts, since a send that logged twice or through the other operation would still pass
    // a plain search.
    EXPECT_EQ(log.Count("发送Log到flutter Level1 开始"), 1u);
    EXPECT_EQ(log.Count("发送数据到flutter "), 1u) << "the log send does not write the data line";
}

TEST_F(FirstTest, DebugStartFeedsAFakeRecordAndTheHostControlsTime) {
    // Starts a run without any host message, using a built-in record whose id, level, language and
    // name are checked below.
    app->GetFirst().TestStartwords();
    ASSERT_TRUE(loop.StepUntil([&] { return HomeOpen(); }, 2000));
    const auto* run = app->GetFirst().CurrentTestRun();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->data->id, "42");
    EXPECT_EQ(run->data->nowcode, "words");
    EXPECT_EQ(GameConfig::GameLanguage, GameLanguage::EN);
    EXPECT_EQ(User().Firstname, "firstName");

    host.Deliver("HandleWebFnCall", "pause");
    EXPECT_EQ(loop.loop.TimeScale(), 0);
    host.Deliver("HandleWebFnCall", "resume");
    EXPECT_EQ(loop.loop.TimeScale(), 1);
    // An unknown command is ignored: the time scale stays at 1.
    host.Deliver("HandleWebFnCall", "dance");
    EXPECT_EQ(loop.loop.TimeScale(), 1);
}

// Does without the fixture, because it needs two apps in turn on one SQLite file. Loop, host and
// app are made anew in each pass, so the user record can only travel through that file.
TEST(FirstRestart, TheSavedUserRecordSurvivesARestart) {
    GameConfig::ResetForTests();
    ConfigManager::ResetForTests();
    auto file = std::filesystem::temp_directory_path() /
                ("sprout-first-restart-" + std::to_string(::getpid())) / "sprout.db";
    // Removes what an earlier, interrupted run with the same process id may have left, so the
    // first start finds no saved record.
    std::filesystem::remove_all(file.parent_path());
    engine::log::ScopedLogCapture log;
    for (int start = 0; start < 2; ++start) {
        engine::TestLoop loop;
        engine::InMemoryHostBridge host;
        SproutApp::Options options;
        options.assetsRoot = SPROUT_ASSETS_DIR;
        options.store = engine::SqliteStore::Open(file);
        auto app = std::make_unique<SproutApp>(loop.loop, host, std::move(options));
        // On 2026-6-1 the birthday of 5 May has passed, so the first start computes 5. The second
        // gets "unknown", which leaves the stored age as it was.
        app->GetFirst().SetToday([] { return CalendarDate{2026, 6, 1}; });
        app->Start();
        // The second start sends no usable birthday: the age can only come from the saved record.
        host.Deliver("ReceiveFlutterData",
                     StartData({{"birthday", start == 0 ? "2021-5-5" : "unknown"}}));
        ASSERT_TRUE(loop.StepUntil([&] { return app->Panels().IsOpen<UIHomePanel>(); }, 2000));
        EXPECT_EQ(OrrinArchitecture::Get<IUserModel>().UserModelStorageData().Age, 5) << start;
        // The app goes before its models; then the store closes its file, as at the process end.
        app.reset();
        OrrinArchitecture::Reset();
    }
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace
}  // namespace sprout
