/*
 * Gathers request bytes from many sockets in turn, one read per ready client and round. A round
 * runs AppendPollFds, poll and Advance in that order, because Advance matches poll entries to
 * clients by position alone. A complete request leaves with its socket; other clients that leave
 * have theirs closed as their entry goes.
 */
#include "src/feed/PendingHandshakes.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "engine/core/Log.h"
#include "src/feed/WebSocketHandshake.h"

namespace sprout {

PendingHandshakes::PendingHandshakes(std::chrono::milliseconds timeout, std::size_t maxRequestBytes)
    : timeout_(timeout), maxRequestBytes_(maxRequestBytes) {}

void PendingHandshakes::Add(UniqueFd socket, Clock::time_point now) {
    pending_.push_back({std::move(socket), now + timeout_, {}});
}

void PendingHandshakes::AppendPollFds(std::vector<pollfd>& fds) const {
    for (const Pending& client : pending_)
        fds.push_back({client.socket.Get(), POLLIN, 0});
}

std::optional<PendingHandshakes::Clock::time_point> PendingHandshakes::NextDeadline() const {
    // Every deadline is its arrival plus one timeout, and Add appends in arrival order.
    if (pending_.empty())
        return std::nullopt;
    return pending_.front().deadline;
}

void PendingHandshakes::Advance(std::span<const pollfd> polled, Clock::time_point now,
                                std::vector<ArrivedRequest>& arrived, RepeatedWarnings& warnings) {
    std::string warning;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Pending& client = pending_[i];
        // Indexed by the old position, which still matches while survivors move forward. Error and
        // hang-up events count as ready too, so that recv reports them.
        const bool ready = i < polled.size() && polled[i].revents != 0;
        if (ready) {
            const Progress progress = Read(client, arrived, warning);
            if (progress == Progress::Dropped)
                warnings.Hit(warning, now);
            if (progress != Progress::Waiting)
                continue;
        }
        // Tested after the read, so a request completed in this round still counts, while one
        // still incomplete expires even if bytes just came.
        if (now >= client.deadline) {
            warnings.Hit(fmt::format("Request did not arrive within {} ms.", timeout_.count()),
                         now);
            continue;
        }
        // Closes the gaps in order, which NextDeadline relies on: when B of A, B, C leaves, C
        // moves to slot 1 and kept ends at 2.
        if (kept != i)
            pending_[kept] = std::move(client);
        ++kept;
    }
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(kept), pending_.end());
}

PendingHandshakes::Progress PendingHandshakes::Read(Pending& client,
                                                    std::vector<ArrivedRequest>& arrived,
                                                    std::string& warning) const {
    char chunk[4096];
    const ssize_t got = ::recv(client.socket.Get(), chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return Progress::Waiting;
    if (got <= 0) {
        warning = "Client left before its request was complete.";
        return Progress::Dropped;
    }
    std::string& received = client.received;
    // Search only where the blank line can end, so a trickled request costs linear time.
    const std::size_t from = received.size() < 3 ? 0 : received.size() - 3;
    received.append(chunk, static_cast<std::size_t>(got));
    // With 10 bytes held before this read, from is 7, and a result of 6 means the request ends at
    // byte 13.
    const auto end = FindRequestEnd(std::string_view(received).substr(from));
    if (!end) {
        // At the bound without an end, no further byte could make the request fit.
        if (received.size() < maxRequestBytes_)
            return Progress::Waiting;
    } else if (from + *end <= maxRequestBytes_) {
        // The bound covers the request alone; bytes sent behind it may exceed it.
        arrived.push_back({std::move(client.socket), std::move(received), from + *end});
        return Progress::Arrived;
    }
    warning = fmt::format("Request is larger than {} bytes.", maxRequestBytes_);
    return Progress::Dropped;
}

}  // namespace sprout
