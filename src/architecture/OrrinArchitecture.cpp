/*
 * Builds the container of models and utilities and manages the single process-wide instance. Both
 * constructors end in Init, which registers everything on one store and then initialises the
 * models. For the shared instance, UseStore or Reset only parks a store; the first Interface call
 * afterwards takes it and constructs the container.
 */
#include "src/architecture/OrrinArchitecture.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/store/MemoryStore.h"
#include "src/architecture/models/GameLevelModel.h"
#include "src/architecture/models/Level_1_1_Model.h"
#include "src/architecture/models/Level_1_2_Model.h"
#include "src/architecture/models/Level_1_3_Model.h"
#include "src/architecture/models/Level_1_4_Model.h"
#include "src/architecture/models/Level_1_5_Model.h"
#include "src/architecture/models/Level_1_6_Model.h"
#include "src/architecture/models/SettingModel.h"
#include "src/architecture/models/UserModel.h"
#include "src/architecture/network/NetworkUtility.h"
#include "src/architecture/storage/StorageGameLevelDataUtility.h"
#include "src/architecture/storage/StorageGameLevelUtility.h"
#include "src/architecture/storage/StorageSetting.h"
#include "src/architecture/storage/StorageUserDataUtility.h"

namespace sprout {

namespace {

// The process-wide container and the store it will be built on. The container is the one
// process-wide object the module's architecture calls for.
struct ProcessWide {
    // Waits here until Interface moves it into a new container; null before a store is installed
    // and again after that move.
    std::unique_ptr<engine::KeyValueStore> pendingStore;
    std::unique_ptr<OrrinArchitecture> instance;
};

// A function-local static is created on the first call, so it does not depend on the
// initialisation order of other globals.
ProcessWide& Global() {
    static ProcessWide global;
    return global;
}

}  // namespace

namespace {

// Runs in the member list, so a null store throws before a reference is bound to it and before
// Init uses it.
engine::KeyValueStore& Require(const std::unique_ptr<engine::KeyValueStore>& store) {
    if (!store)
        throw std::invalid_argument("OrrinArchitecture: a store is required");
    return *store;
}

}  // namespace

// ownedStore_ is declared before store_, so it already holds the store when the reference is
// bound. The registries are declared after both and are destroyed first, so no utility outlives an
// owned store.
OrrinArchitecture::OrrinArchitecture(std::unique_ptr<engine::KeyValueStore> store)
    : ownedStore_(std::move(store)), store_(Require(ownedStore_)) {
    Init();
}

OrrinArchitecture::OrrinArchitecture(engine::KeyValueStore& store) : store_(store) {
    Init();
}

OrrinArchitecture::~OrrinArchitecture() = default;

// The order of the model lines is also the order of their OnInit calls. Registering an interface
// twice throws std::logic_error, which makes construction fail.
void OrrinArchitecture::Init() {
    RegisterModel<ISettingModel>(std::make_unique<SettingModel>());
    RegisterModel<IGameLevelModel>(std::make_unique<GameLevelModel>());
    RegisterModel<IUserModel>(std::make_unique<UserModel>());
    RegisterModel<ILevel_1_1_Model>(std::make_unique<Level_1_1_Model>());
    RegisterModel<ILevel_1_2_Model>(std::make_unique<Level_1_2_Model>());
    RegisterModel<ILevel_1_3_Model>(std::make_unique<Level_1_3_Model>());
    RegisterModel<ILevel_1_4_Model>(std::make_unique<Level_1_4_Model>());
    RegisterModel<ILevel_1_5_Model>(std::make_unique<Level_1_5_Model>());
    RegisterModel<ILevel_1_6_Model>(std::make_unique<Level_1_6_Model>());

    RegisterUtility<IStorageSettingUtility>(std::make_unique<StorageSetting>(store_));
    RegisterUtility<IStorageGameLevelUtility>(std::make_unique<StorageGameLevelUtility>(store_));
    RegisterUtility<IStorageUserDataUtility>(std::make_unique<StorageUserDataUtility>(store_));
    RegisterUtility<IStorageGameLevelDataUtility>(
        std::make_unique<StorageGameLevelDataUtility>(store_));
    RegisterUtility<INetworkUtility>(std::make_unique<NetworkUtility>());

    // Only now: model initialisation fetches utilities registered after the model.
    for (auto& model : models_.owned)
        model->OnInit();
}

OrrinArchitecture& OrrinArchitecture::Interface() {
    ProcessWide& global = Global();
    if (!global.instance) {
        auto store = std::move(global.pendingStore);
        if (!store) {
            engine::log::Warning(
                "OrrinArchitecture: no store installed; settings and progress are kept in memory "
                "only");
            store = std::make_unique<engine::MemoryStore>();
        }
        // The instance is assigned only after the constructor, and with it every OnInit, has
        // finished. Code running in OnInit must therefore use GetArchitecture(): a call to
        // Interface() from there would find no instance and start building another container.
        global.instance = std::make_unique<OrrinArchitecture>(std::move(store));
    }
    return *global.instance;
}

void OrrinArchitecture::UseStore(std::unique_ptr<engine::KeyValueStore> store) {
    ProcessWide& global = Global();
    // A store parked now would have no effect on the running container, so a late call is refused.
    // Before that point a second call simply replaces the first store.
    if (global.instance)
        throw std::logic_error("OrrinArchitecture::UseStore: the container already exists");
    global.pendingStore = std::move(store);
}

// Destroys the old container at once, with the store it owns, so references to its models,
// utilities or store become invalid. The new one is not built until the next Interface().
void OrrinArchitecture::Reset(std::unique_ptr<engine::KeyValueStore> store) {
    ProcessWide& global = Global();
    global.instance.reset();
    // Never left null, so the next Interface() does not log its missing-store warning.
    global.pendingStore = store ? std::move(store) : std::make_unique<engine::MemoryStore>();
}

// Gives the readable type name for the registry's error messages, for example
// "sprout::ISettingModel" from "N6sprout13ISettingModelE". If demangling fails, the raw name is
// used.
std::string OrrinArchitecture::TypeName(std::type_index type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // __cxa_demangle allocates its result with malloc, so it is released with free once the text
    // is copied; after a failure the pointer is null, which free accepts.
    std::free(demangled);
    return name;
}

}  // namespace sprout
