/*
 * Drives the panel manager through opening, hiding, showing and closing, and checks the exact
 * order of panel hooks. Probe panels write each hook into a shared log and can close themselves
 * from a chosen hook. Templates come from JSON files in a temporary folder, sprites from a fake
 * source, and a hand-stepped loop runs the asynchronous opens. A second fixture delays the
 * template load so that opens overlap or lose their host midway.
 */
#include "engine/ui/PanelManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/FolderTemplateSource.h"
#include "engine/ui/Image.h"
#include "engine/ui/Localization.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/PrefabError.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDriver.h"
#include "tests/support/TempFolder.h"

namespace engine::ui {
namespace {

using sprout::testing::TempFolder;
using Log = std::vector<std::string>;
using log::ScopedLogCapture;

struct ProbeData : PanelData {
    // Points at the fixture's log and does not own it. It stays null in a record the manager
    // creates by itself, and such a panel notes nothing.
    Log* log = nullptr;
    // Compared with the whole noted text, so a close in OnShow of an active panel is asked for
    // with "OnShow active".
    std::string closeIn;  // the hook that calls CloseSelf, if any
    int value = 0;
};

// Its value differs from ProbeData's default of 0, so a test can tell a fresh record from one
// taken over from here.
struct OtherData : PanelData {
    int value = 7;
};

// Records every hook as "<Name>.<hook>"; OnOpen and OnShow also record whether the node is
// active, which pins down where the manager activates it.
template <class Self>
class ProbePanel : public RecordPanel<ProbeData> {
  public:
    using RecordPanel::RecordPanel;
    // Remembers which record OnInit received, which may be of another class than mData. The tests
    // only compare the address and never read through it.
    PanelData* initRecord = nullptr;

  protected:
    void OnInit(PanelData* record) override {
        initRecord = record;
        Note("OnInit");
    }
    void OnOpen(PanelData*) override { Note(Owner().ActiveSelf() ? "OnOpen active" : "OnOpen"); }
    void OnShow() override { Note(Owner().ActiveSelf() ? "OnShow active" : "OnShow"); }
    void OnHide() override { Note("OnHide"); }
    void OnClose() override { Note("OnClose"); }
    void ClearUIComponents() override { Note("ClearUIComponents"); }

    // Writes the entry before it closes the panel, so the hooks run by the close come after the
    // hook that caused it. When closeIn is OnHide, this calls CloseSelf again from within a
    // running close.
    void Note(const std::string& hook) {
        if (!mData || !mData->log)
            return;
        mData->log->push_back(std::string(Self::Name) + "." + hook);
        if (mData->closeIn == hook)
            CloseSelf();
    }
};

class HomePanel final : public ProbePanel<HomePanel> {
  public:
    static constexpr std::string_view Name = "HomePanel";
    using ProbePanel::ProbePanel;
    Button* mStart = nullptr;
    Text* mTitle = nullptr;

  protected:
    // The base call comes first so that OnInit is logged even if a binding fails.
    void OnInit(PanelData* record) override {
        ProbePanel::OnInit(record);
        mStart = &BindChild<Button>("Start");
        mTitle = &BindChild<Text>("Title");
        // The listener goes through Note, so a click made by the driver appears in the same log as
        // the hooks.
        mStart->AddClickListener([this] { Note("Start clicked"); });
    }
    void ClearUIComponents() override {
        // The pointers refer to components in the panel's node tree, which is destroyed when the
        // panel closes, so they are dropped here.
        mStart = nullptr;
        mTitle = nullptr;
        ProbePanel::ClearUIComponents();
    }
};

class LoadingPanel final : public ProbePanel<LoadingPanel> {
  public:
    static constexpr std::string_view Name = "LoadingPanel";
    using ProbePanel::ProbePanel;
};

// Its template lacks the child it binds.
class BrokenPanel final : public ProbePanel<BrokenPanel> {
  public:
    static constexpr std::string_view Name = "BrokenPanel";
    using ProbePanel::ProbePanel;

