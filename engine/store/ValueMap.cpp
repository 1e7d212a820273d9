/*
 * Typed lookups go through one Find and then std::get_if, so a key holding another type gives the
 * same null as an absent key, and the caller's default is returned.
 */
#include "engine/store/ValueMap.h"

namespace engine {

namespace {

// The pointer refers into the map itself, so it is good only until that key is set, erased or
// cleared.
template <class T>
const T* FindAs(const ValueMap& map, std::string_view key) {
    const StoreValue* value = map.Find(key);
    return value ? std::get_if<T>(value) : nullptr;
}

}  // namespace

const StoreValue* ValueMap::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::string ValueMap::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto* value = FindAs<std::string>(*this, key);
    return value ? *value : std::string(defaultValue);
}

int ValueMap::GetInt(std::string_view key, int defaultValue) const {
    const auto* value = FindAs<int>(*this, key);
    return value ? *value : defaultValue;
}

float ValueMap::GetFloat(std::string_view key, float defaultValue) const {
    const auto* value = FindAs<float>(*this, key);
    return value ? *value : defaultValue;
}

void ValueMap::Set(std::string_view key, StoreValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        // Assigning the variant replaces the type too: after 3 is overwritten with "a", GetInt
        // returns its default.
        it->second = std::move(value);
    }
}

void ValueMap::Erase(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end())
        values_.erase(it);
}

}  // namespace engine
