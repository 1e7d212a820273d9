// The layout of a node inside its parent, as in a game engine's rect transform. Units are those of
// a 1920 × 1080 reference canvas with y upwards; a root node is laid out inside the canvas.
//
// The anchors are fractions of the parent's rect; the node's size is the anchors' span of the
// parent plus sizeDelta; its pivot (a fraction of its own rect) sits at the anchor point chosen by
// the pivot, moved by anchoredPosition. localScale scales the node and its children around the
// pivot. See Node::WorldRect for the computation.
#pragma once

#include "engine/ui/Vec2.h"
#include "engine/ui/Vec3.h"

namespace engine::ui {

inline constexpr Vec2 kReferenceCanvasSize{1920, 1080};

struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec3 localScale{1, 1, 1};

    // Fills the parent: anchors at the corners, no offset, no extra size.
    static constexpr RectTransform Stretch() {
        return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {1, 1, 1}};
    }
    friend constexpr bool operator==(const RectTransform& a, const RectTransform& b) = default;
};

}  // namespace engine::ui
