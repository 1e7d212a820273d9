/*
 * Runs an HTTP server on a thread of its own that records each request to the token and
 * recognition routes and then gives the answer the test has set. Handlers run on the server's
 * threads while the test changes answers and reads the records, so that shared state is guarded by
 * one mutex, apart from the two atomic flags. Held and delayed answers wait on one condition
 * variable, which a release or the destructor wakes. Construction binds the port before the thread
 * starts, and destruction wakes the waiting handlers before it stops the server and joins.
 */
#include "tests/src/services/SpeechServiceDouble.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace sprout::test {

SpeechServiceDouble::SpeechServiceDouble() {
    server_.Get("/apibaidutoken/oauth/2.0/token",
                [this](const httplib::Request& request, httplib::Response& response) {
                    // Recorded before any waiting, so a test can see that the request has arrived
                    // while its answer is still held.
                    Record(tokens_, request);
                    if (holdToken_) {
                        std::unique_lock lock(mutex_);
                        // The wait gives up the mutex, so the test can still read the counts and
                        // release the token. The predicate also covers a release that came before
                        // the wait began. After 10 s the handler goes on and answers anyway.
                        changed_.wait_for(lock, std::chrono::seconds(10),
                                          [this] { return tokenReleased_ || stopping_; });
                    }
                    // Read after the hold, so a token can be held first and then refused. A
                    // refusal takes precedence over a body set with AnswerToken.
                    if (refuseToken_) {
                        response.status = 401;
                        response.set_content(
                            R"({"error":"invalid_client","error_description":"unknown client id"})",
                            "application/json");
                        return;
                    }
                    std::string answer;
                    {
                        std::lock_guard lock(mutex_);
                        answer = tokenAnswer_;
                    }
                    response.set_content(answer, "application/json");
                });
    server_.Post("/apivoice", [this](const httplib::Request& request, httplib::Response& response) {
        Record(recognitions_, request);
        std::string answer;
        std::chrono::milliseconds delay;
        {
            // Answer and delay are copied together before the wait, so changing them later does
            // not affect a request already under way. Taking the queued text under the same lock
            // keeps two simultaneous requests from getting the same one.
            std::lock_guard lock(mutex_);
            answer = recognitionAnswer_;
            delay = recognitionDelay_;
            if (!queued_.empty()) {
                // A queued text replaces the standing answer for this request only; the delay
                // still applies.
                answer = nlohmann::json{{"err_no", 0},
                                        {"err_msg", "success."},
                                        {"sn", "q"},
                                        {"result", {queued_.front()}}}
                             .dump();
                queued_.erase(queued_.begin());
            }
        }
        if (delay.count() > 0) {
            std::unique_lock lock(mutex_);
            // Only stopping ends this wait early. A token release wakes it too, but the predicate
            // sends it back to wait out the rest of the delay.
            changed_.wait_for(lock, delay, [this] { return stopping_; });
        }
        response.set_content(answer, "application/json");
    });
    // One request a connection: a kept-alive idle connection would hold the stop for seconds.
    server_.set_keep_alive_max_count(1);
    // Binding here, before the thread starts, means that the port is known to BaseUrl as soon as
    // the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("speech service double: cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored before the accept loop runs, so wait for it (bounded).
    for (int i = 0; i < 5000 && !server_.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SpeechServiceDouble::~SpeechServiceDouble() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a handler that has just tested its predicate cannot miss the
        // notification that follows.
        stopping_ = true;
    }
    // Must come before the join: the server's thread does not finish while a handler is still
    // waiting.
    changed_.notify_all();
    server_.stop();
    thread_.join();
}

void SpeechServiceDouble::ReleaseToken() {
    {
        std::lock_guard lock(mutex_);
        tokenReleased_ = true;
    }
    changed_.notify_all();
}

// Body and delay change under one lock, so a request sees a matching pair. Leaving out the delay
// sets it back to zero.
void SpeechServiceDouble::AnswerRecognition(std::string json, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    recognitionAnswer_ = std::move(json);
    recognitionDelay_ = delay;
}

void SpeechServiceDouble::QueueTranscripts(std::vector<std::string> texts) {
    std::lock_guard lock(mutex_);
    queued_.insert(queued_.end(), texts.begin(), texts.end());
}

void SpeechServiceDouble::Record(std::vector<Received>& list, const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    list.push_back({request.path, request.params, request.headers, request.body});
}

int SpeechServiceDouble::TokenRequests() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tokens_.size());
}

// Returns a copy made under the lock, so the caller can go through it while further requests
// arrive.
std::vector<SpeechServiceDouble::Received> SpeechServiceDouble::Recognitions() const {
    std::lock_guard lock(mutex_);
    return recognitions_;
}

}  // namespace sprout::test
