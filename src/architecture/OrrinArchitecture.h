// The application container: one per process, holding the nine models and the utilities by
// interface type. Creating it registers everything (OrrinArchitecture.cpp, Init) and then runs
// each model's OnInit once, in registration order. Commands run synchronously inside SendCommand.
//
// Process-wide access: Interface() creates the container on first use, on the store installed by
// UseStore() (the runner installs a SqliteStore on the data folder; without one the container
// falls back to an in-memory store and logs a warning). Tests either construct a container of
// their own on an injected store (owned, or borrowed so that a test can rebuild the container on
// the same store, as a restart would), or call Reset() to drop the process-wide one and
// install a fresh store.
//
// Error policy: a lookup of an interface that is not registered throws std::logic_error (a
// programming error). Loads of corrupted stored records throw from the command that loads them
// (RecordJsonError); the caller reports it.
//
// Main thread only; no locking.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/store/KeyValueStore.h"
#include "src/architecture/IModel.h"
#include "src/architecture/IUtility.h"

namespace sprout {

class OrrinArchitecture {
  public:
    // Registers every model and utility on `store` (which it owns) and initialises the models.
    explicit OrrinArchitecture(std::unique_ptr<engine::KeyValueStore> store);
    // The same on a store owned by the caller, which must outlive the container.
    explicit OrrinArchitecture(engine::KeyValueStore& store);
    ~OrrinArchitecture();
    OrrinArchitecture(const OrrinArchitecture&) = delete;
    OrrinArchitecture& operator=(const OrrinArchitecture&) = delete;

    // The process-wide container, created on first use.
    static OrrinArchitecture& Interface();
    // Installs the store the process-wide container will use. Must come before the first
    // Interface(); throws std::logic_error once the container exists.
    static void UseStore(std::unique_ptr<engine::KeyValueStore> store);
    // Destroys the process-wide container (tests; the app when it starts on its own store); the
    // next Interface() builds a fresh one on `store`
    // (or on a new in-memory store when null).
    static void Reset(std::unique_ptr<engine::KeyValueStore> store = nullptr);

    // Shortcut for Interface().GetModel<I>() or GetUtility<I>(), by the kind of I.
    template <class I>
    static I& Get() {
        if constexpr (std::is_base_of_v<IModel, I>)
            return Interface().GetModel<I>();
        else
            return Interface().GetUtility<I>();
    }

    template <class I>
    I& GetModel() {
        static_assert(std::is_base_of_v<IModel, I>, "GetModel takes a model interface");
        return static_cast<I&>(*Find(models_, typeid(I), "model"));
    }

    template <class I>
    I& GetUtility() {
        static_assert(std::is_base_of_v<IUtility, I>, "GetUtility takes a utility interface");
        return static_cast<I&>(*Find(utilities_, typeid(I), "utility"));
    }

    // Runs a fresh default instance of C.
    template <class C>
    void SendCommand() {
        C command{};
        SendCommand(std::move(command));
    }

    // Runs `command` (built with its arguments) at once, inside this call.
    template <class C>
    void SendCommand(C&& command) {
        command.SetArchitecture(*this);
        command.OnExecute();
    }

    // The key-value store behind the storage utilities (the start-up code also keeps two keys
    // of its own there).
    engine::KeyValueStore& Store() { return store_; }

  private:
    template <class Base>
    struct Registry {
        std::vector<std::unique_ptr<Base>> owned;  // in registration order
        std::unordered_map<std::type_index, Base*> byInterface;
    };

    void Init();

    template <class I, class Impl>
    void RegisterModel(std::unique_ptr<Impl> model) {
        static_assert(std::is_base_of_v<I, Impl>);
        model->SetArchitecture(*this);
        I* asInterface = model.get();  // before the move below: argument order is unspecified
        Add(models_, typeid(I), asInterface, std::move(model), "model");
    }

    template <class I, class Impl>
    void RegisterUtility(std::unique_ptr<Impl> utility) {
        static_assert(std::is_base_of_v<I, Impl>);
        I* asInterface = utility.get();
        Add(utilities_, typeid(I), asInterface, std::move(utility), "utility");
    }

    template <class Base, class I, class Impl>
    static void Add(Registry<Base>& registry, std::type_index type, I* asInterface,
                    std::unique_ptr<Impl> object, const char* kind) {
        if (!registry.byInterface.emplace(type, asInterface).second)
            throw std::logic_error(std::string("OrrinArchitecture: a ") + kind +
                                   " is already registered for " + TypeName(type));
        registry.owned.push_back(std::move(object));
    }

    template <class Base>
    static Base* Find(const Registry<Base>& registry, std::type_index type, const char* kind) {
        auto it = registry.byInterface.find(type);
        if (it == registry.byInterface.end())
            throw std::logic_error(std::string("OrrinArchitecture: no ") + kind +
                                   " registered for " + TypeName(type));
        return it->second;
    }

    static std::string TypeName(std::type_index type);

    std::unique_ptr<engine::KeyValueStore> ownedStore_;  // null when the caller owns the store
    engine::KeyValueStore& store_;
    Registry<IModel> models_;
    Registry<IUtility> utilities_;
};

}  // namespace sprout
