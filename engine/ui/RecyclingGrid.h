// A grid that shows many items with few nodes: it asks a GridDataSource for the item count and
// fills pooled view nodes, cloned from a template child, only for the indices in the visible
// window. Put it on the node of a ScrollRect: the viewport is that node's size, the window
// follows the scroll position (the grid listens to it), and the grid lays out the scroll content
// (top-left anchored, sized for every item). Without a ScrollRect every item is shown, under the
// grid's own node.
//
// Items run in rows of constraintCount cells (Axis::Vertical, scrolling down) or in columns of
// constraintCount cells (Axis::Horizontal, scrolling right). A view is renamed
// "<template>_<index>" when it starts showing an index, so tests can address it by path.
//
// Main thread only. The data source is not owned and must outlive the grid or be cleared. Views
// belong to the grid: do not destroy them. After warm-up, scrolling reuses views.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/Component.h"
#include "engine/ui/GridDataSource.h"
#include "engine/ui/NodeHandle.h"
#include "engine/ui/Vec2.h"

namespace engine::ui {

class RecyclingGrid final : public Component {
  public:
    enum class Axis { Vertical, Horizontal };

    using Component::Component;

    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    int constraintCount = 1;
    Axis axis = Axis::Vertical;
    // The template: the content's child of this name, or its first child when empty. It is
    // kept inactive and never shown itself.
    std::string templateName;

    void SetDataSource(GridDataSource* source) { source_ = source; }
    // Re-reads the count, lays out the content and fills every visible view again.
    void Refresh();

    int Count() const { return count_; }
    // The visible window [FirstVisible, VisibleEnd).
    int FirstVisible() const { return first_; }
    int VisibleEnd() const { return end_; }
    // The view showing `index`, or nullptr when that index is not visible.
    Node* ViewAt(int index) const;
    // Views made so far, shown or pooled.
    size_t ViewCount() const { return views_.size(); }

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;

  private:
    struct View {
        Node* node;
        int index;  // -1 when pooled
    };
    struct Window {
        int first;
        int end;
    };

    bool Bind();
    Node* Content() const;
    Window VisibleWindow() const;
    void LayoutContent();
    void Show(bool refillAll);
    void Place(Node& view, int index) const;

    GridDataSource* source_ = nullptr;
    NodeHandle template_;
    bool listening_ = false;
    int count_ = 0;
    int first_ = 0;
    int end_ = 0;
    std::vector<View> views_;
};

}  // namespace engine::ui
