// A test double of the game server's speech routes, on 127.0.0.1 and a free port, for the
// client's edge cases that a real service will not stage on demand: a token that is held back
// until the test lets it go, a token refused, a recognition answer that comes late. It records
// every request. Its held handlers are released when it stops.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sprout::test {

class SpeechServiceDouble {
  public:
    struct Received {
        std::string path;
        httplib::Params params;
        httplib::Headers headers;
        std::string body;
    };

    SpeechServiceDouble();
    ~SpeechServiceDouble();

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // What the routes answer (set before the requests come).
    void RefuseToken() { refuseToken_ = true; }
    // A token answer of another shape (200, this body).
    void AnswerToken(std::string body) {
        std::lock_guard lock(mutex_);
        tokenAnswer_ = std::move(body);
    }
    void HoldToken() { holdToken_ = true; }
    void ReleaseToken();
    void AnswerRecognition(std::string json, std::chrono::milliseconds delay = {});
    // The next recognitions hear these texts, one each, in order (then the standing answer).
    void QueueTranscripts(std::vector<std::string> texts);

    int TokenRequests() const;
    std::vector<Received> Recognitions() const;

  private:
    void Record(std::vector<Received>& list, const httplib::Request& request);

    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> tokens_;
    std::vector<Received> recognitions_;
    std::string recognitionAnswer_ =
        R"({"err_no":0,"err_msg":"success.","sn":"1","result":["三五八"]})";
    std::chrono::milliseconds recognitionDelay_{0};
    std::vector<std::string> queued_;
    std::string tokenAnswer_ = R"({"access_token":"tok-4f1a9c","expires_in":2592000})";
    std::atomic<bool> refuseToken_ = false;
    std::atomic<bool> holdToken_ = false;
    bool tokenReleased_ = false;
    bool stopping_ = false;
};

}  // namespace sprout::test
