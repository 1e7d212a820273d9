// A real HTTP server on 127.0.0.1 and a port the system picks, serving on a background thread
// for the life of the object. It records every request it receives, and its waiting handlers
// (gates, /slow) are released when it stops, so that tear-down never waits on them.
//
// Routes: GET /hello; POST /echo (the body back, with its content type); GET|POST /record;
// GET /status/<code> (302 adds Location: /elsewhere); GET /gate/<name> (answers <name> once the
// test opens that gate); GET /slow (answers after 2 s).
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace engine::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
    httplib::Params params;
    httplib::MultipartFormDataMap files;
};

class TestServer {
  public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;

    std::vector<RecordedRequest> Requests() const;
    size_t RequestCount() const;
    void OpenGate(const std::string& name);

  private:
    void Record(const httplib::Request& request);
    // Waits until `ready` or the server stops, at most `limit`.
    template <class Pred>
    void WaitFor(std::chrono::milliseconds limit, Pred ready);

    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RecordedRequest> requests_;
    std::set<std::string> openGates_;
    bool stopping_ = false;
};

// A port on 127.0.0.1 that nobody listens on (bound, then released).
int UnusedPort();

}  // namespace engine::test
