// A scene-wide object reached from anywhere as T::Instance(), as the module's controllers are.
// The app owns the one object (it lives as long as the scene); constructing it installs it and
// destroying it uninstalls it, so nothing outlives the services it uses.
// Main thread only.
#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace sprout {

template <class T>
class SceneSingleton {
  public:
    // Throws std::logic_error when the scene has none.
    static T& Instance() {
        if (!instance_)
            throw std::logic_error(std::string("no scene object ") + typeid(T).name());
        return *instance_;
    }
    static bool HasInstance() { return instance_ != nullptr; }

    SceneSingleton(const SceneSingleton&) = delete;
    SceneSingleton& operator=(const SceneSingleton&) = delete;

  protected:
    SceneSingleton() { instance_ = static_cast<T*>(this); }
    ~SceneSingleton() {
        if (instance_ == this)
            instance_ = nullptr;
    }

  private:
    static inline T* instance_ = nullptr;
};

}  // namespace sprout
