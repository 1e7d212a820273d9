/*
 * Drives a test run from the host's message to the home panel and back down again.
 * ReceiveFlutterData parses an envelope and, for a new "startdata", launches Init, which sets the
 * language, awaits the tables and passes on to StartGame; that one brings stored data in line with
 * the record and opens the panel. Teardown forgets the current record, closes the panels and
 * releases the cached assets. The start counter lets a start that was overtaken during the table
 * load drop out, and the lifetime member ties subscriptions, timer and routines to the object.
 */
#include "src/app/First.h"

#include <nlohmann/json.hpp>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Awaiters.h"
#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/host/HostBridge.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Localization.h"
#include "engine/ui/PanelManager.h"
#include "engine/ui/Utf8.h"
#include "src/app/DottedVersion.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/Platform.h"
#include "src/architecture/commands/ClearDataCommand.h"
#include "src/architecture/commands/DataInitCommand.h"
#include "src/architecture/commands/DataRestoreLumoCommand.h"
#include "src/architecture/models/IUserModel.h"
#include "src/config/ConfigManager.h"
#include "src/ui/common/TouchFxController.h"
#include "src/ui/home/UIHomePanel.h"

namespace sprout {

namespace {

constexpr const char* kGameVersionKey = "game_version";
constexpr const char* kTestIdKey = "lumo_testId";

// The language a host code names: localisation code and game language.
struct HostLanguage {
    const char* hostCode;
    const char* localizationCode;
    GameLanguage language;
};
// Host codes are matched exactly, case included. Init also reads the table the other way, from
// localisation code to game language.
constexpr HostLanguage kHostLanguages[] = {
    {"en", "en", GameLanguage::EN},
    {"hant", "zh-HK", GameLanguage::ZH_HK},
    {"hans", "zh", GameLanguage::ZH},
};

// Texts of the test-run record that are stored and read again at every start. Real ones are a
// few dozen bytes; a longer one is cut (at a character boundary) rather than kept whole.
constexpr std::size_t kMaxStoredTextBytes = 256;

std::string Bounded(std::string_view text, const char* field) {
    if (text.size() <= kMaxStoredTextBytes)
        return std::string(text);
    // The cut may fall below the limit: if a three-byte character starts at byte 255, only the
    // first 255 bytes are kept.
    const std::size_t end = engine::ui::utf8::Floor(text, kMaxStoredTextBytes);
    engine::log::Warning("Test-run {} of {} bytes stored as its first {}", field, text.size(), end);
    return std::string(text.substr(0, end));
}

// Does nothing when there is no platform, no panel manager, no node of that name or no button on
// it, so First can be built without a UI.
void BindDebugButton(const char* name, std::function<void()> action, engine::Lifetime& owner) {
    if (!Platform::IsInstalled() || !Platform::Current().panels)
        return;
    auto* node = Platform::Current().Panels().Root().Find(name);
    auto* button = node ? node->GetComponent<engine::ui::Button>() : nullptr;
    if (button)
        button->AddClickListener(owner, std::move(action));
}

}  // namespace

First::First() {
    auto& broker = engine::MessageBroker::Default();
    broker.Subscribe<FirstTestStartGame>(lifetime_,
                                         [this](const FirstTestStartGame&) { TestStartGame(""); });
    broker.Subscribe<FirstTestRemoveAll>(
        lifetime_, [this](const FirstTestRemoveAll&) { TestRemoveAll().Forget(lifetime_); });
    broker.Subscribe<FirstTestBackApp>(
        lifetime_, [this](const FirstTestBackApp&) { TestBackApp().Forget(lifetime_); });
    BindDebugButton(
        "TestStartBtn", [this] { TestStartGame(""); }, lifetime_);
    BindDebugButton(
        "TestRemoveAllBtn", [this] { TestRemoveAll().Forget(lifetime_); }, lifetime_);
}

// The lifetime is the last member declared and so the first destroyed, before the record and the
// date function that its routines use.
First::~First() = default;

void First::Start() {
    SendDataToFlutter({"gamestart", ""});
}

void First::ReceiveFlutterData(std::string_view text) {
    engine::log::Error("接收到Flutter Data {}", text);
    try {
        auto received = RecordJson::FromText<FlutterData>(text);
        if (received.code == "startdata") {
            if (!received.data)
                throw std::runtime_error("startdata without data");
            // Only the id and the level code decide whether a message repeats the current run; a
            // change in name or language alone does not start again. Two absent values count as
            // equal.
            if (flutterData && flutterData->data && flutterData->data->id == received.data->id &&
                flutterData->data->nowcode == received.data->nowcode) {
                engine::log::Info("是同一个flutterdata");
                return;
            }
            // Remembered before Init runs, so a repeat that arrives while the tables are still
            // loading is already recognised.
            flutterData = std::make_unique<FlutterData>(received);
            // Each start works on its own copy: a later "startdata" may replace the current run.
            Init(std::move(received), ++starts_).Forget(lifetime_);
        } else if (received.code == "gamerestart") {
            // Only announces the module again; the current record and the panels stay as they are.
            SendDataToFlutter({"gamestart", ""});
        } else if (received.code == "gameclose") {
            // This also clears the remembered record, so the same "startdata" is accepted again
            // after a close.
            TestRemoveAll().Forget(lifetime_);
        }
    } catch (const std::exception& e) {
        engine::log::Error("解析Flutter内容失败 {}", e.what());
    }
}

// Expects a run with data, which ReceiveFlutterData has checked. The record is taken by value
// because the routine suspends, and a reference into the caller would not outlive that.
engine::Task<void> First::Init(FlutterData run, std::uint64_t start) {
    engine::log::Error("是否开启debug {}", GameConfig::IsDebug ? "True" : "False");
    auto& localization = Platform::Current().Localization();
    const std::string lang = run.data->lang.value_or("");
    // "hant" selects localisation "zh-HK" and GameLanguage::ZH_HK. An absent or unknown code
    // matches nothing and leaves the localisation's language in place.
    for (const auto& entry : kHostLanguages) {
        if (lang == entry.hostCode) {
            localization.SetCurrentLanguage(entry.localizationCode);
            GameConfig::GameLanguage = entry.language;
        }
    }
    // There is no camera-space switch to make: the UI root is drawn in canvas space already.
    if (TouchFxController::HasInstance())
        TouchFxController::Instance().Init();
    // The language follows the localisation, which may be an earlier run's.
    for (const auto& entry : kHostLanguages) {
        if (localization.CurrentLanguage() == entry.localizationCode)
            GameConfig::GameLanguage = entry.language;
    }
    co_await ConfigManager::DeserializeAllConfigs(std::string(ConfigFolder));
    // Starts that overlapped the table load resume together; only the latest may go on, or an
    // older record would overwrite the run the host asked for last.
    if (start != starts_) {
        engine::log::Info("A newer startdata replaced this start");
        co_return;
    }
    co_await StartGame(std::move(run));
}

void First::CheckDataVersion() {
    auto& store = OrrinArchitecture::Interface().Store();
    // With nothing stored the version reads "0.0.0", which is lower than NowVersion, so a first
    // start also goes through the clearing and is stamped. An equal or higher stored version
    // leaves the data alone.
    if (CompareDottedVersions(store.GetString(kGameVersionKey, "0.0.0"), NowVersion) >= 0)
        return;
    OrrinArchitecture::Interface().SendCommand<ClearDataCommand>();
    store.SetString(kGameVersionKey, NowVersion);
    store.Flush();
    engine::log::Info("版本不对 清空数据");
}

void First::StoreAge(const Data& data) {
    auto& user = OrrinArchitecture::Get<IUserModel>().UserModelStorageData();
    // An absent birthday is parsed as empty text and fails like a malformed one. Both leave the
    // stored age untouched, unlike a date after today, which sets -1.
    auto birthday = CalendarDate::Parse(data.birthday.value_or(""));
    if (!birthday) {
        engine::log::Error("无效的日期格式！");
        return;
    }
    const int age = CalendarDate::AgeInYears(*birthday, today_());
    if (age < 0) {
        // Not a birthday yet: the age is unknown, as the levels read -1.
        engine::log::Error("无效的日期格式！");
        engine::log::Warning("The birthday is after today; age unknown (-1)");
        user.Age = -1;
        return;
    }
    user.Age = age;
    engine::log::Info("年龄 {}", user.Age);
}

engine::Task<void> First::StartGame(FlutterData run) {
    CheckDataVersion();
    try {
        auto& architecture = OrrinArchitecture::Interface();
        auto& userModel = architecture.GetModel<IUserModel>();
        architecture.SendCommand<DataInitCommand>();

        const Data& data = *run.data;
        GameConfig::NowLevelCode = data.nowcode;
        engine::log::Info("当前用户进入关卡code{}", data.nowcode.value_or(""));

        auto& store = architecture.Store();
        // The comparison below uses the shortened id because that is the form stored. Comparing
        // the full text of an over-long id would never match, and the data would be cleared at
        // every start.
        const std::string id = Bounded(data.id.value_or(""), "id");
        if (store.GetString(kTestIdKey, "") != id) {
            architecture.SendCommand<ClearDataCommand>();
            store.SetString(kTestIdKey, id);
            store.Flush();
        }
        // Comes after the possible clearing above, so the level codes the host sent are applied to
        // the data of the right test run.
        architecture.SendCommand(DataRestoreLumoCommand(data.code.value_or("")));

        auto& user = userModel.UserModelStorageData();
        user.Firstname = Bounded(data.firstname.value_or(""), "firstname");
        user.Lastname = Bounded(data.lastname.value_or(""), "lastname");
        user.PlayerSex = data.sex == 2 ? PlayerSexType::Female : PlayerSexType::Male;
        StoreAge(data);
        // Saved once, after names, sex and age are all set.
        userModel.SaveStorage();

        co_await Platform::Current().Panels().OpenPanel<UIHomePanel>(
            engine::ui::PanelLayer::Common);
    } catch (const std::exception& e) {
        // Also catches a failure while the panel opens, since that is awaited inside the try.
        // Steps already done are not rolled back.
        engine::log::Error("获取url地址参数 失败 {}", e.what());
    }
}

// The record is dropped before the first suspension, so CurrentTestRun reads null while the assets
// are still being released.
engine::Task<void> First::TestRemoveAll() {
    flutterData.reset();
    co_await RemoveAllData();
}

engine::Task<void> First::RemoveAllData() {
    Platform::Current().Panels().CloseAllPanels();
    co_await UnloadAllAssets();
}

engine::Task<void> First::UnloadAllAssets() {
    auto& assets = Platform::Current().Assets();
    // An operation with three references gets three Release calls, fewer if the catalogue refuses
    // one earlier.
    for (const auto& operation : assets.CachedOperations()) {
        if (!operation.done) {
            engine::log::Warning("Releasing a load before it completed: {}",
                                 operation.addresses.empty() ? "" : operation.addresses.front());
        }
        // One release per reference taken; the catalogue refuses once the handle is gone.
        for (int i = 0; i < operation.referenceCount && assets.Release(operation.id); ++i) {
        }
    }
    co_await engine::NextFrame();
}

engine::Task<void> First::TestBackApp() {
    // Requests within a second of an accepted one are ignored, so one hand-back does not send
    // "back" twice. The timer starts before the teardown is awaited, so the second counts from the
    // request.
    if (isTestBackApp)
        co_return;
    isTestBackApp = true;
    // Real time: a host that paused the game must not keep the guard up for ever.
    Platform::Current().Loop().After(
        lifetime_, 1.0, [this] { isTestBackApp = false; }, engine::TimeKind::Real);
    co_await TestRemoveAll();
    // Sent only after the teardown has finished, so the host gets control back with panels closed
    // and assets released.
    SendDataToFlutter({"back", ""});
}

void First::TestStartGame(const std::string& nowcode) {
    FlutterData fake;
    fake.code = "startdata";
    // The values follow the field order of FirstData: id, code, nowcode, sex, birthday, userid,
    // firstname, lastname, lang. The record goes through JSON and the normal receive path, so
    // asking twice for the same level is dropped as a repeat, while another level code starts a
    // new run.
    fake.data = Data{"42", "", nowcode, 1, "2021-5-5", "", "firstName", "lastname", "en"};
    ReceiveFlutterData(RecordJson::ToText(fake));
}

void First::SendDataToFlutter(const SendToFlutterData& data) {
    HostMessages::SendDataToFlutter(data);
}

void First::SendLogToFlutter(std::string_view data) {
    HostMessages::SendLogToFlutter(data);
}

}  // namespace sprout
