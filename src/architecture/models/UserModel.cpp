/*
 * Keeps the child's record, exchanges it with the user storage, and derives the role-image prefix
 * from it.
 */
#include "src/architecture/models/UserModel.h"

#include "engine/core/Log.h"
#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

void UserModel::OnInit() {
    storage_ = &GetArchitecture().GetUtility<IStorageUserDataUtility>();
}

void UserModel::GetStorage() {
    data_ = storage_->LoadData();
}

void UserModel::SaveStorage() {
    storage_->SaveData(data_);
}

void UserModel::ClearStorage() {
    storage_->ClearData();
}

std::string UserModel::GetCharacterPaintingImgPrefix() const {
    int sex = static_cast<int>(data_.PlayerSex);
    // Both indexes are checked before the table is read. A default record is Male with SkinId -1,
    // so the skin test is what marks it as not chosen.
    bool chosen =
        (data_.PlayerSex == PlayerSexType::Male || data_.PlayerSex == PlayerSexType::Female) &&
        data_.SkinId >= 0 && data_.SkinId < 3;
    if (!chosen) {
        // Callers ask only after a role was chosen; a picture of the first look beats no picture.
        engine::log::Warning(
            "GetCharacterPaintingImgPrefix: no role chosen (PlayerSex {}, SkinId {}); "
            "using the first male look",
            sex, data_.SkinId);
        return std::string(kCharacterPaintingImgPrefixes[0][0]);
    }
    // Female with SkinId 1 gives "女_欧洲_01_".
    return std::string(kCharacterPaintingImgPrefixes[sex][data_.SkinId]);
}

}  // namespace sprout
