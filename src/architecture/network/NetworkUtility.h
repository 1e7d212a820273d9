// INetworkUtility on the platform's web client. No time-out and no retry; the address's query is
// built from the parameters as given (each pair URL-encoded, every pair followed by "&").
// Main thread only.
#pragma once

#include <string>

#include "src/architecture/network/INetworkUtility.h"

namespace sprout {

class NetworkUtility final : public INetworkUtility {
  public:
    void Request(RequestParameter parameter) override;
    void ClearAllRequest() override {}

    // The address with its query: API, then "?" and "key=value&" for every pair.
    static std::string Address(const RequestParameter& parameter);
};

}  // namespace sprout
