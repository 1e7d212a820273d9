#include "engine/ui/PanelManager.h"

#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <map>

#include "engine/core/Awaiters.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"

namespace engine::ui {

namespace {

constexpr std::string_view kTemplateFolder = "Assets/ProjectAssets/UI/Art/UIPrefab/";

}  // namespace

PanelManager::PanelManager(TemplateSource& templates, SpriteSource* sprites)
    : templates_(templates), sprites_(sprites), root_(std::make_unique<Node>("UIRoot")) {
    root_->Transform() = RectTransform::Stretch();
    for (PanelLayer layer : {PanelLayer::Common, PanelLayer::PopUI}) {
        Node& container = root_->AddChild(std::string(LayerName(layer)));
        container.Transform() = RectTransform::Stretch();
    }
}

PanelManager::~PanelManager() {
    // Nodes go first, while the registry they might reach through CloseSelf still exists.
    registry_.clear();
    graveyard_.clear();
    root_.reset();
}

std::string PanelManager::TemplateAddress(std::string_view panelName) {
    return std::string(kTemplateFolder) + std::string(panelName) + ".prefab";
}

Node& PanelManager::LayerNode(PanelLayer layer) {
    return *root_->Find(LayerName(layer));
}

PanelManager::Entry* PanelManager::Find(std::string_view name) {
    auto it = std::find_if(registry_.begin(), registry_.end(),
                           [&](const Entry& e) { return e.name == name; });
    return it == registry_.end() ? nullptr : &*it;
}

Panel* PanelManager::Get(std::string_view name) const {
    auto it = std::find_if(registry_.begin(), registry_.end(),
                           [&](const Entry& e) { return e.name == name; });
    return it == registry_.end() ? nullptr : it->panel;
}

bool PanelManager::Registered(std::uint64_t id) const {
    return std::any_of(registry_.begin(), registry_.end(),
                       [&](const Entry& e) { return e.id == id; });
}

bool PanelManager::Loading(std::string_view name) const {
    return std::find(loading_.begin(), loading_.end(), name) != loading_.end();
}

std::vector<std::string> PanelManager::OpenPanelNames() const {
    std::vector<std::string> names;
    for (const auto& entry : registry_)
        names.push_back(entry.name);
    return names;
}

template <class F>
void PanelManager::RunHook(F&& hook) {
    struct Depth {
        PanelManager& manager;
        ~Depth() {
            if (--manager.hookDepth_ == 0)
                manager.FlushGraveyard();
        }
    } depth{*this};
    ++hookDepth_;
    hook();
}

Task<Panel*> PanelManager::Open(std::string name, PanelLayer layer,
                                std::unique_ptr<PanelData> record, Factory create) {
    // A named awaiter, not a temporary: g++ 12 destroys some temporaries of a co_await twice.
    WaitUntil othersLoaded([this, &name] { return !Loading(name); });
    co_await othersLoaded;
    PanelData* passed = record.get();
    if (Entry* entry = Find(name))
        co_return Reopen(*entry, layer, passed);

    // Loading: later opens of this class wait (above). Cleared however this frame ends.
    loading_.push_back(name);
    struct LoadingMark {
        PanelManager& manager;
        const std::string& name;
        ~LoadingMark() {
            auto it = std::find(manager.loading_.begin(), manager.loading_.end(), name);
            if (it != manager.loading_.end())
                manager.loading_.erase(it);
        }
    } mark{*this, name};

    std::unique_ptr<Node> built = co_await Build(TemplateAddress(name), name);
    built->Transform() = RectTransform::Stretch();

    Node& node = LayerNode(layer).AddChild(std::move(built));
    Panel& panel = create(node);
    panel.name_ = name;
    panel.manager_ = this;
    std::uint64_t id = nextId_++;
    registry_.push_back({id, name, &panel});
    try {
        panel.AdoptRecord(record);
        RunHook([&] { panel.OnInit(passed); });
        if (!Registered(id))
            co_return nullptr;
        RunHook([&] { panel.OnOpen(passed); });
        if (!Registered(id))
            co_return nullptr;
        node.SetActive(true);
        RunHook([&] { panel.OnShow(); });
    } catch (...) {
        if (Registered(id)) {
            std::erase_if(registry_, [&](const Entry& e) { return e.id == id; });
            Bury(node);
            FlushGraveyard();
        }
        throw;
    }
    if (Registered(id))
        NotifyOpened(panel);
    co_return Registered(id) ? &panel : nullptr;
}

Panel* PanelManager::Reopen(Entry& entry, PanelLayer layer, PanelData* record) {
    std::uint64_t id = entry.id;
    Panel& panel = *entry.panel;
    Node& node = panel.Owner();
    Node& container = LayerNode(layer);
    if (node.Parent() != &container)
        node.SetParent(container);
    RunHook([&] { panel.OnOpen(record); });
    if (!Registered(id))
        return nullptr;
    node.SetActive(true);
    RunHook([&] { panel.OnShow(); });
    if (!Registered(id))
        return nullptr;
    NotifyOpened(panel);
    return Registered(id) ? &panel : nullptr;
}

void PanelManager::NotifyOpened(Panel& panel) {
    // An observer's fault is not the open's: the panel stays open.
    try {
        opened_.Invoke(&panel);
    } catch (const std::exception& e) {
        log::Error("Panel {} opened listener failed: {}", panel.PanelName(), e.what());
    }
}

Task<std::unique_ptr<Node>> PanelManager::BuildTemplate(std::string address, std::string name) {
    std::unique_ptr<Node> built = co_await Build(std::move(address), std::move(name));
    built->SetActive(true);
    co_return built;
}

Task<std::unique_ptr<Node>> PanelManager::Build(std::string address, std::string name) {
    std::shared_ptr<const nlohmann::ordered_json> prefab =
        co_await templates_.LoadTemplate(address);
    if (!prefab)
        throw std::runtime_error("template " + address + " is empty");
    std::unique_ptr<Node> built = instantiator_.Build(*prefab, name);
    // Inactive while its assets load: nothing of it shows or plays half-made.
    built->SetActive(false);
    LocalizeTexts(*built);
    co_await LoadSprites(*built);
    for (const BuildStep& step : buildSteps_)
        co_await step(*built);
    co_return built;
}

void PanelManager::LocalizeTexts(Node& subtree) {
    if (!localization_)
        return;
    std::vector<Node*> terms;
    subtree.Walk([&](Node& node) {
        auto* text = node.GetComponent<Text>();
        if (text && !node.GetComponent<LocalizedText>() && localization_->HasTerm(text->Value()))
            terms.push_back(&node);
    });
    // Collected first, then given their component, so the walk sees the tree unchanged.
    for (Node* node : terms)
        node->AddComponent<LocalizedText>(*localization_, node->GetComponent<Text>()->Value());
}

Task<void> PanelManager::LoadSprites(Node& subtree) {
    if (!sprites_)
        co_return;
    std::vector<Image*> images;
    subtree.Walk([&](Node& node) {
        if (auto* image = node.GetComponent<Image>();
            image && !image->Sprite() && !image->SpriteAddress().empty())
            images.push_back(image);
    });
    // Each address once; the subtree is not in the tree yet, so nothing else can touch it.
    std::map<std::string, std::shared_ptr<const Texture>> loaded;
    for (Image* image : images) {
        const std::string& address = image->SpriteAddress();
        auto it = loaded.find(address);
        if (it == loaded.end()) {
            std::shared_ptr<const Texture> texture;
            try {
                texture = co_await sprites_->LoadSprite(address);
            } catch (const std::exception& e) {
                log::Error("Sprite {} of {} not loaded: {}", address, subtree.Name(), e.what());
            }
            it = loaded.emplace(address, std::move(texture)).first;
        }
        image->SetSprite(it->second, image->SpriteName());
    }
}

void PanelManager::Hide(std::string_view name) {
    Entry* entry = Find(name);
    if (!entry)
        return;
    std::uint64_t id = entry->id;
    Panel& panel = *entry->panel;
    RunHook([&] { panel.OnHide(); });
    // A hook that closed the panel has destroyed it already.
    if (Registered(id))
        panel.Owner().SetActive(false);
}

void PanelManager::Show(std::string_view name) {
    Entry* entry = Find(name);
    if (!entry)
        return;
    Panel& panel = *entry->panel;
    panel.Owner().SetActive(true);
    RunHook([&] { panel.OnShow(); });
}

void PanelManager::Close(std::string_view name, bool fromInside) {
    Entry* entry = Find(name);
    if (!entry || entry->closing)
        return;  // a close from the panel's own OnHide or OnClose is part of this one
    entry->closing = true;
    std::uint64_t id = entry->id;
    Panel& panel = *entry->panel;
    Node& node = panel.Owner();
    {
        // Counted as a hook, so the node outlives both hooks even when they close others.
        struct Depth {
            int& depth;
            ~Depth() { --depth; }
        } depth{++hookDepth_};
        // A close always completes: a hook that throws is logged, not passed on.
        auto run = [&](const char* hook, auto&& call) {
            try {
                call();
            } catch (const std::exception& e) {
                log::Error("Panel {} {} failed while closing: {}", panel.PanelName(), hook,
                           e.what());
            }
        };
        run("OnHide", [&] { panel.OnHide(); });
        node.SetActive(false);
        run("OnClose", [&] { panel.OnClose(); });
        // Entries may have moved while the hooks opened or closed other panels.
        std::erase_if(registry_, [&](const Entry& e) { return e.id == id; });
        Bury(node);
    }
    if (hookDepth_ > 0)
        return;  // the outermost hook flushes when it returns
    if (!fromInside) {
        FlushGraveyard();
    } else if (!flushQueued_) {
        // CloseSelf from a routine of the panel: that routine is still running.
        flushQueued_ = true;
        FrameLoop::Require().After(
            lifetime_, 0, [this] { FlushGraveyard(); }, TimeKind::Real);
    }
}

void PanelManager::CloseAllPanels() {
    for (const std::string& name : OpenPanelNames())
        Close(name, false);
}

void PanelManager::Bury(Node& node) {
    Node* parent = node.Parent();
    if (parent && !node.IsWalked()) {
        graveyard_.push_back(parent->DetachChild(node));
    } else if (parent) {
        node.Destroy();  // the tree defers it until its walk ends
    }
}

void PanelManager::FlushGraveyard() {
    if (hookDepth_ > 0)
        return;
    flushQueued_ = false;
    // Destroying a panel may close others (its ClearUIComponents): take them out first.
    while (!graveyard_.empty()) {
        auto dead = std::move(graveyard_);
        graveyard_.clear();
        dead.clear();
    }
}

}  // namespace engine::ui
