// The layers panels are opened on; a higher layer is drawn above a lower one. The values are
// those the module relies on.
#pragma once

#include <string_view>

namespace engine::ui {

enum class PanelLayer { Common = 0, PopUI = 2 };

// The name of the layer's container node under the UI root.
constexpr std::string_view LayerName(PanelLayer layer) {
    return layer == PanelLayer::PopUI ? "PopUI" : "Common";
}

}  // namespace engine::ui
