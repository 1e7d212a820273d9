// Persistent key-value store for player settings and progress, in the manner of a game engine's
// player preferences: string, int and float values under string keys.
//
// Each value is stored with its type. A Get of a key that is absent, or that holds a value of
// another type, returns the caller's default; HasKey is true whatever the type. A Set replaces the
// value and its type.
//
// Writes are visible to Gets at once; Flush makes every write since the previous Flush durable as
// one unit (all of them or none). What "durable" means is up to the implementation.
//
// Error policy (engine layer): opening a store throws StoreError with the file in its message;
// after that nothing throws. Getters answer from memory; Flush returns false and logs when it
// cannot save, and keeps the writes so that a later Flush retries them.
//
// Threading: not thread-safe; use a store from one thread (the main thread).
#pragma once

#include <string>
#include <string_view>

namespace engine {

class KeyValueStore {
  public:
    virtual ~KeyValueStore() = default;

    virtual std::string GetString(std::string_view key,
                                  std::string_view defaultValue = "") const = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;

    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;

    virtual float GetFloat(std::string_view key, float defaultValue = 0) const = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;

    // Saves every write since the previous Flush as one unit. Returns false (and logs) when the
    // save failed; the writes then stay pending and the next Flush tries them again.
    virtual bool Flush() = 0;
};

}  // namespace engine
