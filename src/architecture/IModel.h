// Base of every model. The container sets itself on a model when it registers it and runs
// OnInit once, after every model and utility is registered (so OnInit may fetch utilities
// registered after the model).
#pragma once

namespace sprout {

class OrrinArchitecture;

class IModel {
  public:
    virtual ~IModel() = default;

    void SetArchitecture(OrrinArchitecture& architecture) { architecture_ = &architecture; }
    // The container that registered this model; it owns the model and outlives it.
    OrrinArchitecture& GetArchitecture() const { return *architecture_; }

    virtual void OnInit() = 0;

  private:
    OrrinArchitecture* architecture_ = nullptr;
};

}  // namespace sprout
