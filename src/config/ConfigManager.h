// The loader of the eight configuration tables. DeserializeAllConfigs reads the table texts once
// per process from the built-in resources "Serialization/<TableName>" (assets root
// "Resources/Serialization/<TableName>.json", loaded as TextAssets through the platform's asset
// catalogue, all eight at the same time) and fills both the lists below and every table class.
//
// Once per process: the first call sets `inited01` and loads. A call while that load is running
// waits for it to end (and sees its error, if it failed), so no caller goes on with empty tables;
// a call after it returns at once, even if the load failed: a failed load is never retried.
//
// Errors: a table text that cannot be loaded is logged ("Failed to load resource: " + resource)
// and that table stays empty; a table text that is malformed throws ConfigError out of the load,
// and the tables after it stay empty.
//
// Process-wide state, main thread only. ResetForTests() forgets the load and empties everything.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Task.h"
#include "src/config/DialogueConfig.h"
#include "src/config/DialogueGroupConfig.h"
#include "src/config/LevelGuideConfig.h"
#include "src/config/LevelGuideGroundConfig.h"
#include "src/config/LevelInfoConfig.h"
#include "src/config/PlotConfig.h"
#include "src/config/TestConfig.h"
#include "src/config/TopicLevel6Config.h"

namespace sprout {

class ConfigManager {
  public:
    // The table resources in loading order.
    static constexpr std::array<std::string_view, 8> kResources = {
        "Serialization/DialogueGroupConfig",
        "Serialization/DialogueConfig",
        "Serialization/LevelGuideGroundConfig",
        "Serialization/LevelGuideConfig",
        "Serialization/LevelInfoConfig",
        "Serialization/PlotConfig",
        "Serialization/TestConfig",
        "Serialization/TopicLevel6Config",
    };

    // The asset address of a resource: "Resources/" + resource + ".json".
    static std::string ResourceAddress(std::string_view resource);

    // `path` names the table generator's output folder; the resources are found by their fixed
    // names, not through it. Needs Platform::Current().Assets() when it loads.
    static engine::Task<void> DeserializeAllConfigs(std::string path);

    // Whether the load has started in this process (the `inited01` flag).
    static bool IsInited();

    // The rows of each table in file order, as the loader read them.
    static const std::vector<DialogueGroupConfig::Row>& DialogueGroupConfigList();
    static const std::vector<DialogueConfig::Row>& DialogueConfigList();
    static const std::vector<LevelGuideGroundConfig::Row>& LevelGuideGroundConfigList();
    static const std::vector<LevelGuideConfig::Row>& LevelGuideConfigList();
    static const std::vector<LevelInfoConfig::Row>& LevelInfoConfigList();
    static const std::vector<PlotConfig::Row>& PlotConfigList();
    static const std::vector<TestConfig::Row>& TestConfigList();
    static const std::vector<TopicLevel6Config::Row>& TopicLevel6ConfigList();

    // Forgets the load (flag, lists and every table class), so a test can load again.
    static void ResetForTests();

  private:
    struct State;
    static State& GetState();
    static engine::Task<void> LoadAll(State& state);
};

}  // namespace sprout
