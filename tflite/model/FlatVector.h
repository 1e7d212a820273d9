// A bounds-checked view of one FlatBuffers vector: its length and element size were checked
// against the bytes when it was made, so element reads need no further check of the span.
// Borrows the bytes, like FlatTable.
#pragma once

#include "tflite/model/FlatTable.h"
#include "tflite/model/Status.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tflite {

class FlatVector {
  public:
    // The vector whose length is stored at `position`; `what` names it in errors.
    static Result<FlatVector> At(std::span<const std::uint8_t> bytes, std::uint64_t position,
                                 std::size_t elementSize, const char* what);

    std::size_t Size() const { return size_; }
    std::size_t ElementSize() const { return elementSize_; }
    // The elements' bytes (Size() * ElementSize()).
    std::span<const std::uint8_t> Data() const {
        return bytes_.subspan(static_cast<std::size_t>(data_), size_ * elementSize_);
    }

    template <class T>
    T ScalarAt(std::size_t index) const {
        if (index >= size_ || sizeof(T) != elementSize_)
            return T{};
        return LoadScalar<T>(bytes_.data() + data_ + index * sizeof(T));
    }
    template <class T>
    std::vector<T> ToVector() const {
        std::vector<T> out(size_);
        for (std::size_t i = 0; i < size_; ++i)
            out[i] = ScalarAt<T>(i);
        return out;
    }

    Result<FlatTable> TableAt(std::size_t index) const;
    Result<std::string_view> StringAt(std::size_t index) const;

  private:
    FlatVector(std::span<const std::uint8_t> bytes, std::uint64_t data, std::size_t size,
               std::size_t elementSize, const char* what)
        : bytes_(bytes), data_(data), size_(size), elementSize_(elementSize), what_(what) {}

    std::span<const std::uint8_t> bytes_;
    std::uint64_t data_;
    std::size_t size_;
    std::size_t elementSize_;
    const char* what_;
};

// Reads a string (a byte vector followed by a terminating zero) stored at `position`.
Result<std::string_view> ReadFlatString(std::span<const std::uint8_t> bytes, std::uint64_t position,
                                        const char* what);

}  // namespace tflite
