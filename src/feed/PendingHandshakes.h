// The opening requests still arriving, one per accepted client, read side by side under the
// listener thread's poll loop, so that a slow or silent client delays nobody else. Each has its
// own deadline and the size bound; a client that misses either, or leaves first, is warned about
// and its socket closed. Listener thread only.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/feed/RepeatedWarnings.h"
#include "src/feed/UniqueFd.h"

namespace sprout {

// A client whose request has arrived whole.
struct ArrivedRequest {
    UniqueFd socket;
    std::string bytes;           // the request, then whatever the client sent behind it
    std::size_t requestEnd = 0;  // where the request's blank line ends
};

class PendingHandshakes {
  public:
    using Clock = std::chrono::steady_clock;

    PendingHandshakes(std::chrono::milliseconds timeout, std::size_t maxRequestBytes);

    std::size_t Size() const { return pending_.size(); }
    // Takes a freshly accepted, non-blocking socket; its time starts at `now`.
    void Add(UniqueFd socket, Clock::time_point now);

    // Appends one entry per pending client, in their order, for poll().
    void AppendPollFds(std::vector<pollfd>& fds) const;
    std::optional<Clock::time_point> NextDeadline() const;
    // `polled` are the entries AppendPollFds gave (no client was added since), as poll() left
    // them. Reads from the ready clients, drops the expired, oversized or departed ones (each
    // with a line in `warnings`), and moves each complete request to `arrived`.
    void Advance(std::span<const pollfd> polled, Clock::time_point now,
                 std::vector<ArrivedRequest>& arrived, RepeatedWarnings& warnings);

  private:
    struct Pending {
        UniqueFd socket;
        Clock::time_point deadline;
        std::string received;
    };
    enum class Progress { Waiting, Arrived, Dropped };

    // The line to warn with goes into `warning` when the client is dropped.
    Progress Read(Pending& client, std::vector<ArrivedRequest>& arrived,
                  std::string& warning) const;

    const std::chrono::milliseconds timeout_;
    const std::size_t maxRequestBytes_;
    std::vector<Pending> pending_;
};

}  // namespace sprout
