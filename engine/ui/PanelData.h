// The base of panel records: what an opener passes to a panel (arguments and callbacks). A panel
// class has a companion record class derived from this one.
#pragma once

namespace engine::ui {

struct PanelData {
    virtual ~PanelData() = default;
};

}  // namespace engine::ui
