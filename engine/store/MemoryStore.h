// A KeyValueStore that lives in memory only: for tests and the headless harness. Same Get/Set
// rules as SqliteStore; Flush always succeeds and is counted so tests can check when code saves.
#pragma once

#include "engine/store/KeyValueStore.h"
#include "engine/store/ValueMap.h"

namespace engine {

class MemoryStore final : public KeyValueStore {
  public:
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;
    void SetString(std::string_view key, std::string_view value) override;

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    void SetInt(std::string_view key, int value) override;

    float GetFloat(std::string_view key, float defaultValue = 0) const override;
    void SetFloat(std::string_view key, float value) override;

    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;

    bool Flush() override;

    // How many times Flush was called.
    int FlushCount() const { return flushCount_; }

  private:
    ValueMap values_;
    int flushCount_ = 0;
};

}  // namespace engine