  protected:
    void OnInit(PanelData* record) override {
        ProbePanel::OnInit(record);
        // The failed lookup throws out of OnInit, which makes the whole open fail.
        BindChild<Button>("Buttons/Ok");
    }
};

// No template file at all.
class GhostPanel final : public ProbePanel<GhostPanel> {
  public:
    static constexpr std::string_view Name = "GhostPanel";
    using ProbePanel::ProbePanel;
};

// Closes itself from a routine it hosts.
class TimedPanel final : public ProbePanel<TimedPanel> {
  public:
    static constexpr std::string_view Name = "TimedPanel";
    using ProbePanel::ProbePanel;

  protected:
    void OnShow() override {
        ProbePanel::OnShow();
        // The routine is bound to the panel's own node, so it cannot outlive the panel it closes.
        // Each OnShow would start another one.
        CloseLater().Forget(Owner().Life());
    }
    Task<void> CloseLater() {
        co_await Delay(0.5);
        CloseSelf();
        Note("after CloseSelf");  // still safe: destruction waits for the next frame
        co_await NextFrame();
        Note("resumed after close");  // never: the routine ends with the node
    }
};

// Gives templates to the manager after a delay, so opens overlap.
class SlowTemplates final : public TemplateSource {
  public:
    explicit SlowTemplates(TemplateSource& inner) : inner_(inner) {}
    // The address is taken by value so that the coroutine keeps its own copy across the delay.
    Task<std::shared_ptr<const nlohmann::ordered_json>> LoadTemplate(std::string address) override {
        // Counted before the delay, so a load that is interrupted while waiting is counted too.
        ++loads;
        co_await Delay(0.2);
        co_return co_await inner_.LoadTemplate(address);
    }
    int loads = 0;

  private:
    TemplateSource& inner_;
};

class FakeSprites final : public SpriteSource {
  public:
    Task<std::shared_ptr<const Texture>> LoadSprite(std::string address) override {
        // Recorded before the failure check, so addresses that fail are listed as well.
        requested.push_back(address);
        // This is a coroutine, so the exception reaches whoever awaits the task and not the plain
        // call.
        if (address.find("missing") != std::string::npos)
            throw std::runtime_error("no asset at " + address);
        co_return std::make_shared<const Texture>(4, 4);
    }
    std::vector<std::string> requested;
};

// Four images use three addresses: start.png appears twice, and the one with missing in its name
// makes the fake source throw. Start and Title are the children HomePanel binds.
constexpr const char* kHome = R"({
  "name": "HomePanel",
  "components": [ { "type": "Image", "sprite": "Assets/Art/home_bg.png" } ],
  "children": [
    { "name": "Start", "components": [ { "type": "Button" },
        { "type": "Image", "sprite": "Assets/Art/start.png" } ] },
    { "name": "Title", "components": [ { "type": "Text", "text": "小芽" } ] },
    { "name": "Badge", "components": [ { "type": "Image", "sprite": "Assets/Art/missing.png" } ] },
    { "name": "Again", "components": [ { "type": "Image", "sprite": "Assets/Art/start.png" } ] }
  ]
})";

