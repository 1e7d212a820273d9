/*
 * Runs web requests from the frame loop through one curl multi handle. Each form of Send meets in
 * Start, which files the request in `active_` under a new id; Pump then drops requests whose owner
 * has ended, lets curl work, and completes the finished ones by id. An entry leaves `active_`
 * before its completion runs, so it can't complete twice and an id that is no longer there is
 * simply skipped. Completions may start or cancel requests or destroy the client, which is why
 * batches are swapped out and the client's own lifetime is checked after each.
 */
#include "engine/net/WebClient.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/CompletionSource.h"
#include "engine/core/Log.h"
#include "engine/net/WebTransfer.h"

namespace engine {

namespace {

constexpr std::string_view kAborted = "aborted: the web client was destroyed";

void InitCurlOnce() {
    // Process-wide by curl's design; never cleaned up, as other libraries may use curl too.
    static std::once_flag once;
    // Static, so that after a failed initialisation every later client throws too; call_once does
    // not try again.
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("curl_global_init failed: ") +
                                 curl_easy_strerror(result));
}

// The URL without what may carry secrets: user info, query and fragment.
std::string LoggableUrl(std::string_view url) {
    // Cut first, so that a slash or '@' inside the query can't mislead the searches below.
    url = url.substr(0, url.find_first_of("?#"));
    std::size_t scheme = url.find("://");
    std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    std::size_t hostEnd = url.find('/', hostStart);
    // Without a slash `hostEnd` is npos, and the oversized length makes substr run to the end. An
    // '@' in the path stays outside.
    std::string_view authority = url.substr(hostStart, hostEnd - hostStart);
    // The last '@' ends the user info, which may hold one itself: "a@b@host" becomes "host".
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    std::string out(url.substr(0, hostStart));
    out += url.substr(hostStart + at + 1);
    return out;
}

}  // namespace

// Removes the transfer when the Send frame that waits for it is destroyed before its completion.
class WebClient::CancelOnExit {
  public:
    CancelOnExit(WebClient& client, TransferId id) : client_(&client), id_(id) {}
    ~CancelOnExit() {
        if (client_)
            client_->Cancel(id_);
    }
    CancelOnExit(const CancelOnExit&) = delete;
    CancelOnExit& operator=(const CancelOnExit&) = delete;
    void Dismiss() { client_ = nullptr; }

  private:
    WebClient* client_;
    TransferId id_;
};

void WebClient::MultiCleanup::operator()(void* multi) const {
    curl_multi_cleanup(multi);
}

WebClient::WebClient(FrameLoop& loop) {
    InitCurlOnce();
    multi_.reset(curl_multi_init());
    if (!multi_)
        throw std::runtime_error("curl_multi_init failed");
    loop.OnUpdate(lifetime_, [this] { Pump(); });
}

WebClient::~WebClient() {
    // Set first, so that a Send made by a completion below is aborted at once instead of joining a
    // dying client.
    closing_ = true;
    // Moved to a local, so a completion that cancels requests can't disturb this loop.
    auto pending = std::move(active_);
    active_.clear();
    for (auto& [id, active] : pending) {
        // An easy handle has to leave the multi handle before the transfer that owns it is
        // destroyed.
        if (active.inMulti)
            curl_multi_remove_handle(multi_.get(), active.transfer->Handle());
        active.transfer.reset();
        WebResponse aborted;
        aborted.error = kAborted;
        Deliver(active, std::move(aborted));
    }
}

Task<WebResponse> WebClient::Send(WebRequest request) {
    // The shared_ptr spares a copy of the body: CompletionSource hands out copies.
    CompletionSource<std::shared_ptr<WebResponse>> done;
    TransferId id = Start(
        std::move(request),
        [done](WebResponse&& response) mutable {
            done.TrySetResult(std::make_shared<WebResponse>(std::move(response)));
        },
        std::nullopt);
    // No owner token is passed above: destroying this coroutine's frame runs the guard, which
    // cancels at once.
    std::shared_ptr<WebResponse> response;
    {
        CancelOnExit guard(*this, id);
        response = co_await done;
        // The response may be the abort sent by the client's destructor, so the client must not be
        // touched from here on.
        guard.Dismiss();
    }
    co_return std::move(*response);
}

void WebClient::Send(WebRequest request, Callback onDone) {
    Start(
        std::move(request),
        [onDone = std::move(onDone)](WebResponse&& response) {
            // An empty callback is allowed, for requests whose result nobody needs.
            if (onDone)
                onDone(response);
        },
        std::nullopt);
}

void WebClient::Send(WebRequest request, Lifetime& owner, Callback onDone) {
    Start(
        std::move(request),
        [onDone = std::move(onDone)](WebResponse&& response) {
            if (onDone)
                onDone(response);
        },
        owner.Token());
}

