#include "src/architecture/commands/DataRestoreLumoCommand.h"

#include <set>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "src/architecture/LevelCodeTable.h"
#include "src/architecture/commands/LevelModels.h"
#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/storage/IStorageGameLevelDataUtility.h"

namespace sprout {

namespace {

// The level ids of the recognised pieces, in order; empty pieces and unknown codes are skipped.
std::vector<int> HostLevelIds(std::string_view passCode) {
    std::vector<int> ids;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = passCode.find(',', start);
        std::string_view piece = passCode.substr(start, comma - start);
        if (auto id = LevelCodeTable::FindLevelId(piece))
            ids.push_back(*id);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return ids;
}

}  // namespace

void DataRestoreLumoCommand::OnExecute() {
    std::vector<int> hostIds = HostLevelIds(passCode);
    auto& model = GetModel<IGameLevelModel>();
    auto& progress = model.GameLevelStorageData();

    // Sets: the host may name one level twice ("visual" and "attention"), and order is no news.
    if (std::set<int>(hostIds.begin(), hostIds.end()) ==
        std::set<int>(progress.PassLevels.begin(), progress.PassLevels.end()))
        return;

    engine::log::Info("本地数据和url数据不统一");
    progress.BackMainState = BackMainState::None;
    progress.NowLevelId = -1;
    progress.PassLevels = hostIds;

    model.SaveStorage();
    GetUtility<IStorageGameLevelDataUtility>().ClearAll();
    ReloadLevelModels(GetArchitecture());
}

}  // namespace sprout