struct UiPanels : ::testing::Test {
    UiPanels() {
        // These templates have a name and no children, which is why BrokenPanel finds nothing to
        // bind. GhostPanel is left out on purpose of its tests.
        for (const char* name : {"LoadingPanel", "BrokenPanel", "TimedPanel"})
            WriteTemplate(name, std::string(R"({"name": ")") + name + R"("})");
        WriteTemplate("HomePanel", kHome);
    }
    void WriteTemplate(const std::string& name, const std::string& json) {
        // Written under the address the manager asks for, so the folder source finds it there.
        // Writing the same name again replaces the template for later opens.
        dir.Write(PanelManager::TemplateAddress(name), json);
    }
    // Every record made here shares the fixture's log, so the entries of several panels appear in
    // one sequence.
    std::unique_ptr<ProbeData> Record(std::string closeIn = "", int value = 0) {
        auto record = std::make_unique<ProbeData>();
        record->log = &log;
        record->closeIn = std::move(closeIn);
        record->value = value;
        return record;
    }
    template <class T>
    T* Open(PanelLayer layer, std::unique_ptr<PanelData> record) {
        // Steps the loop until the open has finished. The result is null when the panel closed
        // itself on the way, and an error from the open is thrown here.
        return loop.Run(manager.OpenPanel<T>(layer, std::move(record)));
    }

    Log log;  // first: panels still note ClearUIComponents while the manager goes
    TempFolder dir;
    TestLoop loop;
    FolderTemplateSource files{dir.Path()};
    FakeSprites sprites;
    // Declared after the template and sprite sources it refers to, so it is destroyed before them.
    PanelManager manager{files, &sprites};
    // Paths given to the driver start at the manager's root, so they begin with the layer, as in
    // PopUI/LoadingPanel.
    UiDriver driver{manager.Root()};
};

// Template texts written as term keys show the current language and follow every change;
// texts that are no term are left as written.
TEST_F(UiPanels, TemplateTextsThatAreTermsFollowTheLanguage) {
    WriteTemplate("LoadingPanel", R"({"name": "LoadingPanel", "children": [
        { "name": "Caption", "components": [ { "type": "Text", "text": "加载中" } ] },
        { "name": "Percent", "components": [ { "type": "Text", "text": "0%" } ] },
        { "name": "OnlyZh", "components": [ { "type": "Text", "text": "仅中文" } ] } ]})");
    Localization localization;
    ASSERT_TRUE(localization.AddTerms(
        nlohmann::ordered_json::parse(
            R"({"加载中": {"zh": "加载中", "zh-HK": "載入中", "en": "Loading"},
                                            "仅中文": {"zh": "仅中文"}})"),
        "test terms"));
    // Set before the open, so the first texts must already use this language and not the default.
    localization.SetCurrentLanguage("zh-HK");
    manager.SetLocalization(&localization);
    ScopedLogCapture quiet;
    ASSERT_NE(Open<LoadingPanel>(PanelLayer::PopUI, Record()), nullptr);
    const std::string panel = "PopUI/LoadingPanel/";
    EXPECT_EQ(driver.ReadText(panel + "Caption"), "載入中");
    EXPECT_EQ(driver.ReadText(panel + "Percent"), "0%");
    // This term has only a zh text. With no entry for zh-HK the key itself is shown.
    EXPECT_EQ(driver.ReadText(panel + "OnlyZh"), "仅中文");

    localization.SetCurrentLanguage("en");
    EXPECT_EQ(driver.ReadText(panel + "Caption"), "Loading");
    EXPECT_EQ(driver.ReadText(panel + "OnlyZh"), "仅中文") << "no English text: the term shows";

    auto* caption = driver.Require(panel + "Caption").GetComponent<LocalizedText>();
    ASSERT_NE(caption, nullptr);
    // A new term takes effect at once, without a language change.
    caption->SetTerm("仅中文");
    EXPECT_EQ(driver.ReadText(panel + "Caption"), "仅中文");

    // After the close, the language change below must no longer reach the destroyed text
    // components.
    manager.ClosePanel<LoadingPanel>();
    loop.Step();
    localization.SetCurrentLanguage("zh");  // nothing is left to update, and nothing breaks
    EXPECT_FALSE(manager.IsOpen<LoadingPanel>());
}