WebClient::TransferId WebClient::Start(WebRequest request, Completion onDone,
                                       std::optional<LifetimeToken> owner) {
    if (closing_) {
        WebResponse aborted;
        aborted.error = kAborted;
        onDone(std::move(aborted));
        // Ids start at 1, so 0 matches no request.
        return 0;
    }
    TransferId id = nextId_++;
    Active active;
    active.transfer = std::make_unique<WebTransfer>(id, std::move(request));
    active.onDone = std::move(onDone);
    active.owner = std::move(owner);
    // Returns the reason for a failure, or an empty string when the transfer is ready.
    std::string failure = active.transfer->Prepare();
    if (failure.empty()) {
        CURLMcode code = curl_multi_add_handle(multi_.get(), active.transfer->Handle());
        if (code == CURLM_OK) {
            active.inMulti = true;
        } else {
            failure = curl_multi_strerror(code);
        }
    }
    if (!failure.empty()) {
        active.failedAtStart.emplace().error = std::move(failure);
        // Queued as if finished, so the failure is delivered by a later Pump and not inside Send.
        // The curl code is a filler: Pump looks at `failedAtStart` first.
        finished_.push_back({id, CURLE_OK});
    }
    active_.emplace(id, std::move(active));
    return id;
}

void WebClient::Cancel(TransferId id) {
    auto it = active_.find(id);
    if (it == active_.end())
        return;
    if (it->second.inMulti)
        curl_multi_remove_handle(multi_.get(), it->second.transfer->Handle());
    // The id may still be in `finished_`; Pump finds no entry for it and moves on.
    active_.erase(it);
}

void WebClient::CancelAbandoned() {
    for (const auto& [id, active] : active_) {
        // Only collected here, because Cancel erases from the map being walked.
        if (active.owner && !Alive(*active.owner))
            abandoned_.push_back(id);
    }
    for (TransferId id : abandoned_)
        Cancel(id);
    abandoned_.clear();
}

void WebClient::CollectFinished() {
    int running = 0;
    curl_multi_perform(multi_.get(), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        void* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // Only the id and result are copied: curl's message does not survive the removal of its
        // handle, and no user code runs while messages are read.
        finished_.push_back({static_cast<WebTransfer*>(transfer)->Id(), message->data.result});
    }
}

void WebClient::Pump() {
    // Requests that failed at the start are in `active_` too, so they are not missed.
    if (active_.empty())
        return;
    CancelAbandoned();
    CollectFinished();

    // Completions run user code, which may start or cancel requests, or end this client.
    finishing_.swap(finished_);
    LifetimeToken self = lifetime_.Token();
    // Requests that fail at the start during a completion go to `finished_`, which leaves this
    // loop's vector untouched and puts them off to the next frame.
    for (const Finished& finished : finishing_) {
        auto it = active_.find(finished.id);
        if (it == active_.end())
            continue;  // cancelled by an earlier completion
        // Taken out before the completion runs, since a Send from it may rehash the map and
        // invalidate `it`.
        Active active = std::move(it->second);
        active_.erase(it);
        WebResponse response;
        if (active.failedAtStart) {
            response = std::move(*active.failedAtStart);
        } else {
            curl_multi_remove_handle(multi_.get(), active.transfer->Handle());
            response = active.transfer->TakeResponse(static_cast<CURLcode>(finished.curlCode));
        }
        // Needs the request, which the transfer owns, so it comes before the reset.
        LogFailure(active.transfer->Request(), response);
        active.transfer.reset();
        Deliver(active, std::move(response));
        // After this return no member may be touched, not even to clear the batch.
        if (!Alive(self))
            return;
    }
    finishing_.clear();
}

void WebClient::LogFailure(const WebRequest& request, const WebResponse& response) {
    if (!response.error.empty()) {
        log::Warning("Web request failed: {} {}: {}", MethodName(request.Method()),
                     LoggableUrl(request.Url()), response.error);
    } else if (response.status >= 400) {
        log::Warning("Web request failed: {} {}: HTTP {}", MethodName(request.Method()),
                     LoggableUrl(request.Url()), response.status);
    }
}

void WebClient::Deliver(Active& active, WebResponse&& response) {
    // Checked again because an earlier completion in the same batch may have ended the owner after
    // CancelAbandoned ran.
    if (active.owner && !Alive(*active.owner))
        return;
    // An exception must not keep the rest of the batch from completing, nor escape the destructor,
    // which would end the process. The client may be gone after this call, so nothing of it is
    // used.
    try {
        active.onDone(std::move(response));
    } catch (const std::exception& e) {
        log::Error("Web request callback failed: {}", e.what());
    } catch (...) {
        log::Error("Web request callback failed (not a std::exception)");
    }
}

}  // namespace engine
