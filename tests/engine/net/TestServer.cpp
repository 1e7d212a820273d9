/*
 * Runs a small HTTP server on a loopback port, in its own thread, and answers a fixed set of
 * routes for client tests. Handlers record the request before they answer or wait, so a test can
 * see a request whose response is still held back. The log, the open gates and the stopping flag
 * share one mutex, and each change to them signals one condition variable. Construction returns
 * after binding and a bounded wait for the accept loop; destruction wakes waiting handlers before
 * it joins the thread.
 */
#include "tests/engine/net/TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace engine::test {

using namespace std::chrono_literals;

TestServer::TestServer() {
    server_.set_keep_alive_timeout(1);
    server_.Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
        Record(req);
        res.set_content("hello world", "text/plain; charset=utf-8");
    });
    server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
        Record(req);
        std::string type = req.get_header_value("Content-Type");
        res.set_content(req.body, type.empty() ? "application/octet-stream" : type.c_str());
    });
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
        Record(req);
        res.set_content("recorded", "text/plain");
    };
    server_.Get("/record", record);
    server_.Post("/record", record);
    auto status = [this](const httplib::Request& req, httplib::Response& res) {
        Record(req);
        // The route's digits become the status: /status/404 answers 404 with the body "status
        // 404".
        res.status = std::stoi(req.matches[1]);
        if (res.status == 302)
            res.set_header("Location", "/elsewhere");
        // A 304 response carries no body by the HTTP standard.
        if (res.status != 304)
            res.set_content("status " + std::to_string(res.status), "text/plain");
    };
    server_.Get(R"(/status/(\d+))", status);
    server_.Post(R"(/status/(\d+))", status);
    server_.Get(R"(/gate/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
        Record(req);
        std::string name = req.matches[1];
        // Gates stay open once opened, so a request arriving after OpenGate passes at once.
        // Without it the answer still comes after five seconds.
        WaitFor(5000ms, [&] { return openGates_.count(name) > 0; });
        res.set_content(name, "text/plain");
    });
    server_.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
        Record(req);
        // The condition is never true, so only the two-second limit or shutdown ends this wait.
        WaitFor(2000ms, [] { return false; });
        res.set_content("late", "text/plain");
    });

    // Binding comes before the thread starts, so a throw here leaves no joinable thread behind.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("test server: cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored before the accept loop runs, so wait for it (bounded).
    for (int i = 0; i < 5000 && !server_.is_running(); ++i)
        std::this_thread::sleep_for(1ms);
}

TestServer::~TestServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_.stop();
    thread_.join();
}

std::string TestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

template <class Pred>
void TestServer::WaitFor(std::chrono::milliseconds limit, Pred ready) {
    std::unique_lock lock(mutex_);
    // `ready` runs with mutex_ held: it may read the shared state directly but must not lock
    // again.
    changed_.wait_for(lock, limit, [&] { return stopping_ || ready(); });
}

void TestServer::Record(const httplib::Request& request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back({request.method, request.path, request.body, request.headers,
                             request.params, request.files});
    }
    changed_.notify_all();
}

std::vector<RecordedRequest> TestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t TestServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void TestServer::OpenGate(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        openGates_.insert(name);
    }
    changed_.notify_all();
}

int UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads the choice back. The socket is closed
    // before the result is checked, so the number is not reserved for the caller.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!ok)
        throw std::runtime_error("cannot find an unused port");
    return ntohs(address.sin_port);
}

}  // namespace engine::test
