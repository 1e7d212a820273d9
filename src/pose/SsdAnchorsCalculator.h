// Generates the anchor boxes of an SSD-style detector from its layer layout. Run once when a
// detector is built (it allocates its result); the per-frame decoding only reads the anchors.
//
// Errors: options that cannot describe a layout (a stride that is not positive, feature-map
// arrays shorter than the strides) throw std::invalid_argument.
#pragma once

#include <vector>

#include "src/pose/SsdAnchor.h"

namespace sprout {

class SsdAnchorsCalculator {
  public:
    struct Options {
        int inputSizeWidth = 0;
        int inputSizeHeight = 0;
        float minScale = 0;
        float maxScale = 0;
        float anchorOffsetX = 0.5f;
        float anchorOffsetY = 0.5f;
        // Carried for completeness; the layer count is the number of strides.
        int numLayers = 0;
        // featureMapHeight empty: each map's size follows from the input size and its stride.
        std::vector<int> featureMapWidth;
        std::vector<int> featureMapHeight;
        std::vector<int> strides;
        std::vector<float> aspectRatios;
        bool reduceBoxesInLowestLayer = false;
        // <= 0: no extra anchor with the interpolated scale.
        float interpolatedScaleAspectRatio = 1.0f;
        bool fixedAnchorSize = false;
    };

    // All anchors: layer runs in order, then rows, columns and the run's (ratio, scale) pairs.
    static std::vector<SsdAnchor> Generate(const Options& options);

    // Linear from minScale (strideIndex 0) to maxScale (strideIndex numStrides - 1). A single
    // stride has no range to walk: it gets the midpoint.
    static float CalculateScale(float minScale, float maxScale, int strideIndex, int numStrides);
};

}  // namespace sprout
