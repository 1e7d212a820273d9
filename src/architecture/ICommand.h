// Base of every command: a change that touches several models. The container sets itself on the
// command when it is sent and runs OnExecute at once, inside the send call.
#pragma once

#include <utility>

#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

class ICommand {
  public:
    virtual ~ICommand() = default;

    void SetArchitecture(OrrinArchitecture& architecture) { architecture_ = &architecture; }
    virtual void OnExecute() = 0;

  protected:
    OrrinArchitecture& GetArchitecture() const { return *architecture_; }

    template <class I>
    I& GetModel() const {
        return architecture_->GetModel<I>();
    }
    template <class I>
    I& GetUtility() const {
        return architecture_->GetUtility<I>();
    }
    template <class C>
    void SendCommand() const {
        architecture_->SendCommand<C>();
    }
    template <class C>
    void SendCommand(C&& command) const {
        architecture_->SendCommand(std::forward<C>(command));
    }

  private:
    OrrinArchitecture* architecture_ = nullptr;
};

}  // namespace sprout