TEST_F(UiPanels, FirstOpenInitsOpensActivatesAndShows) {
    ScopedLogCapture quiet;  // the template names a missing sprite
    auto record = Record("", 42);
    // Ownership of the record moves into the open, so the raw address is kept for the comparisons
    // below.
    ProbeData* passed = record.get();
    HomePanel* home = Open<HomePanel>(PanelLayer::Common, std::move(record));

    ASSERT_NE(home, nullptr);
    // The missing "active" after OnOpen matters: the node is still inactive there and is switched
    // on just before OnShow. OnOpen can therefore fill the panel before it becomes visible.
    EXPECT_EQ(log, (Log{"HomePanel.OnInit", "HomePanel.OnOpen", "HomePanel.OnShow active"}));
    EXPECT_EQ(manager.GetPanel<HomePanel>(), home);
    EXPECT_TRUE(manager.IsOpen<HomePanel>());
    EXPECT_EQ(home->PanelName(), "HomePanel");
    EXPECT_EQ(home->mData, passed);
    EXPECT_EQ(home->initRecord, passed);
    EXPECT_EQ(home->mData->value, 42);
    EXPECT_EQ(&home->Owner(), manager.Root().Find("Common/HomePanel"));
    // The panel's root is stretched over its layer, hence the full 1920 × 1080 rect.
    EXPECT_EQ(home->Owner().Transform(), RectTransform::Stretch());
    EXPECT_EQ(home->Owner().WorldRect(), (Rect{0, 0, 1920, 1080}));

    driver.Click("Common/HomePanel/Start");
    EXPECT_EQ(log.back(), "HomePanel.Start clicked");
    EXPECT_EQ(driver.ReadText("Common/HomePanel/Title"), "小芽");
}

TEST_F(UiPanels, SpritesOfTheTemplateAreLoadedOnceAndAFailureOnlyLogged) {
    ScopedLogCapture capture;
    Open<HomePanel>(PanelLayer::Common, Record());
    // Requests follow the template from the root through the children in order. Again uses the
    // same address as Start and causes no fourth request.
    EXPECT_EQ(sprites.requested,
              (std::vector<std::string>{"Assets/Art/home_bg.png", "Assets/Art/start.png",
                                        "Assets/Art/missing.png"}));
    Node& panel = *manager.Root().Find("Common/HomePanel");
    EXPECT_NE(panel.Find("Start")->GetComponent<Image>()->Sprite(), nullptr);
    // Equal pointers show that both images share one loaded texture.
    EXPECT_EQ(panel.Find("Again")->GetComponent<Image>()->Sprite(),
              panel.Find("Start")->GetComponent<Image>()->Sprite());
    // The failed sprite leaves its image empty while the panel opens normally; the log entry names
    // both the sprite and the panel.
    EXPECT_EQ(panel.Find("Badge")->GetComponent<Image>()->Sprite(), nullptr);
    EXPECT_EQ(driver.ReadSprite("Common/HomePanel/Badge"), "missing");
    EXPECT_TRUE(capture.Contains("Sprite Assets/Art/missing.png of HomePanel not loaded"));
}

TEST_F(UiPanels, ARecordOfAnotherClassGivesAFreshDefaultRecord) {
    auto other = std::make_unique<OtherData>();
    PanelData* passed = other.get();
    LoadingPanel* loading = Open<LoadingPanel>(PanelLayer::PopUI, std::move(other));
    ASSERT_NE(loading->mData, nullptr);
    EXPECT_NE(static_cast<PanelData*>(loading->mData), passed);
    // The default of 0, and not the 7 of OtherData: nothing was carried over from the record of
    // the wrong class.
    EXPECT_EQ(loading->mData->value, 0);
    EXPECT_EQ(loading->initRecord, passed);  // OnInit still sees what the opener passed
    // A null record is accepted as well, and the panel that is already open is returned.
    LoadingPanel* none = Open<LoadingPanel>(PanelLayer::PopUI, nullptr);
    EXPECT_EQ(none, loading);
}

