// A container of its own for one test, on an in-memory store the test can fill before the
// container is built (models initialise from it) and inspect afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/store/MemoryStore.h"
#include "src/architecture/OrrinArchitecture.h"

namespace sprout::test {

// Every key the storage utilities write.
inline const std::vector<std::string> kAllStorageKeys = {
    "BgmVolume",      "SoundVolume",      "VoiceVolume",     "BgmSwitch",      "SoundSwitch",
    "VoiceSwitch",    "GameLevelStorage", "UserDataStorage", "Level_1_1_Data", "Level_1_2_Data",
    "Level_1_3_Data", "Level_1_4_Data",   "Level_1_5_Data",  "Level_1_6_Data",
};

inline const std::vector<std::string> kLevelKeys = {"Level_1_1_Data", "Level_1_2_Data",
                                                    "Level_1_3_Data", "Level_1_4_Data",
                                                    "Level_1_5_Data", "Level_1_6_Data"};

class ArchitectureFixture : public ::testing::Test {
  protected:
    // A container on the current store; building again replaces it, as a restart would.
    OrrinArchitecture& Build() {
        architecture_.reset();
        architecture_ = std::make_unique<OrrinArchitecture>(*store_);
        return *architecture_;
    }
    // Drops the container and starts on an empty store.
    void FreshStore() {
        architecture_.reset();
        store_ = std::make_unique<engine::MemoryStore>();
    }
    OrrinArchitecture& Arch() { return *architecture_; }
    engine::MemoryStore& Store() { return *store_; }

    std::vector<std::string> KeysPresent() const {
        std::vector<std::string> present;
        for (const auto& key : kAllStorageKeys) {
            if (store_->HasKey(key))
                present.push_back(key);
        }
        return present;
    }

  private:
    std::unique_ptr<engine::MemoryStore> store_ = std::make_unique<engine::MemoryStore>();
    std::unique_ptr<OrrinArchitecture> architecture_;  // after store_: destroyed first
};

}  // namespace sprout::test
