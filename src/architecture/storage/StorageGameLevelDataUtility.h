/*
 * Gives six levels, 1_1 to 1_6, their own save, load and clear over one shared key-value store.
 * Each level has a record type and a key of its own, so saving one level takes and names nothing
 * of the others. The store is handed in at construction and borrowed, so it must outlive this
 * object.
 */
#pragma once

#include <array>
#include <string_view>

#include "engine/store/KeyValueStore.h"
#include "src/architecture/storage/IStorageGameLevelDataUtility.h"

namespace sprout {

class StorageGameLevelDataUtility final : public IStorageGameLevelDataUtility {
  public:
    // Member names are the key texts.
    enum class StorageKeys {
        Level_1_1_Data,
        Level_1_2_Data,
        Level_1_3_Data,
        Level_1_4_Data,
        Level_1_5_Data,
        Level_1_6_Data
    };
    // The element count is deduced from the list, here six. A new enumerator compiles without
    // being added here, and code that walks this array would then miss its key.
    static constexpr std::array kAllKeys{StorageKeys::Level_1_1_Data, StorageKeys::Level_1_2_Data,
                                         StorageKeys::Level_1_3_Data, StorageKeys::Level_1_4_Data,
                                         StorageKeys::Level_1_5_Data, StorageKeys::Level_1_6_Data};
    static std::string_view KeyName(StorageKeys key);

    explicit StorageGameLevelDataUtility(engine::KeyValueStore& store) : store_(store) {}

    void SaveDataLevel_1_1(const Level_1_1_Data& data) override;
    Level_1_1_Data LoadDatLevel_1_1() const override;
    void ClearDataLevel_1_1() override;

    void SaveDataLevel_1_2(const Level_1_2_Data& data) override;
    Level_1_2_Data LoadDatLevel_1_2() const override;
    void ClearDataLevel_1_2() override;

    void SaveDataLevel_1_3(const Level_1_3_Data& data) override;
    Level_1_3_Data LoadDatLevel_1_3() const override;
    void ClearDataLevel_1_3() override;

    void SaveDataLevel_1_4(const Level_1_4_Data& data) override;
    Level_1_4_Data LoadDatLevel_1_4() const override;
    void ClearDataLevel_1_4() override;

    void SaveDataLevel_1_5(const Level_1_5_Data& data) override;
    Level_1_5_Data LoadDatLevel_1_5() const override;
    void ClearDataLevel_1_5() override;

    void SaveDataLevel_1_6(const Level_1_6_Data& data) override;
    Level_1_6_Data LoadDatLevel_1_6() const override;
    void ClearDataLevel_1_6() override;

    void ClearAll() override;

  private:
    // Not owned. A reference member stays writable inside const methods, so the const on the loads
    // does not itself protect the store.
    engine::KeyValueStore& store_;
};

}  // namespace sprout