TEST_F(UiPanels, ReopenMovesLayerAndSkipsInit) {
    ScopedLogCapture quiet;
    HomePanel* first = Open<HomePanel>(PanelLayer::Common, Record("", 1));
    // Hiding keeps the panel registered, so the next open reuses it. That is why OnInit appears
    // only once in the log.
    manager.HidePanel<HomePanel>();
    HomePanel* again = Open<HomePanel>(PanelLayer::PopUI, Record("", 2));
    EXPECT_EQ(again, first);
    EXPECT_EQ(log, (Log{"HomePanel.OnInit", "HomePanel.OnOpen", "HomePanel.OnShow active",
                        "HomePanel.OnHide", "HomePanel.OnOpen", "HomePanel.OnShow active"}));
    // The node itself is moved to the new layer, and the old layer is left empty.
    EXPECT_EQ(first->Owner().Parent(), &manager.LayerNode(PanelLayer::PopUI));
    EXPECT_EQ(manager.LayerNode(PanelLayer::Common).ChildCount(), 0u);
    EXPECT_EQ(first->mData->value, 1);             // the record of the first open stays
    Open<HomePanel>(PanelLayer::PopUI, Record());  // shown already: open and show again
    // Six entries from before plus OnOpen and OnShow. No OnHide comes between, although the panel
    // was already visible.
    EXPECT_EQ(log.size(), 8u);
}

TEST_F(UiPanels, OpenedListenersHearEveryFinishedOpenAfterOnShow) {
    ScopedLogCapture quiet;
    manager.AddOpenedListener([&](Panel* panel) { log.push_back(panel->PanelName() + " opened"); });
    // Registered after the working listener. Its exception must not turn a finished open into a
    // failed one.
    const ListenerId failing =
        manager.AddOpenedListener([](Panel*) { throw std::runtime_error("observer broke"); });
    Open<HomePanel>(PanelLayer::Common, Record());
    Open<HomePanel>(PanelLayer::PopUI, Record());                    // a re-open
    // The panel is gone again before its open has finished, so no "LoadingPanel opened" entry may
    // appear.
    Open<LoadingPanel>(PanelLayer::PopUI, Record("OnShow active"));  // closed by its OnShow
    EXPECT_EQ(log, (Log{"HomePanel.OnInit", "HomePanel.OnOpen", "HomePanel.OnShow active",
                        "HomePanel opened", "HomePanel.OnOpen active", "HomePanel.OnShow active",
                        "HomePanel opened", "LoadingPanel.OnInit", "LoadingPanel.OnOpen",
                        "LoadingPanel.OnShow active", "LoadingPanel.OnHide", "LoadingPanel.OnClose",
                        "LoadingPanel.ClearUIComponents"}));
    // A throwing observer is logged; the panel stays open.
    EXPECT_TRUE(quiet.Contains("Panel HomePanel opened listener failed: observer broke"));
    EXPECT_TRUE(manager.IsOpen<HomePanel>());
    manager.RemoveOpenedListener(failing);
}

