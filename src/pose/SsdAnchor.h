// One anchor box of the person detector: centre (x, y) and size, normalised to the model input.
#pragma once

#include <string>

namespace sprout {

struct SsdAnchor {
    // Tolerance of operator==: generated anchors are compared with values written to 5-6 places.
    static constexpr float kEpsilon = 1e-5f;

    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    // Every field within kEpsilon (so not transitive; meant for checks and tests).
    friend bool operator==(const SsdAnchor& a, const SsdAnchor& b);

    // "(x,y,width,height)" with each value in its shortest round-trip form.
    std::string ToString() const;
};

}  // namespace sprout
