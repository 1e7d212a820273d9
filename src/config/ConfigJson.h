// Reads the text of a configuration table: a JSON array of row objects. Rows are records that
// list their columns once through Fields() (see RecordJson.h); the same list drives this reader.
//
// Rules of the table generator's format:
// - member names match column names without regard to ASCII case ("nextid" fills NextId); an
//   exact match wins over one that differs only in case; unknown members are ignored;
// - a missing member leaves the column at its default (0, false, empty);
// - null is accepted where the column can be empty: a string column reads null as "" (the module
//   treats an empty picture or effect name as "none", so null and "" mean the same), a list column
//   as an empty list, a pair column as a default pair; null for a number or bool is an error;
// - anything else of the wrong JSON type, a text that is not JSON, not an array, or an element
//   that is not an object throws ConfigError naming the table and the member
//   ("DialogueConfig: member '[3].NextId' expects an integer, got string").
//
// Header-only; no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"
#include "src/config/ConfigError.h"

namespace sprout::ConfigJson {

using Json = RecordJson::Json;

namespace detail {

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

inline const Json* FindMember(const Json& object, std::string_view name) {
    auto exact = object.find(std::string(name));
    if (exact != object.end())
        return &*exact;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (EqualsIgnoringCase(it.key(), name))
            return &*it;
    }
    return nullptr;
}

template <class T>
void ReadValue(const Json& j, T& out, const std::string& path) {
    using namespace RecordJson::detail;
    if constexpr (RecordJson::Record<T>) {
        if (j.is_null()) {
            out = T{};
            return;
        }
        if (!j.is_object())
            Fail(path, "an object", j);
        std::apply(
            [&](const auto&... field) {
                auto readOne = [&](const auto& f) {
                    if (const Json* member = FindMember(j, f.name))
                        ReadValue(*member, out.*(f.member), Child(path, f.name));
                };
                (readOne(field), ...);
            },
            T::Fields());
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_null()) {
            out.clear();
            return;
        }
        RecordJson::Read(j, out, path);
    } else if constexpr (IsVector<T>::value) {
        T items;
        if (!j.is_null()) {
            if (!j.is_array())
                Fail(path, "an array", j);
            for (std::size_t i = 0; i < j.size(); ++i) {
                typename T::value_type item{};
                ReadValue(j[i], item, path + "[" + std::to_string(i) + "]");
                items.push_back(std::move(item));
            }
        }
        out = std::move(items);
    } else {
        // Numbers and bools: strict, as the records of the module read them.
        RecordJson::Read(j, out, path);
    }
}

}  // namespace detail

// The rows of `text` in file order; `table` names the table in error messages.
template <RecordJson::Record Row>
std::vector<Row> ParseRows(std::string_view table, std::string_view text) {
    const std::string name(table);
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw ConfigError(name + ": the text is not JSON: " + e.what());
    }
    if (!json.is_array())
        throw ConfigError(name + ": expects a JSON array of rows, got " + json.type_name());
    std::vector<Row> rows;
    rows.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const std::string path = "[" + std::to_string(i) + "]";
        if (!json[i].is_object())
            throw ConfigError(name + ": row " + path + " expects an object, got " +
                              json[i].type_name());
        Row row{};
        try {
            detail::ReadValue(json[i], row, path);
        } catch (const RecordJsonError& e) {
            throw ConfigError(name + ": " + e.what());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace sprout::ConfigJson
