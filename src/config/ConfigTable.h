// The storage behind one table class: its rows in file order and a map from the key column to
// the row. A table class owns one ConfigTable as process-wide state (the tables are loaded once
// per process and then read by every panel). Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/config/ConfigError.h"
#include "src/config/ConfigJson.h"

namespace sprout {

// `Key` is the pointer to the row's int key column (&Row::Id).
template <class Row, auto Key>
class ConfigTable {
  public:
    explicit ConfigTable(std::string_view name) : name_(name) {}

    const std::string& Name() const { return name_; }

    // Replaces the rows with those of `text`. Throws ConfigError when the text is not a table of
    // rows or two rows share a key; the table is then empty.
    void Deserialize(std::string_view text) {
        Clear();
        std::vector<Row> rows = ConfigJson::ParseRows<Row>(name_, text);
        std::unordered_map<int, std::size_t> index;
        index.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int key = rows[i].*Key;
            if (!index.emplace(key, i).second)
                throw ConfigError(name_ + ": two rows have the key " + std::to_string(key));
        }
        rows_ = std::move(rows);
        index_ = std::move(index);
    }

    // Throws ConfigError "Config Not Found:`{key}`" when no row has the key.
    const Row& Find(int key) const {
        auto it = index_.find(key);
        if (it == index_.end())
            throw ConfigError("Config Not Found:`" + std::to_string(key) + "`");
        return rows_[it->second];
    }

    const std::vector<Row>& Rows() const { return rows_; }

    void Clear() {
        rows_.clear();
        index_.clear();
    }

  private:
    std::string name_;
    std::vector<Row> rows_;
    std::unordered_map<int, std::size_t> index_;
};

}  // namespace sprout
