/*
 * Reads length-prefixed vectors, and the tables and strings they refer to. At checks the whole
 * extent once and builds a view that later element reads rely on. TableAt and StringAt resolve a
 * 4-byte element as a forward offset and pass the target to FlatTable::At or ReadFlatString, which
 * treats a string as a vector of one-byte elements.
 */
#include "tflite/model/FlatVector.h"

#include <string>

namespace tflite {

Result<FlatVector> FlatVector::At(std::span<const std::uint8_t> bytes, std::uint64_t position,
                                  std::size_t elementSize, const char* what) {
    std::uint32_t size = 0;
    if (position > bytes.size() || bytes.size() - position < 4)
        return Status::Error(std::string(what) + ": vector at byte " + std::to_string(position) +
                             " lies outside the file");
    std::memcpy(&size, bytes.data() + position, 4);
    const std::uint64_t data = position + 4;
    // The product is formed in 64 bits, so a large stored count is compared at its true size
    // instead of wrapping to a small one.
    if (std::uint64_t{size} * elementSize > bytes.size() - data)
        return Status::Error(std::string(what) + ": vector of " + std::to_string(size) +
                             " elements at byte " + std::to_string(position) +
                             " runs past the end of the file");
    return FlatVector(bytes, data, size, elementSize, what);
}

Result<FlatTable> FlatVector::TableAt(std::size_t index) const {
    // Both conditions matter because ScalarAt answers a bad index or element size with 0, which
    // would pass for an offset pointing at the element itself.
    if (index >= size_ || elementSize_ != 4)
        return Status::Error(std::string(what_) + ": no table at index " + std::to_string(index));
    const std::uint64_t at = data_ + index * 4;
    // Offsets count from the element's own position, not from the start of the vector: with data
    // at 200, element 2 is at 208, and a stored 12 leads to 220.
    const std::uint64_t target = at + ScalarAt<std::uint32_t>(index);
    auto table = FlatTable::At(bytes_, target);
    if (!table.IsOk())
        return Status::Error(std::string(what_) + "[" + std::to_string(index) +
                             "]: " + table.Message());
    return table;
}

Result<std::string_view> FlatVector::StringAt(std::size_t index) const {
    if (index >= size_ || elementSize_ != 4)
        return Status::Error(std::string(what_) + ": no string at index " + std::to_string(index));
    const std::uint64_t at = data_ + index * 4;
    return ReadFlatString(bytes_, at + ScalarAt<std::uint32_t>(index), what_);
}

Result<std::string_view> ReadFlatString(std::span<const std::uint8_t> bytes, std::uint64_t position,
                                        const char* what) {
    SPROUT_ASSIGN(auto vector, FlatVector::At(bytes, position, 1, what));
    const auto data = vector.Data();
    // The terminating zero is part of the format; a string without it is cut off.
    const std::uint64_t end = position + 4 + data.size();
    // For a string of length 3 at byte 40, the characters are at 44 to 46 and the zero must be at
    // 47. The length check in At does not cover that extra byte.
    if (end >= bytes.size() || bytes[end] != 0)
        return Status::Error(std::string(what) + ": string at byte " + std::to_string(position) +
                             " has no terminating zero");
    // The view borrows the file's bytes and leaves out the terminating zero.
    return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}

}  // namespace tflite
