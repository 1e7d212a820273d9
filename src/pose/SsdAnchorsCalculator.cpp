/*
 * Walks the strides in runs of equal neighbours: each run pools the box shapes of its layers, then
 * places all of them at every cell of one shared feature map. Generate validates the options
 * first, because it indexes the explicit map sizes by layer and divides by the stride. Scales
 * depend on a layer's position among all strides, not within its run.
 */
#include "src/pose/SsdAnchorsCalculator.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace sprout {

namespace {

void Validate(const SsdAnchorsCalculator::Options& options) {
    const size_t layers = options.strides.size();
    for (size_t i = 0; i < layers; ++i) {
        if (options.strides[i] <= 0)
            throw std::invalid_argument("SsdAnchorsCalculator: strides[" + std::to_string(i) +
                                        "] must be positive");
    }
    // Explicit sizes are keyed on the height array, as Generate reads them.
    if (!options.featureMapHeight.empty() &&
        (options.featureMapHeight.size() < layers || options.featureMapWidth.size() < layers))
        throw std::invalid_argument(
            "SsdAnchorsCalculator: featureMapWidth and featureMapHeight need one entry per stride");
}

}  // namespace

float SsdAnchorsCalculator::CalculateScale(float minScale, float maxScale, int strideIndex,
                                           int numStrides) {
    if (numStrides <= 1)
        return (minScale + maxScale) * 0.5f;
    return minScale + (maxScale - minScale) * static_cast<float>(strideIndex) /
                          static_cast<float>(numStrides - 1);
}

std::vector<SsdAnchor> SsdAnchorsCalculator::Generate(const Options& options) {
    Validate(options);
    struct Box {
        float width;
        float height;
    };

    const int numStrides = static_cast<int>(options.strides.size());
    std::vector<SsdAnchor> anchors;
    std::vector<Box> boxes;
    int first = 0;
    while (first < numStrides) {
        boxes.clear();
        int last = first;
        // Only adjacent equal strides merge: 8, 16, 16, 16 makes two runs, the second holding the
        // boxes of three layers.
        for (; last < numStrides && options.strides[last] == options.strides[first]; ++last) {
            const float scale =
                CalculateScale(options.minScale, options.maxScale, last, numStrides);
            // The area stays boxScale squared whatever the ratio: ratio 4 at scale 0.2 gives 0.4
            // by 0.1.
            auto add = [&boxes](float ratio, float boxScale) {
                const float root = std::sqrt(ratio);
                boxes.push_back({boxScale * root, boxScale / root});
            };
            // In the first layer these three boxes replace both the configured ratios and the
            // interpolated box.
            if (last == 0 && options.reduceBoxesInLowestLayer) {
                add(1.0f, 0.1f);
                add(2.0f, scale);
                add(0.5f, scale);
                continue;
            }
            for (float ratio : options.aspectRatios)
                add(ratio, scale);
            if (options.interpolatedScaleAspectRatio > 0) {
                // The last layer has no successor, so 1.0 serves as its next scale. The box gets
                // the geometric mean: 0.2 and 0.8 give 0.4.
                const float next =
                    last == numStrides - 1
                        ? 1.0f
                        : CalculateScale(options.minScale, options.maxScale, last + 1, numStrides);
                add(options.interpolatedScaleAspectRatio, std::sqrt(scale * next));
            }
        }

        const int stride = options.strides[first];
        int height;
        int width;
        // The run's first layer decides the map size for the whole run.
        if (!options.featureMapHeight.empty()) {
            height = options.featureMapHeight[first];
            width = options.featureMapWidth[first];
        } else {
            // Rounding up keeps a partly covered cell: input 100 at stride 16 gives 7 cells.
            height = static_cast<int>(std::ceil(static_cast<float>(options.inputSizeHeight) /
                                                static_cast<float>(stride)));
            width = static_cast<int>(
                std::ceil(static_cast<float>(options.inputSizeWidth) / static_cast<float>(stride)));
        }

        for (int y = 0; y < height; ++y) {
            const float centreY =
                (static_cast<float>(y) + options.anchorOffsetY) / static_cast<float>(height);
            for (int x = 0; x < width; ++x) {
                const float centreX =
                    (static_cast<float>(x) + options.anchorOffsetX) / static_cast<float>(width);
                for (const Box& box : boxes) {
                    // One unit box is still emitted per shape, so the anchor count and order do
                    // not depend on this option.
                    if (options.fixedAnchorSize)
                        anchors.push_back({centreX, centreY, 1.0f, 1.0f});
                    else
                        anchors.push_back({centreX, centreY, box.width, box.height});
                }
            }
        }
        first = last;
    }
    return anchors;
}

}  // namespace sprout
