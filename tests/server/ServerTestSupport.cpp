/*
 * Runs a GameServer inside the test process and talks to it over loopback connections, either
 * through libcurl or through a bare TCP socket. The libcurl helpers build a fresh handle per
 * request, set the URL and body, and pass it to one shared transfer routine that turns the outcome
 * into an HttpReply. A failed transfer is reported in the reply's error text, while a server that
 * does not start, a refused token or a missing free port throws. The remaining helpers make test
 * input: PCM audio, a port number and scratch folders.
 */
#include "tests/server/ServerTestSupport.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>

#include "server/ChildProcess.h"

namespace sprout::server::test {

namespace {

// libcurl may call this many times for one body, so it appends. Returning anything but the full
// byte count would make libcurl abort the transfer with a write error.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

HttpReply Perform(CURL* curl, curl_slist* headers) {
    HttpReply reply;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    // The transfer finishes inside curl_easy_perform, so the pointer to this local reply stays
    // valid for as long as libcurl writes through it.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // Keeps libcurl from using signals for its timeouts, which matters in a process that also runs
    // the server's threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (headers != nullptr)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        reply.error = curl_easy_strerror(code);
    // When no response arrived at all, libcurl reports 0 here, so callers can tell "no answer"
    // from an HTTP error by the status alone.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The string belongs to the curl handle and is null without a Content-Type header, so it is
    // copied before the caller destroys the handle.
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type != nullptr)
        reply.contentType = type;
    return reply;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

ServerSettings TestSettings() {
    ServerSettings settings;
    settings.port = 0;
    settings.clientId = kClientId;
    settings.clientSecret = kClientSecret;
    settings.workerThreads = 4;
    settings.readTimeoutSeconds = 2;
    settings.writeTimeoutSeconds = 2;
    // 2 MiB is 2,097,152 bytes. A full ModuleRecording has 480,000 samples of two bytes, 960,000
    // bytes, and so fits with room for the multipart framing.
    settings.maxBodyBytes = 2 * 1024 * 1024;
    settings.localDecoders = 1;
    return settings;
}

RunningServer::RunningServer(ServerSettings settings)
    : server_(std::make_unique<GameServer>(std::move(settings))) {
    if (!server_->Start())
        throw std::runtime_error("test server did not start");
}

RunningServer::RunningServer(ServerSettings settings, int devPid,
                             std::shared_ptr<Recognizer> recognizer)
    : server_(std::make_unique<GameServer>(std::move(settings))) {
    // The recogniser goes in before Start(), so no request can be served with another one for this
    // devPid.
    server_->SetRecognizer(devPid, std::move(recognizer));
    if (!server_->Start())
        throw std::runtime_error("test server did not start");
}

std::string RunningServer::Url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(server_->Port()) + pathAndQuery;
}

std::string RunningServer::Token() {
    // Uses the credentials that TestSettings() installs, so a test that changes them in its
    // settings has to fetch its token itself.
    HttpReply reply = Get(Url(std::string("/apibaidutoken/oauth/2.0/token?grant_type=client_"
                                          "credentials&client_id=") +
                              kClientId + "&client_secret=" + kClientSecret));
    // Json() parses without exceptions: a body that is not JSON gives a value for which contains()
    // is false, and the error below then shows the raw body.
    auto json = reply.Json();
    if (reply.status != 200 || !json.contains("access_token"))
        throw std::runtime_error("no token: " + reply.body);
    return json["access_token"].get<std::string>();
}

HttpReply Get(const std::string& url) {
    Easy curl(curl_easy_init(), curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    return Perform(curl.get(), nullptr);
}

HttpReply PostForm(const std::string& url, const std::string& audioBytes,
                   const std::string& contentType) {
    Easy curl(curl_easy_init(), curl_easy_cleanup);
    curl_mime* mime = curl_mime_init(curl.get());
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, "audio");
    curl_mime_data(part, audioBytes.data(), audioBytes.size());
    // The file name turns the part into a file upload instead of a plain form field.
    curl_mime_filename(part, "audio.pcm");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime);
    // This header is set on the request, not on the part, and takes the place of the multipart
    // type libcurl would announce by itself.
    Headers headers(curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str()),
                    curl_slist_free_all);
    HttpReply reply = Perform(curl.get(), headers.get());
    // The handle only borrows the form, so it may be freed only once Perform has returned.
    curl_mime_free(mime);
    return reply;
}

