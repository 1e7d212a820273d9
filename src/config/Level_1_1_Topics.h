// The digit-span item set of the auditory level. Here only the shape of its items, which the
// level's saved record (Level_1_1_Data) also stores; the item arrays themselves
// (GuideOrdinalNumberDatas, OrdinalNumberDatas, GuideBackwardsDatas, CountBackwardsDatas) are
// added to this class as static data together with the other item sets.
#pragma once

#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"

namespace sprout {

class Level_1_1_Topics {
  public:
    // One trial: the digits to be heard and repeated, in order.
    struct Data {
        std::vector<int> Topic;

        bool operator==(const Data&) const = default;

        static constexpr auto Fields() { return std::tuple{RecordField("Topic", &Data::Topic)}; }
    };

    // The trials of one group, all of one length.
    struct DataGroup {
        std::vector<Data> Datas;

        bool operator==(const DataGroup&) const = default;

        static constexpr auto Fields() {
            return std::tuple{RecordField("Datas", &DataGroup::Datas)};
        }
    };
};

}  // namespace sprout
