/*
 * Shows a long list through a small set of reused nodes. Refresh reads the item count, binds the
 * template, sizes the scroll content and refills the window; after that each scroll notification
 * runs Show(false), which fills only the indices that have just come into view. The layout, window
 * and placement code all work from the same count, cell size and spacing, so call Refresh after
 * changing any of these or the data source.
 */
#include "engine/ui/RecyclingGrid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/Node.h"
#include "engine/ui/ScrollRect.h"

namespace engine::ui {

namespace {

// Division rounded up, so a part-filled last line counts: 10 items at 3 per line give (10 + 2) / 3
// = 4. Callers clamp perLine to at least 1, which keeps the divisor from being zero.
int LinesFor(int count, int perLine) {
    return (count + perLine - 1) / perLine;
}

}  // namespace

Node* RecyclingGrid::Content() const {
    auto* scroll = Owner().GetComponent<ScrollRect>();
    Node* content = scroll ? scroll->Content() : nullptr;
    return content ? content : &Owner();
}

bool RecyclingGrid::Bind() {
    Node* content = Content();
    if (!template_) {
        Node* found = nullptr;
        if (templateName.empty()) {
            found = content->ChildCount() > 0 ? &content->Child(0) : nullptr;
        } else {
            found = content->Find(templateName);
        }
        if (!found)
            return false;
        found->SetActive(false);
        template_ = found->Handle();
    }
    auto* scroll = Owner().GetComponent<ScrollRect>();
    // Bind runs on every Refresh; the flag keeps it from adding another listener each time.
    if (scroll && !listening_) {
        scroll->AddListener(Owner().Life(), [this](Vec2) { Show(false); });
        listening_ = true;
    }
    return true;
}

void RecyclingGrid::Refresh() {
    // No source, or a negative count, is treated as an empty list, for which Show pools every
    // view.
    count_ = source_ ? std::max(0, source_->Count()) : 0;
    if (!Bind()) {
        first_ = end_ = 0;
        return;
    }
    LayoutContent();
    Show(true);
}

void RecyclingGrid::LayoutContent() {
    auto* scroll = Owner().GetComponent<ScrollRect>();
    if (!scroll || !scroll->Content())
        return;
    int perLine = std::max(1, constraintCount);
    int lines = LinesFor(count_, perLine);
    bool vertical = axis == Axis::Vertical;
    float cell = vertical ? cellSize.y : cellSize.x;
    float gap = vertical ? spacing.y : spacing.x;
    // Gaps lie only between lines: 4 lines of 100 with a gap of 10 take 4 × 100 + 3 × 10 = 430.
    // The max keeps an empty list from getting a negative gap.
    float length = lines * cell + std::max(0, lines - 1) * gap;
    RectTransform& t = scroll->Content()->Transform();
    t.pivot = {0, 1};
    t.anchorMin = vertical ? Vec2{0, 1} : Vec2{0, 0};
    t.anchorMax = vertical ? Vec2{1, 1} : Vec2{0, 1};
    t.sizeDelta = vertical ? Vec2{0, length} : Vec2{length, 0};
    // Must follow the resize, because the content's offset depends on how far it overflows the
    // viewport.
    scroll->UpdateContentPosition();
}

RecyclingGrid::Window RecyclingGrid::VisibleWindow() const {
    auto* scroll = Owner().GetComponent<ScrollRect>();
    if (!scroll || !scroll->Content() || count_ == 0)
        return {0, count_};
    int perLine = std::max(1, constraintCount);
    int lines = LinesFor(count_, perLine);
    bool vertical = axis == Axis::Vertical;
    float cell = vertical ? cellSize.y : cellSize.x;
    float step = cell + (vertical ? spacing.y : spacing.x);
    float view = vertical ? Owner().Size().y : Owner().Size().x;
    float length = lines * cell + std::max(0, lines - 1) * (step - cell);
    float overflow = std::max(0.0f, length - view);
    Vec2 at = scroll->NormalizedPosition();
    float offset = vertical ? (1 - at.y) * overflow : at.x * overflow;
    // Guards the divisions below; without a positive step no line can be worked out, so every item
    // is shown.
    if (step <= 0)
        return {0, count_};
    // An empty list has already returned, so lines - 1 is at least 0 and the clamp bounds are in
    // order.
    int firstLine = std::clamp(static_cast<int>(std::floor(offset / step)), 0, lines - 1);
    // A line is visible when any of it is inside [offset, offset + view).
    int lastLine =
        std::clamp(static_cast<int>(std::ceil((offset + view) / step)) - 1, firstLine, lines - 1);
    return {firstLine * perLine, std::min(count_, (lastLine + 1) * perLine)};
}

void RecyclingGrid::Place(Node& view, int index) const {
    int perLine = std::max(1, constraintCount);
    int line = index / perLine;
    int along = index % perLine;
    Vec2 step = cellSize + spacing;
    RectTransform& t = view.Transform();
    t.anchorMin = t.anchorMax = {0, 1};
    t.pivot = {0, 1};
    t.sizeDelta = cellSize;
    if (axis == Axis::Vertical) {
        t.anchoredPosition = {along * step.x, -line * step.y};
    } else {
        t.anchoredPosition = {line * step.x, -along * step.y};
    }
}

void RecyclingGrid::Show(bool refillAll) {
    Node* templateNode = template_.Get();
    if (!templateNode)
        return;
    Window window = VisibleWindow();
    first_ = window.first;
    end_ = window.end;
    // Views that left the window are pooled before any index is served, so the loop below can
    // reuse them instead of cloning more.
    for (auto& view : views_) {
        if (view.index >= 0 && (view.index < first_ || view.index >= end_)) {
            view.index = -1;
            view.node->SetActive(false);
        }
    }
    for (int index = first_; index < end_; ++index) {
        // Prefers the view already showing this index, then a pooled one, and clones the template
        // only when neither exists.
        auto shown = std::find_if(views_.begin(), views_.end(),
                                  [&](const View& v) { return v.index == index; });
        bool fresh = shown == views_.end();
        if (fresh) {
            shown = std::find_if(views_.begin(), views_.end(),
                                 [](const View& v) { return v.index < 0; });
        }
        if (shown == views_.end()) {
            Node& made = Content()->AddChild(templateNode->Clone());
            views_.push_back({&made, -1});
            // push_back may have moved the array, so the iterator is taken again.
            shown = views_.end() - 1;
        }
        View& view = *shown;
        if (fresh) {
            view.index = index;
            view.node->SetName(templateNode->Name() + "_" + std::to_string(index));
            view.node->SetActive(true);
        }
        if (fresh || refillAll)
            Place(*view.node, index);
        if ((fresh || refillAll) && source_)
            source_->Fill(*view.node, index);
    }
}

Node* RecyclingGrid::ViewAt(int index) const {
    for (const auto& view : views_) {
        // Pooled views carry -1, so without the index check ViewAt(-1) would return one of them.
        if (view.index == index && index >= 0)
            return view.node;
    }
    return nullptr;
}

// Copies settings only. The copy has no data source, bound template or views, and needs its own
// SetDataSource and Refresh.
std::unique_ptr<Component> RecyclingGrid::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<RecyclingGrid>(owner);
    CopyBaseTo(*copy);
    copy->cellSize = cellSize;
    copy->spacing = spacing;
    copy->constraintCount = constraintCount;
    copy->axis = axis;
    copy->templateName = templateName;
    return copy;
}

}  // namespace engine::ui
