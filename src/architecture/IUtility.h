// Base of every utility (storage, network): a service the container holds by interface.
#pragma once

namespace sprout {

class IUtility {
  public:
    virtual ~IUtility() = default;
};

}  // namespace sprout
