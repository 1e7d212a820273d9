// The typed values of a store, held in memory. Shared by MemoryStore and SqliteStore so that both
// answer Gets by the same rules: absent key or other type gives the default.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace engine {

// The index of each alternative is the type code written to disk: do not reorder.
using StoreValue = std::variant<std::string, int, float>;

class ValueMap {
  public:
    // nullptr when absent.
    const StoreValue* Find(std::string_view key) const;

    std::string GetString(std::string_view key, std::string_view defaultValue) const;
    int GetInt(std::string_view key, int defaultValue) const;
    float GetFloat(std::string_view key, float defaultValue) const;

    void Set(std::string_view key, StoreValue value);
    void Erase(std::string_view key);
    void Clear() { values_.clear(); }

    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    std::size_t Size() const { return values_.size(); }

  private:
    // Transparent hash: look keys up by string_view without building a std::string.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };

    std::unordered_map<std::string, StoreValue, Hash, std::equal_to<>> values_;
};

}  // namespace engine
