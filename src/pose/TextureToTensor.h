// The texture-to-tensor converter of the pose stages, on the CPU: fills a float input tensor
// [height, width, channels] by bilinear sampling of an RGBA8 texture through a matrix.
//
// Coordinates: tensor pixel (column c, row r), row 0 at the top of the model's picture, is the
// position (u, v) = ((c + 0.5) / width, 1 - (r + 0.5) / height) of the unit square, v bottom-up.
// The texture is sampled at matrix * (u, v) in bottom-up texture coordinates (0, 0 = bottom-left
// corner of the picture, 1, 1 = top-right). Samples outside the texture are black, so a Fit frame
// gets black borders. A byte b becomes valueMin + (valueMax - valueMin) * b / 255; with 1 channel
// the mean of R, G, B is used, with 4 the alpha byte is kept.
//
// Not thread-safe; no allocation per call.
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/Texture.h"
#include "src/pose/AspectMode.h"
#include "src/pose/Matrix4x4.h"

namespace sprout {

class TextureToTensor {
  public:
    struct Options {
        int width = 0;
        int height = 0;
        int channels = 3;
        float valueMin = 0;
        float valueMax = 1;
    };

    explicit TextureToTensor(const Options& options);

    const Options& GetOptions() const { return options_; }
    size_t TensorLength() const;

    // translate(0.5, 0.5) * scale(ax, ay, 1) * translate(-0.5, -0.5) for placing a texture of any
    // aspect ratio into an input of inputWidth x inputHeight. An unknown mode throws
    // std::out_of_range naming "aspectMode".
    static Matrix4x4 GetAspectScaledMatrix(int textureWidth, int textureHeight, int inputWidth,
                                           int inputHeight, AspectMode aspectMode);
    Matrix4x4 GetAspectScaledMatrix(const engine::Texture& texture, AspectMode aspectMode) const {
        return GetAspectScaledMatrix(texture.width, texture.height, options_.width, options_.height,
                                     aspectMode);
    }

    // Samples `texture` into `tensor` (TensorLength() floats). Throws std::invalid_argument when
    // the tensor has another length or the texture is empty.
    void Transform(const engine::Texture& texture, const Matrix4x4& matrix,
                   std::span<float> tensor) const;

    // The inverse value mapping, for debug views: a tensor back into an RGBA texture of the
    // input's size (allocated on the first call only).
    void RenderToTexture(std::span<const float> tensor, engine::Texture& texture) const;

  private:
    Options options_;
};

}  // namespace sprout
