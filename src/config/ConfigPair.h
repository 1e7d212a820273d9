// A pair column of a configuration table: a JSON object with the members "Item1" and "Item2", in
// that order, as the table generator writes tuples.
#pragma once

#include <tuple>

#include "src/architecture/RecordJson.h"

namespace sprout {

template <class T1, class T2>
struct ConfigPair {
    T1 Item1{};
    T2 Item2{};

    bool operator==(const ConfigPair&) const = default;

    static constexpr auto Fields() {
        return std::tuple{RecordField("Item1", &ConfigPair::Item1),
                          RecordField("Item2", &ConfigPair::Item2)};
    }
};

}  // namespace sprout
