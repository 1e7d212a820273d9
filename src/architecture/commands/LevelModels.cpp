#include "src/architecture/commands/LevelModels.h"

#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/models/ILevel_1_1_Model.h"
#include "src/architecture/models/ILevel_1_2_Model.h"
#include "src/architecture/models/ILevel_1_3_Model.h"
#include "src/architecture/models/ILevel_1_4_Model.h"
#include "src/architecture/models/ILevel_1_5_Model.h"
#include "src/architecture/models/ILevel_1_6_Model.h"

namespace sprout {

void ReloadLevelModels(OrrinArchitecture& architecture) {
    architecture.GetModel<ILevel_1_1_Model>().GetStorage();
    architecture.GetModel<ILevel_1_2_Model>().GetStorage();
    architecture.GetModel<ILevel_1_3_Model>().GetStorage();
    architecture.GetModel<ILevel_1_4_Model>().GetStorage();
    architecture.GetModel<ILevel_1_5_Model>().GetStorage();
    architecture.GetModel<ILevel_1_6_Model>().GetStorage();
}

}  // namespace sprout
