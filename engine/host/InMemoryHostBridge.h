// A host bridge for tests: every text sent to the host is recorded in order; the test plays the
// host by calling Deliver. Main thread only; nothing throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/host/HostBridge.h"

namespace engine {

class InMemoryHostBridge final : public HostBridge {
  public:
    void SendToHost(std::string_view text) override;

    const std::vector<std::string>& Sent() const { return sent_; }
    void ClearSent() { sent_.clear(); }

  private:
    std::vector<std::string> sent_;
};

}  // namespace engine
