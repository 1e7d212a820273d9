// The person mask of the landmark stage, on the CPU. Two kernels, run as compute programs are, in
// groups of 8 x 8 threads:
//   "LabelToTex" over (width / 8) x (height / 8) groups: "_LabelBuffer" (the model's mask logits,
//     [height, width, channels], row 0 at the top of the crop) -> "_OutputTexture" (labelTex): the
//     sigmoid of channel 0, smoothed by a joint bilateral filter: taps every "_Step" texels out to
//     "_Radius", weighted by exp(-d^2 / (2 "_SigmaTexel"^2)) with d the tap's offset in normalised
//     units, and by exp(-(m - m0)^2 / (2 "_SigmaColor"^2)) with m the tap's mask value; so the
//     mask is smoothed inside the body and background but its edge stays sharp for a small sigma.
//   "TransformToCameraMask" over (mask width / 8) x (mask height / 8) groups: "_InputTexture"
//     (labelTex) -> "_OutputTexture" (the mask at camera-frame size "_CropWidth" x "_CropHeight"):
//     each camera pixel's bottom-up texture position through "_CropMatrix" into the crop, sampled
//     bilinearly (0 outside the crop).
// A mask texel holds the mask value in R, G, B and A (0 = background, 255 = person). Pixels that
// the integer group counts leave out (sizes that are not multiples of 8) stay 0.
//
// Main thread only. Textures and the buffer are allocated at construction and when the camera
// frame size changes, never per frame otherwise.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Texture.h"
#include "src/pose/Matrix4x4.h"
#include "src/pose/Vector2.h"

namespace sprout {

class PoseSegmentation {
  public:
    static constexpr int kGroupSize = 8;
    // The largest "_Radius" the smoothing honours.
    static constexpr int kMaxRadius = 4;

    // `info` is the shape of the mask output [1, height, width, channels]. `compute` names a GPU
    // compute program; there is no GPU here, so it is accepted and ignored (logged once).
    PoseSegmentation(const std::vector<int>& info, const std::string& compute);

    // Runs both kernels and returns the mask at textureSize (width, height).
    const engine::Texture& GetTexture(std::pair<int, int> textureSize, const Matrix4x4& cropMatrix,
                                      std::span<const float> data, float sigmaColor);
    void Dispose();

    int Width() const { return width_; }
    int Height() const { return height_; }
    const engine::Texture& LabelTexture() const { return labelTex_; }
    // A scalar kernel parameter by name ("_Width", "_SigmaTexel", ...); throws for other names.
    float GetFloat(std::string_view name) const;
    const Matrix4x4& CropMatrix() const { return cropMatrix_; }

    // The kernels, one thread group each; public so tests can run a single group.
    void LabelToTex(int groupX, int groupY);
    void TransformToCameraMask(int groupX, int groupY);

  private:
    void SetFloat(std::string_view name, float value);
    float& Slot(std::string_view name);

    int width_ = 0;
    int height_ = 0;
    int channels_ = 1;
    std::vector<std::pair<std::string, float>> floats_;
    Matrix4x4 cropMatrix_;
    std::vector<float> labelBuffer_;
    // Sigmoid of channel 0 of the buffer, filled at upload.
    std::vector<float> probability_;
    engine::Texture labelTex_;
    engine::Texture mask_;
};

}  // namespace sprout