TEST_F(UiPanels, HideKeepsThePanelAndShowBringsItBack) {
    LoadingPanel* panel = Open<LoadingPanel>(PanelLayer::PopUI, Record());
    log.clear();
    manager.HidePanel<LoadingPanel>();
    EXPECT_FALSE(driver.IsActive("PopUI/LoadingPanel"));
    EXPECT_TRUE(manager.IsOpen<LoadingPanel>());
    manager.ShowPanel<LoadingPanel>();
    EXPECT_TRUE(driver.IsActive("PopUI/LoadingPanel"));
    // Showing a hidden panel runs OnShow alone; OnOpen belongs to opening.
    EXPECT_EQ(log, (Log{"LoadingPanel.OnHide", "LoadingPanel.OnShow active"}));
    EXPECT_EQ(manager.GetPanel<LoadingPanel>(), panel);
    // HomePanel was never opened here. Hide and show ignore it and do not open it.
    manager.HidePanel<HomePanel>();  // not registered: nothing
    manager.ShowPanel<HomePanel>();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(UiPanels, CloseHidesClosesDestroysAndUnregisters) {
    ScopedLogCapture quiet;
    HomePanel* home = Open<HomePanel>(PanelLayer::Common, Record());
    // The handle outlives the node and can tell afterwards that it was destroyed.
    NodeHandle node = home->Owner().Handle();
    log.clear();
    manager.ClosePanel<HomePanel>();
    // Hide, close, clear: the component pointers are still set during OnHide and OnClose. When the
    // close comes from outside a hook, all three run before ClosePanel returns.
    EXPECT_EQ(log, (Log{"HomePanel.OnHide", "HomePanel.OnClose", "HomePanel.ClearUIComponents"}));
    EXPECT_FALSE(manager.IsOpen<HomePanel>());
    EXPECT_EQ(node.Get(), nullptr);
    EXPECT_FALSE(driver.Exists("Common/HomePanel"));
    manager.ClosePanel<HomePanel>();  // not registered: nothing
    manager.ClosePanel<LoadingPanel>();
    EXPECT_EQ(log.size(), 3u);

    // A later open builds a new one and inits it again.
    log.clear();
    Open<HomePanel>(PanelLayer::Common, Record());
    EXPECT_EQ(log.front(), "HomePanel.OnInit");
}

TEST_F(UiPanels, CloseAllClosesEveryPanelInOrderOfOpening) {
    ScopedLogCapture quiet;
    Open<LoadingPanel>(PanelLayer::PopUI, Record());
    Open<HomePanel>(PanelLayer::Common, Record());
    // The hidden panel shows below that closing runs OnHide even when the panel is not visible.
    manager.HidePanel<HomePanel>();
    log.clear();
    manager.CloseAllPanels();
    // The order is that of opening and does not depend on the layer or on visibility.
    EXPECT_EQ(log,
              (Log{"LoadingPanel.OnHide", "LoadingPanel.OnClose", "LoadingPanel.ClearUIComponents",
                   "HomePanel.OnHide", "HomePanel.OnClose", "HomePanel.ClearUIComponents"}));
    EXPECT_TRUE(manager.OpenPanelNames().empty());
    EXPECT_EQ(manager.LayerNode(PanelLayer::Common).ChildCount(), 0u);
    EXPECT_EQ(manager.LayerNode(PanelLayer::PopUI).ChildCount(), 0u);
}

// The cases differ in the stage at which the close arrives. From OnInit, OnOpen and OnShow are
// skipped but OnHide and OnClose still run. From OnShow the full sequence runs. From OnHide the
// second request adds no entries.
TEST_F(UiPanels, CloseSelfFromInsideAHookIsSafe) {
    struct Case {
        const char* hook;
        Log expected;
    };
    const Case cases[] = {
        {"OnShow active",
         {"LoadingPanel.OnInit", "LoadingPanel.OnOpen", "LoadingPanel.OnShow active",
          "LoadingPanel.OnHide", "LoadingPanel.OnClose", "LoadingPanel.ClearUIComponents"}},
        {"OnInit",
         {"LoadingPanel.OnInit", "LoadingPanel.OnHide", "LoadingPanel.OnClose",
          "LoadingPanel.ClearUIComponents"}},
        {"OnHide",  // a close inside the close's own OnHide is part of it
         {"LoadingPanel.OnInit", "LoadingPanel.OnOpen", "LoadingPanel.OnShow active",
          "LoadingPanel.OnHide", "LoadingPanel.OnClose", "LoadingPanel.ClearUIComponents"}},
    };
    for (const auto& c : cases) {
        log.clear();
        LoadingPanel* panel = Open<LoadingPanel>(PanelLayer::Common, Record(c.hook));
        // An open never runs OnHide, so this panel is still there and needs a close to trigger the
        // hook. In the other cases the panel closed itself during the open, so the caller receives
        // null and no stale pointer.
        if (std::string(c.hook) == "OnHide") {
            ASSERT_NE(panel, nullptr);
            manager.ClosePanel<LoadingPanel>();
        } else {
            EXPECT_EQ(panel, nullptr) << c.hook;
        }
        EXPECT_EQ(log, c.expected) << c.hook;
        EXPECT_FALSE(manager.IsOpen<LoadingPanel>()) << c.hook;
        EXPECT_EQ(manager.LayerNode(PanelLayer::Common).ChildCount(), 0u) << c.hook;
    }
}

TEST_F(UiPanels, CloseSelfFromOnHideOfAHideClosesThePanel) {
    LoadingPanel* panel = Open<LoadingPanel>(PanelLayer::Common, Record("OnHide"));
    ASSERT_NE(panel, nullptr);
    NodeHandle node = panel->Owner().Handle();
    log.clear();
    // Here a plain hide turns into a close halfway through. The node must already be gone when
    // HidePanel returns, although the request came from inside its own hook.
    manager.HidePanel<LoadingPanel>();
    EXPECT_FALSE(manager.IsOpen<LoadingPanel>());
    EXPECT_EQ(node.Get(), nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "LoadingPanel.ClearUIComponents");
    EXPECT_EQ(manager.LayerNode(PanelLayer::Common).ChildCount(), 0u);
}

TEST_F(UiPanels, CloseSelfFromARoutineOfThePanelEndsTheRoutine) {
    Open<TimedPanel>(PanelLayer::Common, Record());
    // The panel waits 0.5 seconds, about 30 steps, so the limit of 120 leaves room and still ends
    // the test if the close never happens.
    ASSERT_TRUE(loop.StepUntil([&] { return !manager.IsOpen<TimedPanel>(); }, 120));
    // Gives the postponed destruction time to run, and a surviving routine time to write its
    // second note.
    loop.Steps(5);
    // OnHide and OnClose run inside CloseSelf, before it returns to the routine. ClearUIComponents
    // follows only after "after CloseSelf", because it belongs to the later destruction.
    EXPECT_EQ(log, (Log{"TimedPanel.OnInit", "TimedPanel.OnOpen", "TimedPanel.OnShow active",
                        "TimedPanel.OnHide", "TimedPanel.OnClose", "TimedPanel.after CloseSelf",
                        "TimedPanel.ClearUIComponents"}));
    EXPECT_EQ(manager.LayerNode(PanelLayer::Common).ChildCount(), 0u);
}

TEST_F(UiPanels, FailedOpensSurfaceToTheAwaiterAndRegisterNothing) {
    struct Case {
        const char* what;
        // Holds a coroutine lambda that refers to its own captures while it is suspended. The
        // copies in the cases array live until the end of the loop, longer than the task run from
        // them.
        std::function<Task<void>()> open;
        std::string message;
        Log hooks;
    };
    auto ghost = [&]() -> Task<void> { co_await manager.OpenPanel<GhostPanel>(); };
    auto broken = [&]() -> Task<void> {
        co_await manager.OpenPanel<BrokenPanel>(PanelLayer::Common, Record());
    };
    const Case cases[] = {
        {"missing template",
         ghost,
         "template \"Assets/ProjectAssets/UI/Art/UIPrefab/GhostPanel.prefab\" not found",
         {}},
        {"missing bound child",
         broken,
         "panel BrokenPanel: no child at \"Buttons/Ok\"",
         {"BrokenPanel.OnInit", "BrokenPanel.ClearUIComponents"}},
    };
    for (const auto& c : cases) {
        log.clear();
        try {
            loop.Run(c.open());
            ADD_FAILURE() << "no error for " << c.what;
        } catch (const std::exception& e) {
            // Only a part of the text is compared, so the error may carry more context around it.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // A panel that fails in OnInit is still cleaned up with ClearUIComponents. OnHide and
        // OnClose are left out because it never opened.
        EXPECT_EQ(log, c.hooks) << c.what;
        EXPECT_TRUE(manager.OpenPanelNames().empty()) << c.what;
        EXPECT_EQ(manager.LayerNode(PanelLayer::Common).ChildCount(), 0u) << c.what;
    }
    // Nothing is left half-loaded: once the template exists, the panel opens.
    WriteTemplate("GhostPanel", R"({"name": "GhostPanel"})");
    EXPECT_NE(Open<GhostPanel>(PanelLayer::Common, Record()), nullptr);
}

TEST_F(UiPanels, AnInvalidTemplateNamesThePanelAndThePlace) {
    // The first child has no name. The error gives its place as a path into the JSON, with the
    // child's index 0.
    WriteTemplate("LoadingPanel", R"({"name": "LoadingPanel", "children": [{"active": true}]})");
    try {
        Open<LoadingPanel>(PanelLayer::Common, Record());
        ADD_FAILURE() << "no error";
    } catch (const PrefabError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "prefab \"LoadingPanel\" at /children/0/name: missing (required)");
    }
    EXPECT_FALSE(manager.IsOpen<LoadingPanel>());
}

// Adds a second manager that reads the same template files through the delayed source. It has no
// sprite source. Its panels write to the same log, which belongs to the base fixture and therefore
// outlives this manager.
struct UiSlowPanels : UiPanels {
    SlowTemplates slow{files};
    PanelManager slowManager{slow};
};

TEST_F(UiSlowPanels, TwoOpensOfOneClassAtOnceGiveOnePanel) {
    Lifetime host;
    std::vector<LoadingPanel*> finished;
    for (int i = 0; i < 2; ++i) {
        // Both calls return while the template is still loading, so the second open starts before
        // the first has a panel.
        slowManager.OpenPanelRoutine<LoadingPanel>(host, PanelLayer::Common, Record(),
                                                   [&](LoadingPanel* p) { finished.push_back(p); });
    }
    ASSERT_TRUE(loop.StepUntil([&] { return finished.size() == 2; }, 120));
    // The second open waits for the load in progress and does not start its own.
    EXPECT_EQ(slow.loads, 1);
    EXPECT_NE(finished[0], nullptr);
    EXPECT_EQ(finished[0], finished[1]);
    EXPECT_EQ(slowManager.LayerNode(PanelLayer::Common).ChildCount(), 1u);
    // The first open builds the panel. The second then acts as a re-open, so OnInit is not
    // repeated and the node is already active in its OnOpen.
    EXPECT_EQ(log, (Log{"LoadingPanel.OnInit", "LoadingPanel.OnOpen", "LoadingPanel.OnShow active",
                        "LoadingPanel.OnOpen active", "LoadingPanel.OnShow active"}));
}

TEST_F(UiSlowPanels, ARoutineWhoseHostEndsWhileLoadingLeavesNothingBehind) {
    auto host = std::make_unique<Lifetime>();
    bool finished = false;
    slowManager.OpenPanelRoutine<LoadingPanel>(*host, PanelLayer::Common, Record(),
                                               [&](LoadingPanel*) { finished = true; });
    // One step lets the load begin. Its delay is 0.2 seconds, about 12 steps, so the host ends in
    // the middle of it.
    loop.Step();
    host.reset();
    // Runs well past the end of the delay, so a routine that had survived would have finished and
    // set the flag.
    loop.Steps(30);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(slowManager.IsOpen<LoadingPanel>());
    // The interrupted load does not block the next open.
    LoadingPanel* panel =
        loop.Run(slowManager.OpenPanel<LoadingPanel>(PanelLayer::Common, Record()));
    EXPECT_NE(panel, nullptr);
    // The first entry in the log is this OnInit: the interrupted open ran no hooks, and the new
    // one starts from the beginning.
    EXPECT_EQ(log.front(), "LoadingPanel.OnInit");
}

}  // namespace
}  // namespace engine::ui
