// The child, stored under "UserDataStorage". Field order is the JSON order.
#pragma once

#include <string>
#include <tuple>

#include "src/architecture/PlayerSexType.h"
#include "src/architecture/RecordJson.h"

namespace sprout {

struct UserModelStorageData {
    PlayerSexType PlayerSex = PlayerSexType::Male;
    int SkinId = -1;  // role variant 0 to 2; -1 before a role was chosen
    int Age = -1;     // whole years; -1 before an age was computed
    std::string Firstname;
    std::string Lastname;

    bool operator==(const UserModelStorageData&) const = default;

    static constexpr auto Fields() {
        return std::tuple{
            RecordField("PlayerSex", &UserModelStorageData::PlayerSex),
            RecordField("SkinId", &UserModelStorageData::SkinId),
            RecordField("Age", &UserModelStorageData::Age),
            RecordField("Firstname", &UserModelStorageData::Firstname),
            RecordField("Lastname", &UserModelStorageData::Lastname),
        };
    }
};

}  // namespace sprout
