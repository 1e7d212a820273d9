/*
 * Resamples a texture into a float tensor through a matrix, and turns such a tensor back into a
 * picture. Transform visits the tensor row by row from the top, maps each cell centre through the
 * matrix into texture coordinates with y up, and takes one bilinear sample there.
 * GetAspectScaledMatrix builds a matrix that can correct the aspect ratio. Both directions use the
 * channel count and value range fixed at construction, so a tensor must be rendered with the same
 * options that filled it.
 */
#include "src/pose/TextureToTensor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace sprout {

TextureToTensor::TextureToTensor(const Options& options) : options_(options) {
    if (options.width <= 0 || options.height <= 0)
        throw std::invalid_argument("TextureToTensor: the input size must be positive");
    if (options.channels != 1 && options.channels != 3 && options.channels != 4)
        throw std::invalid_argument("TextureToTensor: channels must be 1, 3 or 4, not " +
                                    std::to_string(options.channels));
}

// The cast comes first so that the whole product is computed in size_t rather than int.
size_t TextureToTensor::TensorLength() const {
    return static_cast<size_t>(options_.width) * options_.height * options_.channels;
}

// Scales about the centre (0.5, 0.5), mapping input coordinates to texture coordinates. For a 2:1
// texture and a square input, Fit gives ay = 2, so v runs from -0.5 to 1.5 and the whole texture
// shows with bars above and below; Fill gives ax = 0.5, so only the middle half of the width is
// used. All sizes must be positive.
Matrix4x4 TextureToTensor::GetAspectScaledMatrix(int textureWidth, int textureHeight,
                                                 int inputWidth, int inputHeight,
                                                 AspectMode aspectMode) {
    const float s = static_cast<float>(textureWidth) / static_cast<float>(textureHeight);
    const float d = static_cast<float>(inputWidth) / static_cast<float>(inputHeight);
    float ax = 1;
    float ay = 1;
    switch (aspectMode) {
        case AspectMode::None:
            break;
        case AspectMode::Fit:
            if (s > d)
                ay = s / d;
            else
                ax = d / s;
            break;
        case AspectMode::Fill:
            if (s > d)
                ax = d / s;
            else
                ay = s / d;
            break;
        default:
            throw std::out_of_range("aspectMode: unknown aspect mode " +
                                    std::to_string(static_cast<int>(aspectMode)));
    }
    return Matrix4x4::Translate({0.5f, 0.5f, 0}) * Matrix4x4::Scale({ax, ay, 1}) *
           Matrix4x4::Translate({-0.5f, -0.5f, 0});
}

namespace {

// One bilinear sample in texture pixels (px, py from the top-left pixel centre); taps outside the
// texture are black.
inline void Sample(const engine::Texture& texture, float px, float py, float out[4]) {
    // Floor, unlike a plain cast, also rounds negatives down: px = -0.5 gives x0 = -1 and tx =
    // 0.5, keeping the weights between 0 and 1.
    const float fx = std::floor(px);
    const float fy = std::floor(py);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const float tx = px - fx;
    const float ty = py - fy;
    const float weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    const int xs[4] = {x0, x0 + 1, x0, x0 + 1};
    const int ys[4] = {y0, y0, y0 + 1, y0 + 1};
    out[0] = out[1] = out[2] = out[3] = 0;
    for (int k = 0; k < 4; ++k) {
        // A skipped tap's weight is not shared among the others, so samples fade to black across
        // the border, alpha included.
        if (xs[k] < 0 || ys[k] < 0 || xs[k] >= texture.width || ys[k] >= texture.height)
            continue;
        const std::uint8_t* p = texture.Pixel(xs[k], ys[k]);
        for (int c = 0; c < 4; ++c)
            out[c] += weights[k] * p[c];
    }
}

}  // namespace

