// Test helper: writes FlatBuffers from a small tree of tables, vectors and strings, so tests can
// make models (and broken models) by hand. Children are laid out after their parents, since
// FlatBuffers offsets point forward.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tflite::testing {

// Declared ahead because a field can point to a node and a node holds fields. The pointers are to
// const nodes, so a tree is built from the leaves up. A node used by two parents is written out
// twice.
struct FlatNode;
using FlatPtr = std::shared_ptr<const FlatNode>;

// The number of bytes is also the alignment the value gets inside its table.
struct FlatScalar {
    std::vector<std::uint8_t> bytes;
};
// The id selects the field's slot in the vtable, so it must be used only once in a table.
struct FlatField {
    std::uint16_t id;
    std::variant<FlatScalar, FlatPtr> value;
};

struct FlatNode {
    enum class Kind { Table, Scalars, Offsets, String } kind;
    std::vector<FlatField> fields;    // Table
    std::vector<std::uint8_t> bytes;  // Scalars, String
    std::size_t elementSize = 1;      // Scalars
    std::vector<FlatPtr> children;    // Offsets
};

// The type of the argument alone fixes the stored width, so callers must pass the exact type the
// schema expects: an int takes four bytes where an int8 takes one. The bytes are copied in host
// order, which matches FlatBuffers on little-endian machines.
template <class T>
FlatField Scalar(std::uint16_t id, T value) {
    FlatScalar s;
    s.bytes.resize(sizeof(T));
    std::memcpy(s.bytes.data(), &value, sizeof(T));
    return FlatField{id, s};
}
inline FlatField Child(std::uint16_t id, FlatPtr node) {
    return FlatField{id, std::move(node)};
}

inline FlatPtr Table(std::vector<FlatField> fields) {
    auto n = std::make_shared<FlatNode>();
    n->kind = FlatNode::Kind::Table;
    n->fields = std::move(fields);
    return n;
}
template <class T>
FlatPtr Scalars(const std::vector<T>& values) {
    auto n = std::make_shared<FlatNode>();
    n->kind = FlatNode::Kind::Scalars;
    n->elementSize = sizeof(T);
    n->bytes.resize(values.size() * sizeof(T));
    // An empty vector may return a null data pointer, which must not be passed to memcpy even for
    // zero bytes.
    if (!values.empty())
        std::memcpy(n->bytes.data(), values.data(), n->bytes.size());
    return n;
}
inline FlatPtr Bytes(const std::vector<std::uint8_t>& values) {
    return Scalars(values);
}
// The children may be nodes of any kind, since the writer handles each by its own kind; a vector
// of strings is built the same way.
inline FlatPtr Tables(std::vector<FlatPtr> children) {
    auto n = std::make_shared<FlatNode>();
    n->kind = FlatNode::Kind::Offsets;
    n->children = std::move(children);
    return n;
}
inline FlatPtr String(const std::string& text) {
    auto n = std::make_shared<FlatNode>();
    n->kind = FlatNode::Kind::String;
    n->bytes.assign(text.begin(), text.end());
    return n;
}

class FlatWriter {
  public:
    // The first eight bytes are reserved for the root offset and the identifier. The offset can be
    // filled in only after the tree is written, when the root's position is known. Exactly four
    // bytes of the identifier are copied, so it must have at least that many.
    static std::vector<std::uint8_t> Finish(const FlatPtr& root, const char* identifier) {
        FlatWriter w;
        w.out_.resize(8, 0);
        std::memcpy(w.out_.data() + 4, identifier, 4);
        const std::size_t at = w.Write(*root);
        w.Patch(0, at);
        return w.out_;
    }

  private:
    void Align(std::size_t to) {
        while (out_.size() % to != 0)
            out_.push_back(0);
    }
    // An offset is stored relative to the place that holds it, and it is unsigned, so the target
    // must lie further on. A slot at 40 that points to 64 stores 24.
    void Patch(std::size_t at, std::size_t target) {
        const std::uint32_t relative = static_cast<std::uint32_t>(target - at);
        std::memcpy(out_.data() + at, &relative, 4);
    }
    template <class T>
    void Put(std::size_t at, T value) {
        std::memcpy(out_.data() + at, &value, sizeof(T));
    }

