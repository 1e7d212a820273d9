/*
 * Forwards each Get and Set to a ValueMap, so a write is readable at once and is gone with the
 * object.
 */
#include "engine/store/MemoryStore.h"

namespace engine {

std::string MemoryStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return values_.GetString(key, defaultValue);
}

void MemoryStore::SetString(std::string_view key, std::string_view value) {
    // Stored as a string of its own, so the caller's buffer need not outlive the call.
    values_.Set(key, std::string(value));
}

int MemoryStore::GetInt(std::string_view key, int defaultValue) const {
    return values_.GetInt(key, defaultValue);
}

void MemoryStore::SetInt(std::string_view key, int value) {
    values_.Set(key, value);
}

float MemoryStore::GetFloat(std::string_view key, float defaultValue) const {
    return values_.GetFloat(key, defaultValue);
}

void MemoryStore::SetFloat(std::string_view key, float value) {
    values_.Set(key, value);
}

bool MemoryStore::HasKey(std::string_view key) const {
    return values_.Contains(key);
}

void MemoryStore::DeleteKey(std::string_view key) {
    values_.Erase(key);
}

void MemoryStore::DeleteAll() {
    values_.Clear();
}

bool MemoryStore::Flush() {
    // Counts each call, even one with no change since the last.
    ++flushCount_;
    return true;
}

}  // namespace engine
