// How the storage utilities keep a record under one key: its JSON text (RecordJson). A save
// flushes the store; a clear only deletes, and becomes durable with the next flush.
#pragma once

#include <string>
#include <string_view>

#include "engine/store/KeyValueStore.h"
#include "src/architecture/RecordJson.h"

namespace sprout {

class StoredRecord {
  public:
    template <RecordJson::Record T>
    static void Save(engine::KeyValueStore& store, std::string_view key, const T& record) {
        store.SetString(key, RecordJson::ToText(record));
        store.Flush();  // a failed flush is logged by the store and retried by the next one
    }

    // A fresh default record when the key is absent or empty; throws RecordJsonError naming the
    // key when the stored text is not a valid record.
    template <RecordJson::Record T>
    static T Load(const engine::KeyValueStore& store, std::string_view key) {
        std::string text = store.GetString(key, "");
        if (text.empty())
            return T{};
        try {
            return RecordJson::FromText<T>(text);
        } catch (const RecordJsonError& e) {
            throw RecordJsonError("stored record \"" + std::string(key) +
                                  "\" cannot be read: " + e.what());
        }
    }

    static void Clear(engine::KeyValueStore& store, std::string_view key) { store.DeleteKey(key); }
};

}  // namespace sprout
