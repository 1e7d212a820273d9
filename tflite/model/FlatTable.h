// A bounds-checked view of one FlatBuffers table inside a byte span (the binary format of .tflite
// files). Every read checks the vtable, the offset and the length against the span, so a damaged
// file gives an error naming the field, never a read outside the bytes.
//
// A FlatTable borrows the bytes; it is valid while they are. Fields absent from the vtable read as
// the schema default (scalars) or as std::nullopt (tables, vectors, strings).
#pragma once

#include "tflite/model/Status.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace tflite {

class FlatVector;

// The scalar stored at `at`. A bool is a byte in the file, and any byte but 0 is true: copying
// the byte into a bool would be undefined for 2..255.
template <class T>
T LoadScalar(const std::uint8_t* at) {
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_same_v<T, bool>) {
        return *at != 0;
    } else {
        T value;
        std::memcpy(&value, at, sizeof(T));
        return value;
    }
}

// A field of a table: its slot in the vtable and its schema name (for error messages).
struct Field {
    std::uint16_t id;
    const char* name;
};

class FlatTable {
  public:
    // The root table; `identifier` (4 characters, e.g. "TFL3") must follow the root offset.
    static Result<FlatTable> Root(std::span<const std::uint8_t> bytes, std::string_view identifier);
    // The table at `position` (the position its soffset to the vtable is stored at).
    static Result<FlatTable> At(std::span<const std::uint8_t> bytes, std::uint64_t position);

    bool Has(Field field) const { return FieldOffset(field) != 0; }

    template <class T>
    Result<T> Scalar(Field field, T defaultValue) const {
        static_assert(std::is_arithmetic_v<T>);
        const std::uint16_t offset = FieldOffset(field);
        if (offset == 0)
            return defaultValue;
        if (std::uint64_t{offset} + sizeof(T) > tableSize_)
            return OutOfTable(field);
        return LoadScalar<T>(bytes_.data() + position_ + offset);
    }

    Result<std::optional<FlatTable>> Table(Field field) const;
    // A vector of `elementSize`-byte elements (4 for offsets to tables and strings).
    Result<std::optional<FlatVector>> Vector(Field field, std::size_t elementSize) const;
    Result<std::optional<std::string_view>> String(Field field) const;

    std::uint64_t Position() const { return position_; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

  private:
    FlatTable(std::span<const std::uint8_t> bytes, std::uint64_t position, std::uint64_t vtable,
              std::uint16_t vtableSize, std::uint16_t tableSize)
        : bytes_(bytes),
          position_(position),
          vtable_(vtable),
          vtableSize_(vtableSize),
          tableSize_(tableSize) {}

    std::uint16_t FieldOffset(Field field) const;
    // Follows the uoffset stored in `field` to the position it points at.
    Result<std::optional<std::uint64_t>> Follow(Field field) const;
    Status OutOfTable(Field field) const;

    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_;
    std::uint64_t vtable_;
    std::uint16_t vtableSize_;
    std::uint16_t tableSize_;
};

}  // namespace tflite
