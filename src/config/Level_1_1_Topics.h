// The digit-span item set of the auditory level: practice and test groups, forward and backward.
// The level's saved record (Level_1_1_Data) stores items of the same shape. The one instance is
// TopicsData::Level_1_1_Topics(), filled from content/topics/digit_span.json.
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

    // Forward: one practice group of one trial (1 2 3); ten test groups, group i with i + 3 digits.
    std::vector<DataGroup> GuideOrdinalNumberDatas;
    std::vector<DataGroup> OrdinalNumberDatas;
    // Backward: one practice group (1 2 3); nine test groups, group i with i + 2 digits.
    std::vector<DataGroup> GuideBackwardsDatas;
    std::vector<DataGroup> CountBackwardsDatas;
};

}  // namespace sprout
