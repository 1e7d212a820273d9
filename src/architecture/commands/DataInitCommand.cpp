#include "src/architecture/commands/DataInitCommand.h"

#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/models/ILevel_1_1_Model.h"
#include "src/architecture/models/ILevel_1_2_Model.h"
#include "src/architecture/models/ILevel_1_3_Model.h"
#include "src/architecture/models/ILevel_1_4_Model.h"
#include "src/architecture/models/ILevel_1_5_Model.h"
#include "src/architecture/models/ILevel_1_6_Model.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/architecture/models/IUserModel.h"

namespace sprout {

void DataInitCommand::OnExecute() {
    GetModel<IUserModel>().GetStorage();
    GetModel<ISettingModel>();  // loaded itself at initialisation
    GetModel<IGameLevelModel>().GetStorage();
    GetModel<ILevel_1_1_Model>().GetStorage();
    GetModel<ILevel_1_2_Model>().GetStorage();
    GetModel<ILevel_1_3_Model>().GetStorage();
    GetModel<ILevel_1_4_Model>().GetStorage();
    GetModel<ILevel_1_5_Model>().GetStorage();
    GetModel<ILevel_1_6_Model>().GetStorage();
}

}  // namespace sprout
