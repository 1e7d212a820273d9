// The panel manager: opens, hides, shows and closes panels (Panel.h) by class, on layers under
// one UI root node ("UIRoot", with a container per PanelLayer: "Common" below "PopUI").
//
// A panel class T has `static constexpr std::string_view Name`; its template is loaded through
// the TemplateSource from TemplateAddress(T::Name) and built with the PrefabInstantiator (the
// template's sprites are then loaded through the SpriteSource, when there is one; a sprite that
// fails is logged and left empty). At most one panel per class is registered.
//
// Hook order:
//   first open  load, instantiate under the layer (stretched to it, inactive), register,
//               OnInit(record) → OnOpen(record) → activate → OnShow()
//   re-open     (registered, shown or hidden) move to the requested layer if it differs,
//               OnOpen(record) → activate → OnShow(); OnInit is not called again
//   hide        OnHide() → deactivate; stays registered
//   show        activate → OnShow()
//   close       OnHide() → deactivate → OnClose() → unregister → destroy the node (which calls
//               ClearUIComponents); nothing when not registered
// A second open of a class while its first open is loading waits for it, then re-opens.
//
// OpenPanel's await completes after OnShow returns, with the panel, or with nullptr when the
// panel was closed by its own hooks on the way. Failures surface to the awaiter as exceptions
// (a template that cannot be loaded or is invalid, a hook that throws on the first open, such as
// a missing bound child) and leave nothing registered.
//
// Closing from inside: a close while any panel hook runs, and every CloseSelf (which may come
// from a routine of the panel), runs the hooks and unregisters at once but destroys the node only
// when the outermost hook returns or in the next frame, so the panel's own code never runs on a
// destroyed object. Destroying a node ends its Lifetime: routines hosted by the panel's node stop.
//
// Main thread only, with a FrameLoop. The manager must outlive the opens it started.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/core/Task.h"
#include "engine/ui/ListenerList.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Node.h"
#include "engine/ui/Panel.h"
#include "engine/ui/PanelData.h"
#include "engine/ui/PanelLayer.h"
#include "engine/ui/PrefabInstantiator.h"
#include "engine/ui/SpriteSource.h"
#include "engine/ui/TemplateSource.h"

namespace engine::ui {

class PanelManager {
  public:
    // The sources are not owned and must outlive the manager; `sprites` may be null.
    explicit PanelManager(TemplateSource& templates, SpriteSource* sprites = nullptr);
    ~PanelManager();
    PanelManager(const PanelManager&) = delete;
    PanelManager& operator=(const PanelManager&) = delete;

    static std::string TemplateAddress(std::string_view panelName);

    Node& Root() { return *root_; }
    Node& LayerNode(PanelLayer layer);
    // For component types of later layers of the engine (see PrefabInstantiator).
    PrefabInstantiator& Instantiator() { return instantiator_; }
    // Template texts that are terms of `localization` follow its language (LocalizedText). None
    // by default; the localisation must outlive the manager's panels.
    void SetLocalization(Localization* localization) { localization_ = localization; }

    template <class T>
    Task<T*> OpenPanel(PanelLayer layer = PanelLayer::Common,
                       std::unique_ptr<PanelData> record = nullptr) {
        static_assert(std::is_base_of_v<Panel, T>);
        Panel* panel = co_await Open(std::string(T::Name), layer, std::move(record),
                                     [](Node& node) -> Panel& { return node.AddComponent<T>(); });
        co_return static_cast<T*>(panel);
    }

    // The same as a routine hosted by `host` (it stops when the host's Lifetime ends); a
    // failure is logged. `onFinished` runs after OnShow, with the panel or nullptr.
    template <class T>
    void OpenPanelRoutine(Lifetime& host, PanelLayer layer, std::unique_ptr<PanelData> record,
                          std::function<void(T*)> onFinished = {}) {
        OpenRoutine<T>(layer, std::move(record), std::move(onFinished)).Forget(host);
    }

    template <class T>
    void HidePanel() {
        Hide(T::Name);
    }
    template <class T>
    void ShowPanel() {
        Show(T::Name);
    }
    template <class T>
    void ClosePanel() {
        Close(T::Name, false);
    }
    template <class T>
    T* GetPanel() const {
        return static_cast<T*>(Get(T::Name));
    }
    // Registered, shown or hidden.
    template <class T>
    bool IsOpen() const {
        return Get(T::Name) != nullptr;
    }

    void CloseAllPanels();
    // Registered panels' names, in order of registration.
    std::vector<std::string> OpenPanelNames() const;

    // Builds a template that is not a panel (a list item, an effect) the way panels are built:
    // instantiated, texts localised, sprites and the build steps' assets loaded. The subtree is
    // not in the tree yet; the caller adds it. Failures as for OpenPanel.
    Task<std::unique_ptr<Node>> BuildTemplate(std::string address, std::string name);
    // A step run on every template built, after its sprites (audio clips, for one): an engine
    // layer above this one registers it. A step's failure is its own to log.
    using BuildStep = std::function<Task<void>(Node&)>;
    void AddBuildStep(BuildStep step) { buildSteps_.push_back(std::move(step)); }

    // Called with the panel after its OnShow whenever an open or re-open finishes with the panel
    // still registered (the runner's screenshots hang here).
    ListenerId AddOpenedListener(std::function<void(Panel*)> listener) {
        return opened_.Add(std::move(listener));
    }
    void RemoveOpenedListener(ListenerId id) { opened_.Remove(id); }

    // The same by class name.
    void Hide(std::string_view name);
    void Show(std::string_view name);
    void Close(std::string_view name) { Close(name, false); }
    Panel* Get(std::string_view name) const;

  private:
    friend class Panel;
    struct Entry {
        std::uint64_t id;
        std::string name;
        Panel* panel;
        bool closing = false;
    };
    using Factory = std::function<Panel&(Node&)>;

    template <class T>
    Task<void> OpenRoutine(PanelLayer layer, std::unique_ptr<PanelData> record,
                           std::function<void(T*)> onFinished) {
        T* panel = co_await OpenPanel<T>(layer, std::move(record));
        if (onFinished)
            onFinished(panel);
    }

    Task<Panel*> Open(std::string name, PanelLayer layer, std::unique_ptr<PanelData> record,
                      Factory create);
    Task<std::unique_ptr<Node>> Build(std::string address, std::string name);
    Task<void> LoadSprites(Node& subtree);
    void LocalizeTexts(Node& subtree);
    void NotifyOpened(Panel& panel);
    Panel* Reopen(Entry& entry, PanelLayer layer, PanelData* record);
    void Close(std::string_view name, bool fromInside);
    void CloseFromInside(std::string_view name) { Close(name, true); }
    Entry* Find(std::string_view name);
    bool Registered(std::uint64_t id) const;
    bool Loading(std::string_view name) const;
    template <class F>
    void RunHook(F&& hook);
    void Bury(Node& node);
    void FlushGraveyard();

    TemplateSource& templates_;
    SpriteSource* sprites_;
    Localization* localization_ = nullptr;
    std::vector<BuildStep> buildSteps_;
    PrefabInstantiator instantiator_;
    std::unique_ptr<Node> root_;
    std::vector<Entry> registry_;
    std::vector<std::string> loading_;
    std::vector<std::unique_ptr<Node>> graveyard_;
    std::uint64_t nextId_ = 1;
    int hookDepth_ = 0;
    bool flushQueued_ = false;
    ListenerList<Panel*> opened_;
    Lifetime lifetime_;
};

}  // namespace engine::ui
