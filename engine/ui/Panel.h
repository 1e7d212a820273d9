// The base of panels: screens opened, hidden, shown and closed by the PanelManager. A panel is a
// component on the root node of its template, created by the manager; a panel class T derives
// from RecordPanel<TData>, declares `static constexpr std::string_view Name = "T";` and
// inherits the constructors (`using RecordPanel::RecordPanel;`).
//
// Hooks, called by the manager only (order in PanelManager.h): OnInit, OnOpen, OnShow, OnHide,
// OnClose. ClearUIComponents is called when the panel's node is destroyed, while it is still
// whole; override it to null the bound children, the base then drops the record.
//
// Bound children: BindChild<T>(path) finds a node of the template by path from the panel's node
// and returns it (T = Node) or its component of type T; a missing one throws std::runtime_error
// naming the panel and the path, which fails the open that ran the hook.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/Component.h"
#include "engine/ui/Node.h"
#include "engine/ui/PanelData.h"
#include "engine/ui/RequiredChild.h"

namespace engine::ui {

class PanelManager;

class Panel : public Component {
  public:
    explicit Panel(Node& owner);

    // The panel class's Name.
    const std::string& PanelName() const { return name_; }
    // Closes this panel through its manager. Safe from inside its own hooks and routines: the
    // node is destroyed only after the hook returns, or in the next frame.
    void CloseSelf();
    bool IsShown() const { return Owner().ActiveSelf(); }

  protected:
    virtual void OnInit(PanelData* record) { (void)record; }
    virtual void OnOpen(PanelData* record) { (void)record; }
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnClose() {}
    virtual void ClearUIComponents() {}

    template <class T>
    T& BindChild(std::string_view path) const {
        return RequiredChild<T>(Owner(), path, "panel " + name_);
    }

    PanelManager* Manager() const { return manager_; }

  private:
    friend class PanelManager;
    // Keeps `record` as mData when it is of the panel's own record class, else a fresh default.
    virtual void AdoptRecord(std::unique_ptr<PanelData>& record) = 0;
    virtual void ReleaseRecord() = 0;

    std::string name_;
    PanelManager* manager_ = nullptr;
};

template <class Record>
class RecordPanel : public Panel {
    static_assert(std::is_base_of_v<PanelData, Record>);

  public:
    using Panel::Panel;
    using RecordType = Record;

    // Set before OnInit; null once the node is destroyed.
    Record* mData = nullptr;
    Record* Data() const { return mData; }

  private:
    void AdoptRecord(std::unique_ptr<PanelData>& record) override {
        if (auto* own = dynamic_cast<Record*>(record.get())) {
            record.release();
            record_.reset(own);
        } else {
            record_ = std::make_unique<Record>();
        }
        mData = record_.get();
    }
    void ReleaseRecord() override {
        mData = nullptr;
        record_.reset();
    }

    std::unique_ptr<Record> record_;
};

}  // namespace engine::ui
