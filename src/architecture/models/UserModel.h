/*
 * Holds the child's record and the table of image prefixes that its sex and skin select from;
 * callers edit the record by reference and save it explicitly.
 */
#pragma once

#include <array>
#include <string_view>

#include "src/architecture/models/IUserModel.h"
#include "src/architecture/storage/IStorageUserDataUtility.h"

namespace sprout {

class UserModel final : public IUserModel {
  public:
    // Role-image name prefixes: rows Male, Female; columns SkinId 0 to 2.
    static constexpr std::array<std::array<std::string_view, 3>, 2> kCharacterPaintingImgPrefixes{{
        {"男_亚洲_01_", "男_欧洲_01_", "男_非洲_01_"},
        {"女_亚洲_01_", "女_欧洲_01_", "女_非洲_01_"},
    }};

    ::sprout::UserModelStorageData& UserModelStorageData() override { return data_; }
    void GetStorage() override;
    void SaveStorage() override;
    void ClearStorage() override;
    std::string GetCharacterPaintingImgPrefix() const override;

    void OnInit() override;

  private:
    // Borrowed from the architecture in OnInit; null before that, so loading, saving and clearing
    // must wait for it.
    IStorageUserDataUtility* storage_ = nullptr;
    ::sprout::UserModelStorageData data_;
};

}  // namespace sprout