void TextureToTensor::Transform(const engine::Texture& texture, const Matrix4x4& matrix,
                                std::span<float> tensor) const {
    if (tensor.size() != TensorLength())
        throw std::invalid_argument("TextureToTensor: the tensor holds " +
                                    std::to_string(tensor.size()) + " values, the input needs " +
                                    std::to_string(TensorLength()));
    // Sample checks taps against width and height only, so the byte count has to match those sizes
    // before the loops start.
    if (texture.Empty() ||
        texture.rgba.size() < static_cast<size_t>(texture.width) * texture.height * 4)
        throw std::invalid_argument("TextureToTensor: the texture is empty");

    const int w = options_.width;
    const int h = options_.height;
    const int channels = options_.channels;
    // Maps bytes 0 to 255 linearly onto valueMin to valueMax: with a range of -1 to 1, byte 0
    // becomes -1 and 255 becomes 1.
    const float scale = (options_.valueMax - options_.valueMin) / 255.0f;
    const float offset = options_.valueMin;
    const float tw = static_cast<float>(texture.width);
    const float th = static_cast<float>(texture.height);
    // matrix * (u, v, 0, 1) is affine in u and v: walk it incrementally.
    const float m00 = matrix(0, 0), m01 = matrix(0, 1), m03 = matrix(0, 3);
    const float m10 = matrix(1, 0), m11 = matrix(1, 1), m13 = matrix(1, 3);
    float* out = tensor.data();
    for (int r = 0; r < h; ++r) {
        // Row 0 is the top of the tensor, while v grows upwards, so the first row gets the largest
        // v.
        const float v = 1.0f - (static_cast<float>(r) + 0.5f) / static_cast<float>(h);
        for (int c = 0; c < w; ++c) {
            const float u = (static_cast<float>(c) + 0.5f) / static_cast<float>(w);
            const float sx = m00 * u + m01 * v + m03;
            const float sy = m10 * u + m11 * v + m13;
            float rgba[4];
            // Flips y back to the texture's top-down rows; the -0.5 moves from pixel edges to
            // pixel centres. With an identity matrix and equal sizes of 4, the first cell has u =
            // 0.125 and lands on 0.125 * 4 - 0.5 = 0, exactly the first pixel.
            Sample(texture, sx * tw - 0.5f, (1.0f - sy) * th - 0.5f, rgba);
            if (channels == 1) {
                *out++ = offset + scale * (rgba[0] + rgba[1] + rgba[2]) / 3.0f;
            } else {
                for (int k = 0; k < channels; ++k)
                    *out++ = offset + scale * rgba[k];
            }
        }
    }
}

// Undoes the value mapping of Transform but not its geometry: the picture shows the tensor's own
// grid. valueMin and valueMax must differ, since their difference is a divisor.
void TextureToTensor::RenderToTexture(std::span<const float> tensor,
                                      engine::Texture& texture) const {
    if (tensor.size() != TensorLength())
        throw std::invalid_argument("TextureToTensor: the tensor has the wrong length");
    // A texture that already has the right size is reused, which spares an allocation on repeated
    // calls.
    if (texture.width != options_.width || texture.height != options_.height)
        texture = engine::Texture(options_.width, options_.height);
    const float range = options_.valueMax - options_.valueMin;
    const int channels = options_.channels;
    const float* in = tensor.data();
    for (int r = 0; r < options_.height; ++r) {
        for (int c = 0; c < options_.width; ++c) {
            std::uint8_t* p = texture.Pixel(c, r);
            for (int k = 0; k < 3; ++k) {
                // A single channel is repeated into red, green and blue, giving a grey picture.
                const float value = in[channels == 1 ? 0 : k];
                const float byte = (value - options_.valueMin) / range * 255.0f;
                // Adding 0.5 makes the cast round to nearest, and clamping first keeps
                // out-of-range values from overflowing the byte.
                p[k] = static_cast<std::uint8_t>(std::clamp(byte + 0.5f, 0.0f, 255.0f));
            }
            // The picture is always opaque; a fourth tensor channel is stepped over, not shown.
            p[3] = 255;
            in += channels;
        }
    }
}

}  // namespace sprout
