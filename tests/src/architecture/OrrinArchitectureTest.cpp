// The container: registrations by interface, lookups, commands, and the process-wide instance.
#include "src/architecture/OrrinArchitecture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/store/MemoryStore.h"
#include "src/architecture/ICommand.h"
#include "src/architecture/models/GameLevelModel.h"
#include "src/architecture/models/Level_1_1_Model.h"
#include "src/architecture/models/Level_1_2_Model.h"
#include "src/architecture/models/Level_1_3_Model.h"
#include "src/architecture/models/Level_1_4_Model.h"
#include "src/architecture/models/Level_1_5_Model.h"
#include "src/architecture/models/Level_1_6_Model.h"
#include "src/architecture/models/SettingModel.h"
#include "src/architecture/models/UserModel.h"
#include "src/architecture/storage/StorageGameLevelDataUtility.h"
#include "src/architecture/storage/StorageGameLevelUtility.h"
#include "src/architecture/storage/StorageSetting.h"
#include "src/architecture/storage/StorageUserDataUtility.h"
#include "tests/src/architecture/ArchitectureFixture.h"

namespace sprout {
namespace {

using OrrinArchitectureTest = test::ArchitectureFixture;

template <class Impl, class I>
bool Is(I& object) {
    return dynamic_cast<Impl*>(&object) != nullptr;
}

// GetModel and GetUtility hand back references typed as the interface, so the concrete class shows
// only through the runtime cast in Is. Each pair is written out by hand, and a newly registered
// interface needs its own line here to be covered.
TEST_F(OrrinArchitectureTest, EveryInterfaceResolvesToItsImplementation) {
    OrrinArchitecture& arch = Build();
    EXPECT_TRUE(Is<SettingModel>(arch.GetModel<ISettingModel>()));
    EXPECT_TRUE(Is<GameLevelModel>(arch.GetModel<IGameLevelModel>()));
    EXPECT_TRUE(Is<UserModel>(arch.GetModel<IUserModel>()));
    EXPECT_TRUE(Is<Level_1_1_Model>(arch.GetModel<ILevel_1_1_Model>()));
    EXPECT_TRUE(Is<Level_1_2_Model>(arch.GetModel<ILevel_1_2_Model>()));
    EXPECT_TRUE(Is<Level_1_3_Model>(arch.GetModel<ILevel_1_3_Model>()));
    EXPECT_TRUE(Is<Level_1_4_Model>(arch.GetModel<ILevel_1_4_Model>()));
    EXPECT_TRUE(Is<Level_1_5_Model>(arch.GetModel<ILevel_1_5_Model>()));
    EXPECT_TRUE(Is<Level_1_6_Model>(arch.GetModel<ILevel_1_6_Model>()));
    EXPECT_TRUE(Is<StorageSetting>(arch.GetUtility<IStorageSettingUtility>()));
    EXPECT_TRUE(Is<StorageGameLevelUtility>(arch.GetUtility<IStorageGameLevelUtility>()));
    EXPECT_TRUE(Is<StorageUserDataUtility>(arch.GetUtility<IStorageUserDataUtility>()));
    EXPECT_TRUE(Is<StorageGameLevelDataUtility>(arch.GetUtility<IStorageGameLevelDataUtility>()));

    // One instance per interface, set up with this container.
    EXPECT_EQ(&arch.GetModel<IUserModel>(), &arch.GetModel<IUserModel>());
    // A model built for some other container would still pass the identity check above, so its
    // back pointer is compared with this container's address.
    EXPECT_EQ(&arch.GetModel<IUserModel>().GetArchitecture(), &arch);
}

// Both types live in the unnamed namespace, so no registration outside this source file can name
// them, and a lookup for them has to miss.
class IUnregisteredUtility : public IUtility {};
class IUnregisteredModel : public IModel {};

// The utility lookup uses try and catch because the message is inspected, which EXPECT_THROW does
// not do. The model lookup is checked for the exception type alone.
TEST_F(OrrinArchitectureTest, UnregisteredInterfaceThrowsNamingIt) {
    OrrinArchitecture& arch = Build();
    try {
        arch.GetUtility<IUnregisteredUtility>();
        ADD_FAILURE() << "no throw";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("no utility registered for"), std::string::npos);
        // A substring is enough here, so qualifiers or decoration around the interface name do not
        // matter.
        EXPECT_NE(std::string(e.what()).find("IUnregisteredUtility"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(arch.GetModel<IUnregisteredModel>(), std::logic_error);
}

// The settings model reads the store in OnInit through a utility registered after it: this
// only works because models initialise after every registration.
TEST_F(OrrinArchitectureTest, ModelsInitialiseAfterAllRegistrations) {
    // The value has to be in the store before Build, because the model reads it while it is being
    // initialised. 0.75 has an exact float representation, so comparing with == is reliable.
    Store().SetFloat("VoiceVolume", 0.75f);
    EXPECT_EQ(Build().GetModel<ISettingModel>().VoiceVolume().Get(), 0.75f);
}

// A command without arguments that leaves a trace in a model, and one that sends another.
struct MarkCommand : ICommand {
    void OnExecute() override {
        GetModel<IGameLevelModel>().GameLevelStorageData().NowLevelId += 1;
    }
};
// The id is written before the nested send, so a completed run leaves id + 1. If the nested
// command were delayed until after the check, the test would still see the bare id.
struct SetIdCommand : ICommand {
    explicit SetIdCommand(int id) : id(id) {}
    int id;
    void OnExecute() override {
        GetModel<IGameLevelModel>().GameLevelStorageData().NowLevelId = id;
        SendCommand<MarkCommand>();
    }
};

TEST_F(OrrinArchitectureTest, CommandsRunInsideTheSendCall) {
    OrrinArchitecture& arch = Build();
    // This reference is held across all three sends, which works because the commands change the
    // record in place. A command that replaced the record object would leave it dangling.
    auto& progress = arch.GetModel<IGameLevelModel>().GameLevelStorageData();

    arch.SendCommand<MarkCommand>();
    // NowLevelId starts at -1 in a default record, so one increment gives 0.
    EXPECT_EQ(progress.NowLevelId, 0);

    arch.SendCommand(SetIdCommand(40));
    // The command is passed as a temporary: it stores 40, then the nested MarkCommand raises it to
    // 41.
    EXPECT_EQ(progress.NowLevelId, 41);

    SetIdCommand again(7);
    // A named object is accepted as well as a temporary: 7 is stored and then raised to 8.
    arch.SendCommand(again);
    EXPECT_EQ(progress.NowLevelId, 8);
}

class ProcessWideTest : public ::testing::Test {
  protected:
    // The instance outlives a single test, so it is dropped here. The destructor also runs when a
    // test body returns early, which keeps one test's store and models out of the next.
    ~ProcessWideTest() override { OrrinArchitecture::Reset(); }
};

TEST_F(ProcessWideTest, InterfaceIsCreatedOnceOnTheInstalledStore) {
    auto owned = std::make_unique<engine::MemoryStore>();
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards. It
    // stays valid while the installed store lives, that is, until the next Reset.
    engine::MemoryStore* store = owned.get();
    store->SetFloat("BgmVolume", 0.5f);
    OrrinArchitecture::Reset(std::move(owned));

    OrrinArchitecture& first = OrrinArchitecture::Interface();
    EXPECT_EQ(&first, &OrrinArchitecture::Interface());
    EXPECT_EQ(&first.Store(), store);
    // The volume was stored before the first Interface call, so reading 0.5 back shows that the
    // models were initialised from the installed store.
    EXPECT_EQ(OrrinArchitecture::Get<ISettingModel>().BGMVolume().Get(), 0.5f);
    EXPECT_EQ(&OrrinArchitecture::Get<IStorageSettingUtility>(),
              &first.GetUtility<IStorageSettingUtility>());
    // Once the container exists its models have already read the old store, so swapping the store
    // is refused with std::logic_error.
    EXPECT_THROW(OrrinArchitecture::UseStore(std::make_unique<engine::MemoryStore>()),
                 std::logic_error);
}

TEST_F(ProcessWideTest, ResetStartsAFreshContainer) {
    // Start from a new container regardless of what ran earlier in this process.
    OrrinArchitecture::Reset();
    OrrinArchitecture::Get<IGameLevelModel>().GameLevelStorageData().NowLevelId = 5;
    OrrinArchitecture::Get<IGameLevelModel>().SaveStorage();

    OrrinArchitecture::Reset();
    // Loading explicitly makes the check cover the store too: a surviving saved record would bring
    // back 5, while an empty store gives the default -1.
    OrrinArchitecture::Get<IGameLevelModel>().GetStorage();
    EXPECT_EQ(OrrinArchitecture::Get<IGameLevelModel>().GameLevelStorageData().NowLevelId, -1);
    EXPECT_FALSE(OrrinArchitecture::Interface().Store().HasKey("GameLevelStorage"));
}

TEST_F(ProcessWideTest, UseStoreBeforeFirstUse) {
    // UseStore throws once the instance exists, so it has to be dropped first.
    OrrinArchitecture::Reset();
    auto owned = std::make_unique<engine::MemoryStore>();
    engine::MemoryStore* store = owned.get();
    OrrinArchitecture::UseStore(std::move(owned));
    EXPECT_EQ(&OrrinArchitecture::Interface().Store(), store);
}

}  // namespace
}  // namespace sprout