HttpReply PostRaw(const std::string& url, const std::string& body, const std::string& contentType) {
    Easy curl(curl_easy_init(), curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // libcurl does not copy this buffer; `body` outlives the blocking transfer. The explicit size
    // on the next line keeps bodies with zero bytes whole, where libcurl would otherwise measure
    // up to the first one.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    Headers headers(curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str()),
                    curl_slist_free_all);
    return Perform(curl.get(), headers.get());
}

std::string RawExchange(int port, const std::string& request, int limitMs) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        // A failed connection gives the same empty string as a server that closes without
        // answering.
        return {};
    }
    std::string reply;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::size_t sent = 0;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        // Sends in pieces and stops once the server answers, as a client that reads would.
        if (sent < request.size() && reply.empty()) {
            std::size_t piece = std::min<std::size_t>(65536, request.size() - sent);
            // MSG_DONTWAIT keeps a full send buffer from blocking the loop, so an early answer can
            // still be read and the deadline still holds. MSG_NOSIGNAL turns a write to a closed
            // connection into an error instead of a SIGPIPE that would end the test process.
            ssize_t n = ::send(fd, request.data() + sent, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                sent = request.size();  // the server closed: read what it said
        }
        pollfd p{fd, POLLIN, 0};
        // Waits 5 ms while there is more to send, so sending resumes soon, and 50 ms when only the
        // answer is awaited. The deadline is checked between waits and can be overrun by about one
        // of them.
        if (::poll(&p, 1, sent < request.size() && reply.empty() ? 5 : 50) <= 0)
            continue;
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // Zero means the server closed and a negative value means an error; both end the exchange
        // and keep what has arrived.
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

Pcm ModuleRecording(const Pcm& file, std::size_t keepSamples) {
    Pcm out(30 * kSampleRate, 0);
    // The smallest of the three lengths wins: a file beyond 480,000 samples is cut, and a shorter
    // one leaves the zeros in place.
    for (std::size_t i = 0; i < std::min({file.size(), keepSamples, out.size()}); ++i) {
        float sample = static_cast<float>(file[i]) / 32768.0f;
        // The two scales differ, so samples shrink slightly: 1000 becomes 999.97 and is stored as
        // 999, and -32768 becomes -32767.
        out[i] = static_cast<std::int16_t>(sample * 32767.0f);  // truncates toward zero
    }
    return out;
}

Pcm Speak(const std::string& text, int wordsPerMinute, const std::string& voice) {
    using namespace std::chrono_literals;
    // The text goes in through standard input, so it cannot be mistaken for an option. Both tools
    // get 20 s and at most 64 MiB of output.
    ChildResult spoken =
        RunChild({"espeak-ng", "-v", voice, "-s", std::to_string(wordsPerMinute), "--stdout"}, text,
                 20s, 64 << 20);
    if (!spoken.Ok())
        return {};
    ChildResult resampled = RunChild({"sox", "-t", "wav", "-", "-t", "wav", "-r", "16000", "-c",
                                      "1", "-b", "16", "-e", "signed-integer", "-"},
                                     spoken.output, 20s, 64 << 20);
    if (!resampled.Ok())
        return {};
    return ParseWav16kMono(resampled.output).samples;
}

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The zeroed address asks for port 0, so the system picks one. getsockname then overwrites
    // `address` with the choice, in network byte order.
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!ok)
        throw std::runtime_error("no free port");
    return ntohs(address.sin_port);
}

std::filesystem::path TempFolder(const std::string& name) {
    const char* root = std::getenv("SPROUT_TEST_TMP");
    std::filesystem::path base = root != nullptr ? root : std::filesystem::temp_directory_path();
    std::random_device random;
    // The process id separates test programs running at the same time, the random number separates
    // calls within one.
    auto folder = base / ("server-" + name + "-" + std::to_string(::getpid()) + "-" +
                          std::to_string(random() % 100000));
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace sprout::server::test
