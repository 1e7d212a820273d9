// A tensor's dimensions (rank 0 to 5, row-major; activations are NHWC float32).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace tflite::ops {

class Shape {
  public:
    static constexpr int kMaxRank = 5;

    Shape() = default;  // rank 0: a scalar
    // More than kMaxRank dimensions or a negative one gives an invalid shape, which every kernel
    // refuses at creation.
    Shape(std::initializer_list<std::int32_t> dims);
    explicit Shape(std::span<const std::int32_t> dims);

    bool IsValid() const { return valid_; }
    int Rank() const { return rank_; }
    std::int32_t Dim(int axis) const { return dims_[static_cast<std::size_t>(axis)]; }
    std::span<const std::int32_t> Dims() const {
        return {dims_.data(), static_cast<std::size_t>(rank_)};
    }
    std::int64_t NumElements() const;
    std::string ToString() const;  // "[1,28,28,96]"

    friend bool operator==(const Shape& a, const Shape& b);

  private:
    std::array<std::int32_t, kMaxRank> dims_{};
    int rank_ = 0;
    bool valid_ = true;
};

}  // namespace tflite::ops
