// The warning look of a time text when little time is left: red, larger, pulsing.
// StartZoom acts once; later calls do nothing.
// Main thread only.
#pragma once

#include "engine/ui/Component.h"
#include "engine/ui/Text.h"

namespace sprout {

class ProgressTimeZoom final : public engine::ui::Component {
  public:
    static constexpr float kFontSize = 46;
    static constexpr float kScale = 1.3f;
    static constexpr double kLegSeconds = 0.5;

    explicit ProgressTimeZoom(engine::ui::Node& owner);

    void StartZoom();
    bool IsZooming() const { return _isZoom; }

  private:
    engine::ui::Text* _tmpText = nullptr;
    bool _isZoom = false;
};

}  // namespace sprout
