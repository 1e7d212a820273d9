/*
 * Locates tables and their fields in a FlatBuffers byte span. Root checks the file header and
 * hands over to At, which validates a table's vtable and extent before constructing the view.
 * Table, Vector and String all go through Follow, which looks up the field's offset and resolves
 * the reference stored there; the reader for the target then checks the target itself. An absent
 * field yields an empty optional, while a damaged one yields an error.
 */
#include "tflite/model/FlatTable.h"

#include "tflite/model/FlatVector.h"

#include <string>

namespace tflite {
namespace {

// Testing the position first keeps the unsigned subtraction from wrapping. memcpy is used because
// the position may not be aligned for T.
template <class T>
bool ReadAt(std::span<const std::uint8_t> bytes, std::uint64_t position, T* out) {
    if (position > bytes.size() || bytes.size() - position < sizeof(T))
        return false;
    std::memcpy(out, bytes.data() + position, sizeof(T));
    return true;
}

// Inside FlatTable the static member At hides this helper, hence the tflite:: qualification there.
std::string At(std::uint64_t position) {
    return " at byte " + std::to_string(position);
}

}  // namespace

Result<FlatTable> FlatTable::Root(std::span<const std::uint8_t> bytes,
                                  std::string_view identifier) {
    std::uint32_t root = 0;
    if (!ReadAt(bytes, 0, &root))
        return Status::Error("file of " + std::to_string(bytes.size()) +
                             " bytes is too short for a root offset");
    // The root offset takes bytes 0 to 3 and the identifier bytes 4 to 7.
    if (bytes.size() < 8)
        return Status::Error("file of " + std::to_string(bytes.size()) +
                             " bytes is too short for a file identifier");
    const std::string_view found(reinterpret_cast<const char*>(bytes.data()) + 4, 4);
    if (found != identifier) {
        std::string printable;
        // Replaces unprintable bytes, so a file of another kind still gives a readable message.
        for (char c : found)
            printable += (c >= 0x20 && c < 0x7f) ? c : '?';
        return Status::Error("file identifier is \"" + printable + "\", expected \"" +
                             std::string(identifier) + "\"");
    }
    return At(bytes, root);
}

Result<FlatTable> FlatTable::At(std::span<const std::uint8_t> bytes, std::uint64_t position) {
    std::int32_t toVtable = 0;
    if (!ReadAt(bytes, position, &toVtable))
        return Status::Error("table" + tflite::At(position) + " lies outside the file");
    // The stored offset is signed and subtracted, so the vtable may lie on either side: for a
    // table at 100, 20 leads to 80 and -40 to 140. Signed 64-bit arithmetic lets a result before
    // the file show up as negative.
    const std::int64_t vtable = static_cast<std::int64_t>(position) - toVtable;
    std::uint16_t vtableSize = 0;
    std::uint16_t tableSize = 0;
    if (vtable < 0 || !ReadAt(bytes, static_cast<std::uint64_t>(vtable), &vtableSize) ||
        !ReadAt(bytes, static_cast<std::uint64_t>(vtable) + 2, &tableSize))
        return Status::Error("table" + tflite::At(position) + ": vtable offset " +
                             std::to_string(toVtable) + " points outside the file");
    // The vtable begins with two 16-bit sizes, hence at least 4 bytes, and continues with 16-bit
    // entries, hence an even size.
    if (vtableSize < 4 || vtableSize % 2 != 0 ||
        static_cast<std::uint64_t>(vtable) + vtableSize > bytes.size())
        return Status::Error("table" + tflite::At(position) + ": vtable size " +
                             std::to_string(vtableSize) + " is malformed");
    // A table holds at least its own 4-byte vtable offset. Its end is checked here, so field reads
    // need only compare against tableSize_.
    if (tableSize < 4 || position + tableSize > bytes.size())
        return Status::Error("table" + tflite::At(position) + ": table size " +
                             std::to_string(tableSize) + " runs past the end of the file");
    return FlatTable(bytes, position, static_cast<std::uint64_t>(vtable), vtableSize, tableSize);
}

// Entries start after the 4-byte vtable header: field id 3 is at slot 10 and needs a vtable of at
// least 12 bytes. A shorter vtable means the field is absent, reported as 0 just like a stored 0.
std::uint16_t FlatTable::FieldOffset(Field field) const {
    const std::uint64_t slot = 4 + 2 * std::uint64_t{field.id};
    if (slot + 2 > vtableSize_)
        return 0;
    std::uint16_t offset = 0;
    std::memcpy(&offset, bytes_.data() + vtable_ + slot, 2);
    return offset;
}

Status FlatTable::OutOfTable(Field field) const {
    return Status::Error(std::string("field ") + field.name + " of the table" +
                         tflite::At(position_) + " lies outside the table");
}

Result<std::optional<std::uint64_t>> FlatTable::Follow(Field field) const {
    const std::uint16_t offset = FieldOffset(field);
    if (offset == 0)
        return std::optional<std::uint64_t>();
    if (std::uint64_t{offset} + 4 > tableSize_)
        return OutOfTable(field);
    const std::uint64_t at = position_ + offset;
    std::uint32_t relative = 0;
    std::memcpy(&relative, bytes_.data() + at, 4);
    // The reference counts from the field's own position and is unsigned, so it only points
    // forward: 24 stored at byte 100 leads to 124.
    const std::uint64_t target = at + relative;
    // Only the first byte of the target is checked here; its full extent depends on what is stored
    // there.
    if (target >= bytes_.size())
        return Status::Error(std::string("field ") + field.name + ": offset " +
                             std::to_string(relative) + tflite::At(at) +
                             " points past the end of the file");
    return std::optional<std::uint64_t>(target);
}

Result<std::optional<FlatTable>> FlatTable::Table(Field field) const {
    SPROUT_ASSIGN(auto target, Follow(field));
    if (!target)
        return std::optional<FlatTable>();
    auto table = At(bytes_, *target);
    // Handled by hand rather than with the macro, to put the field name before the nested error.
    if (!table.IsOk())
        return Status::Error(std::string(field.name) + ": " + table.Message());
    return std::optional<FlatTable>(*table);
}

Result<std::optional<FlatVector>> FlatTable::Vector(Field field, std::size_t elementSize) const {
    SPROUT_ASSIGN(auto target, Follow(field));
    if (!target)
        return std::optional<FlatVector>();
    SPROUT_ASSIGN(auto vector, FlatVector::At(bytes_, *target, elementSize, field.name));
    return std::optional<FlatVector>(vector);
}

Result<std::optional<std::string_view>> FlatTable::String(Field field) const {
    SPROUT_ASSIGN(auto target, Follow(field));
    if (!target)
        return std::optional<std::string_view>();
    SPROUT_ASSIGN(auto text, ReadFlatString(bytes_, *target, field.name));
    return std::optional<std::string_view>(text);
}

}  // namespace tflite