    // Appends the node and everything below it, and returns the position that a parent's offset
    // must point to. Recursive calls can reallocate the buffer, so places in it are kept as
    // indexes, never as pointers.
    std::size_t Write(const FlatNode& node) {
        switch (node.kind) {
            case FlatNode::Kind::String: {
                Align(4);
                const std::size_t at = out_.size();
                out_.resize(at + 4);
                Put<std::uint32_t>(at, static_cast<std::uint32_t>(node.bytes.size()));
                // The length counts the characters without the zero byte that follows them.
                out_.insert(out_.end(), node.bytes.begin(), node.bytes.end());
                out_.push_back(0);
                return at;
            }
            case FlatNode::Kind::Scalars: {
                // Element data aligned to 16 (as buffers are written), the length just before.
                while ((out_.size() + 4) % 16 != 0)
                    out_.push_back(0);
                const std::size_t at = out_.size();
                // If the buffer ends at 20, padding moves it to 28; the length goes there and the
                // elements start at 32.
                out_.resize(at + 4);
                Put<std::uint32_t>(
                    at, static_cast<std::uint32_t>(node.bytes.size() / node.elementSize));
                out_.insert(out_.end(), node.bytes.begin(), node.bytes.end());
                return at;
            }
            case FlatNode::Kind::Offsets: {
                Align(4);
                const std::size_t at = out_.size();
                // All slots are reserved before any child is written, which keeps them contiguous.
                out_.resize(at + 4 + 4 * node.children.size());
                Put<std::uint32_t>(at, static_cast<std::uint32_t>(node.children.size()));
                for (std::size_t i = 0; i < node.children.size(); ++i)
                    Patch(at + 4 + 4 * i, Write(*node.children[i]));
                return at;
            }
            case FlatNode::Kind::Table:
                break;
        }
        // Layout of the table's inline part: soffset, then fields in order, each aligned.
        std::uint16_t maxId = 0;
        // This becomes one past the highest id. Fields 0 and 3 give four slots, and slots 1 and 2
        // stay zero, which readers take as an absent field with its default value.
        for (const auto& f : node.fields)
            maxId = std::max<std::uint16_t>(maxId, f.id + 1);
        std::vector<std::uint16_t> fieldOffsets(maxId, 0);
        std::size_t size = 4;
        std::vector<std::size_t> placed;
        for (const auto& f : node.fields) {
            const std::size_t width = std::holds_alternative<FlatPtr>(f.value)
                                          ? 4
                                          : std::get<FlatScalar>(f.value).bytes.size();
            // Rounds up to the field's own width. After a one-byte field at 4 the size is 5, so a
            // four-byte field goes to (5 + 3) / 4 * 4 = 8.
            size = (size + width - 1) / width * width;
            fieldOffsets[f.id] = static_cast<std::uint16_t>(size);
            // Indexed by the field's place in the list, not by its id, as the two loops below need
            // it.
            placed.push_back(size);
            size += width;
        }
        Align(2);
        const std::size_t vtable = out_.size();
        out_.resize(vtable + 4 + 2 * maxId);
        Put<std::uint16_t>(vtable, static_cast<std::uint16_t>(4 + 2 * maxId));
        Put<std::uint16_t>(vtable + 2, static_cast<std::uint16_t>(size));
        for (std::size_t i = 0; i < maxId; ++i)
            Put<std::uint16_t>(vtable + 4 + 2 * i, fieldOffsets[i]);
        // The offsets above are aligned relative to the table, so the table itself must start on a
        // multiple of 8 for eight-byte values to be aligned in the buffer.
        Align(8);
        const std::size_t table = out_.size();
        out_.resize(table + size);
        // The distance back to the vtable is positive because the vtable was written first.
        Put<std::int32_t>(table, static_cast<std::int32_t>(table - vtable));
        for (std::size_t i = 0; i < node.fields.size(); ++i) {
            const auto& f = node.fields[i];
            if (const auto* s = std::get_if<FlatScalar>(&f.value))
                std::memcpy(out_.data() + table + placed[i], s->bytes.data(), s->bytes.size());
        }
        // Children are appended after the whole inline part, so their offsets point forward.
        for (std::size_t i = 0; i < node.fields.size(); ++i) {
            const auto& f = node.fields[i];
            if (const auto* child = std::get_if<FlatPtr>(&f.value))
                Patch(table + placed[i], Write(**child));
        }
        return table;
    }

    std::vector<std::uint8_t> out_;
};

}  // namespace tflite::testing
