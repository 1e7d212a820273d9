/*
 * Turns the mask logits of the crop into a mask the size of the camera frame. GetTexture runs two
 * CPU passes in square groups of pixels: LabelToTex smooths the probabilities into labelTex_ at
 * model size, then TransformToCameraMask samples that texture through the crop matrix into mask_.
 * The passes share their state through members and a table of named floats, so the first has to
 * finish before the second starts. The returned mask is reused by the next call.
 */
#include "src/pose/PoseSegmentation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"

namespace sprout {

namespace {
// Slot throws for names outside this table, so a new parameter has to be added here first.
constexpr const char* kFloatNames[] = {"_Width",  "_Height",     "_SigmaTexel", "_Step",
                                       "_Radius", "_SigmaColor", "_CropWidth",  "_CropHeight"};

inline float Sigmoid(float x) {
    return 1.0f / (1.0f + std::exp(-x));
}
}  // namespace

PoseSegmentation::PoseSegmentation(const std::vector<int>& info, const std::string& compute) {
    if (info.size() != 4 || info[1] <= 0 || info[2] <= 0 || info[3] <= 0)
        throw std::invalid_argument("PoseSegmentation: the mask output is not [1, h, w, c]");
    if (!compute.empty())
        engine::log::Info(
            "PoseSegmentation: compute program \"{}\" ignored; the mask runs on the CPU", compute);
    width_ = info[2];
    height_ = info[1];
    channels_ = info[3];
    for (const char* name : kFloatNames)
        floats_.emplace_back(name, 0.0f);
    SetFloat("_Width", static_cast<float>(width_));
    SetFloat("_Height", static_cast<float>(height_));
    // One texel of the shorter side: 256 x 128 gives 1/128.
    SetFloat("_SigmaTexel", std::max(1.0f / width_, 1.0f / height_));
    SetFloat("_Step", 1);
    SetFloat("_Radius", 1);
    labelBuffer_.assign(static_cast<size_t>(width_) * height_ * channels_, 0.0f);
    probability_.assign(static_cast<size_t>(width_) * height_, 0.5f);
    labelTex_ = engine::Texture(width_, height_);
}

float& PoseSegmentation::Slot(std::string_view name) {
    for (auto& [key, value] : floats_) {
        if (key == name)
            return value;
    }
    throw std::invalid_argument("PoseSegmentation: no parameter " + std::string(name));
}

void PoseSegmentation::SetFloat(std::string_view name, float value) {
    Slot(name) = value;
}

float PoseSegmentation::GetFloat(std::string_view name) const {
    return const_cast<PoseSegmentation*>(this)->Slot(name);
}

const engine::Texture& PoseSegmentation::GetTexture(std::pair<int, int> textureSize,
                                                    const Matrix4x4& cropMatrix,
                                                    std::span<const float> data, float sigmaColor) {
    if (data.size() != labelBuffer_.size())
        throw std::invalid_argument("PoseSegmentation: the mask logits have the wrong length");
    // Channels are interleaved and the first one is used: with 2 channels, texel 3 reads index 6.
    std::copy(data.begin(), data.end(), labelBuffer_.begin());
    // The sigmoid once per texel, not once per filter tap.
    for (size_t i = 0; i < probability_.size(); ++i)
        probability_[i] = Sigmoid(labelBuffer_[i * channels_]);
    SetFloat("_SigmaColor", sigmaColor);
    for (int gy = 0; gy < height_ / kGroupSize; ++gy) {
        for (int gx = 0; gx < width_ / kGroupSize; ++gx)
            LabelToTex(gx, gy);
    }
    const auto [w, h] = textureSize;
    // A new mask is made on the first call and when the frame size changes; otherwise the pixels
    // are overwritten in place.
    if (mask_.Empty() || mask_.width != w || mask_.height != h) {
        mask_ = engine::Texture(w, h);
        SetFloat("_CropWidth", static_cast<float>(w));
        SetFloat("_CropHeight", static_cast<float>(h));
    }
    cropMatrix_ = cropMatrix;
    for (int gy = 0; gy < mask_.height / kGroupSize; ++gy) {
        for (int gx = 0; gx < mask_.width / kGroupSize; ++gx)
            TransformToCameraMask(gx, gy);
    }
    return mask_;
}

// The dimensions keep their values, so a later GetTexture with a full set of logits fails its
// length check instead of reading empty buffers.
void PoseSegmentation::Dispose() {
    labelBuffer_ = {};
    probability_ = {};
    labelTex_ = engine::Texture();
    mask_ = engine::Texture();
}

// Bilateral filter: a tap counts less the farther it lies from the centre and the more its
// probability differs, which smooths noise but keeps the body's edge. It reads probability_ and
// not labelTex_, so the order of groups doesn't matter.
void PoseSegmentation::LabelToTex(int groupX, int groupY) {
    const float sigmaTexel = GetFloat("_SigmaTexel");
    const float sigmaColor = GetFloat("_SigmaColor");
    // The clamps keep the loops advancing and the indices inside the spatial array.
    const int step = std::max(1, static_cast<int>(GetFloat("_Step")));
    const int radius = std::clamp(static_cast<int>(GetFloat("_Radius")), 0, kMaxRadius);
    // A sigma of 1 gives 0.5, so a tap that differs by 1 is weighted by exp(-0.5), about 0.61.
    // Zero or below turns this term off and leaves the spatial weights.
    const float range = sigmaColor > 0 ? 1.0f / (2 * sigmaColor * sigmaColor) : 0.0f;
    // Spatial weights of the taps, once per group.
    float spatial[2 * kMaxRadius + 1][2 * kMaxRadius + 1];
    for (int dy = -radius; dy <= radius; dy += step) {
        for (int dx = -radius; dx <= radius; dx += step) {
            const float ux = static_cast<float>(dx) / width_;
            const float uy = static_cast<float>(dy) / height_;
            // In a 256 x 256 mask a direct neighbour gets exp(-0.5), about 0.61, and a diagonal
            // one exp(-1), about 0.37.
            spatial[dy + radius][dx + radius] =
                std::exp(-(ux * ux + uy * uy) / (2 * sigmaTexel * sigmaTexel));
        }
    }
    auto mask = [&](int x, int y) {
        // Taps past the border repeat the edge texel.
        x = std::clamp(x, 0, width_ - 1);
        y = std::clamp(y, 0, height_ - 1);
        return probability_[static_cast<size_t>(y) * width_ + x];
    };
    for (int ty = 0; ty < kGroupSize; ++ty) {
        for (int tx = 0; tx < kGroupSize; ++tx) {
            const int x = groupX * kGroupSize + tx;
            const int y = groupY * kGroupSize + ty;
            if (x >= width_ || y >= height_)
                continue;
            const float centre = mask(x, y);
            float sum = 0;
            float weights = 0;
            for (int dy = -radius; dy <= radius; dy += step) {
                for (int dx = -radius; dx <= radius; dx += step) {
                    const float m = mask(x + dx, y + dy);
                    const float weight = spatial[dy + radius][dx + radius] *
                                         std::exp(-(m - centre) * (m - centre) * range);
                    sum += weight * m;
                    weights += weight;
                }
            }
            // A large step can pass over the centre, as radius 1 with step 2 visits just the
            // corners, so a positive sum isn't certain.
            const float value = weights > 0 ? sum / weights : centre;
            const auto byte =
                static_cast<std::uint8_t>(std::clamp(value * 255.0f + 0.5f, 0.0f, 255.0f));
            std::uint8_t* p = labelTex_.Pixel(x, y);
            p[0] = p[1] = p[2] = p[3] = byte;
        }
    }
}

// Works backwards from a mask pixel to its place in the crop, so enlarging the crop leaves no
// holes.
void PoseSegmentation::TransformToCameraMask(int groupX, int groupY) {
    const int w = mask_.width;
    const int h = mask_.height;
    // Affine: the crop matrices of the pipeline have no projective part.
    const Matrix4x4& m = cropMatrix_;
    for (int ty = 0; ty < kGroupSize; ++ty) {
        for (int tx = 0; tx < kGroupSize; ++tx) {
            const int x = groupX * kGroupSize + tx;
            const int y = groupY * kGroupSize + ty;
            if (x >= w || y >= h)
                continue;
            // Pixel centres, with rows turned bottom-up for the matrix: in a frame 4 high, row 0
            // gives v = 0.875.
            const float u = (x + 0.5f) / w;
            const float v = 1.0f - (y + 0.5f) / h;
            const Vector2 crop{m(0, 0) * u + m(0, 1) * v + m(0, 3),
                               m(1, 0) * u + m(1, 1) * v + m(1, 3)};
            // Crop (u, v) bottom-up -> labelTex pixels (rows top-down).
            const float px = crop.x * width_ - 0.5f;
            // The half puts whole numbers on texel centres: crop.y 0.5 in a height of 256 gives
            // 127.5, an equal blend of rows 127 and 128.
            const float py = (1.0f - crop.y) * height_ - 0.5f;
            float value = 0;
            // The model saw nothing outside the crop, so the mask is 0 there.
            if (crop.x >= 0 && crop.x <= 1 && crop.y >= 0 && crop.y <= 1) {
                const float fx = std::floor(px);
                const float fy = std::floor(py);
                const int x0 = static_cast<int>(fx);
                const int y0 = static_cast<int>(fy);
                const float ax = px - fx;
                const float ay = py - fy;
                auto at = [&](int sx, int sy) {
                    // At crop.x = 0, px is -0.5 and x0 is -1; clamping makes both taps texel 0.
                    sx = std::clamp(sx, 0, width_ - 1);
                    sy = std::clamp(sy, 0, height_ - 1);
                    return static_cast<float>(labelTex_.Pixel(sx, sy)[0]);
                };
                value = (1 - ax) * (1 - ay) * at(x0, y0) + ax * (1 - ay) * at(x0 + 1, y0) +
                        (1 - ax) * ay * at(x0, y0 + 1) + ax * ay * at(x0 + 1, y0 + 1);
            }
            // The samples are 0 to 255 already, so this just rounds to the nearest.
            const auto byte = static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
            std::uint8_t* p = mask_.Pixel(x, y);
            p[0] = p[1] = p[2] = p[3] = byte;
        }
    }
}

}  // namespace sprout
