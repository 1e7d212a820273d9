/*
 * Loads the six level records one after another through a shared template, guarding each load on
 * its own so that an unreadable record does not stop the levels after it.
 */
#include "src/architecture/commands/LevelModels.h"

#include <exception>
#include <string_view>

#include "engine/core/Log.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/models/ILevel_1_1_Model.h"
#include "src/architecture/models/ILevel_1_2_Model.h"
#include "src/architecture/models/ILevel_1_3_Model.h"
#include "src/architecture/models/ILevel_1_4_Model.h"
#include "src/architecture/models/ILevel_1_5_Model.h"
#include "src/architecture/models/ILevel_1_6_Model.h"

namespace sprout {

namespace {

// A stored record that cannot be read costs that level its progress, not the whole start.
template <class Model>
void Reload(OrrinArchitecture& architecture, std::string_view level) {
    auto& model = architecture.GetModel<Model>();
    try {
        model.GetStorage();
    } catch (const std::exception& e) {
        engine::log::Error("Level {}: {}; the level starts afresh", level, e.what());
        // A failed GetStorage leaves the in-memory record as it was, so without this reset the
        // level would keep its earlier progress.
        model.LevelData() = {};
        // Removes the unreadable stored copy, which would otherwise fail again at the next load.
        model.ClearStorage();
    }
}

}  // namespace

void ReloadLevelModels(OrrinArchitecture& architecture) {
    Reload<ILevel_1_1_Model>(architecture, "1_1");
    Reload<ILevel_1_2_Model>(architecture, "1_2");
    Reload<ILevel_1_3_Model>(architecture, "1_3");
    Reload<ILevel_1_4_Model>(architecture, "1_4");
    Reload<ILevel_1_5_Model>(architecture, "1_5");
    Reload<ILevel_1_6_Model>(architecture, "1_6");
}

}  // namespace sprout
