// Web requests for the module (game server, speech service, language model, image compare), on
// libcurl's multi interface. The client registers a per-frame pump on the loop it is given; each
// frame the pump lets curl move every transfer forward without blocking and completes those that
// finished, on the main thread, in the order their responses arrived. No thread of its own.
//
// Threading: main thread only, like everything the module sees.
//
// Error policy (engine layer): nothing is thrown for a request. A request that fails, in
// transport (connection refused, time-out) or because it cannot be sent (a GET with a body, a
// line break in a header), completes with a WebResponse whose `error` says why; HTTP error
// statuses are ordinary responses. Completion is never synchronous inside Send: it happens in a
// later frame. Only the constructor throws (std::runtime_error) when curl cannot be initialised.
//
// Logging: a failed request (transport error, or status 400 and above) is logged at warning
// level with its method and its URL without user info, query or fragment. Headers and bodies are
// never logged: they may carry keys.
//
// Lifetimes:
// - Task form: if the chain awaiting Send is destroyed (its owner's Lifetime ended), the transfer
//   is removed from curl at once and its result dropped.
// - Callback form with an owner: once the owner has ended, the transfer is removed at the next
//   frame and the callback is never called.
// - The client outlives the Tasks it returns. Destroying it (even from inside one of its own
//   completions) completes every request still in flight, there and then, with the error
//   "aborted: the web client was destroyed"; a Send during that completes the same way at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Task.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebResponse.h"

namespace engine {

class WebTransfer;

class WebClient {
  public:
    using Callback = std::function<void(const WebResponse&)>;

    explicit WebClient(FrameLoop& loop);
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Lazy like every Task: the request starts when the Task is awaited or forgotten.
    Task<WebResponse> Send(WebRequest request);

    // Starts at once; `onDone` runs once on the main thread in a later frame. An exception it
    // throws is caught and logged.
    void Send(WebRequest request, Callback onDone);
    void Send(WebRequest request, Lifetime& owner, Callback onDone);

    // Requests started and not yet completed or removed.
    std::size_t ActiveCount() const { return active_.size(); }

  private:
    using TransferId = std::uint64_t;
    using Completion = std::function<void(WebResponse&&)>;

    struct Active {
        std::unique_ptr<WebTransfer> transfer;
        Completion onDone;
        std::optional<LifetimeToken> owner;
        std::optional<WebResponse> failedAtStart;
        bool inMulti = false;
    };
    struct Finished {
        TransferId id;
        int curlCode;
    };
    struct MultiCleanup {
        void operator()(void* multi) const;
    };
    class CancelOnExit;

    TransferId Start(WebRequest request, Completion onDone, std::optional<LifetimeToken> owner);
    void Cancel(TransferId id);
    void Pump();
    void CancelAbandoned();
    void CollectFinished();
    static void LogFailure(const WebRequest& request, const WebResponse& response);
    static void Deliver(Active& active, WebResponse&& response);

    std::unique_ptr<void, MultiCleanup> multi_;
    std::unordered_map<TransferId, Active> active_;
    std::vector<Finished> finished_;
    std::vector<Finished> finishing_;  // the batch being completed; kept to reuse its storage
    std::vector<TransferId> abandoned_;
    TransferId nextId_ = 1;
    bool closing_ = false;
    Lifetime lifetime_;  // of the per-frame pump, and a witness that this client still exists
};

}  // namespace engine
