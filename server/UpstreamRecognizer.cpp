/*
 * Forwards a request's samples to a remote speech service over HTTP and turns its JSON reply into
 * an AsrAnswer. Recognize gets an access token from Token, posts the audio, and repeats the post
 * once with a new token if the first one is refused. The token and its expiry are shared between
 * threads under mutex_, while each HTTP request has its own curl handle. Transport failures and
 * unusable replies become error answers.
 */
#include "server/UpstreamRecognizer.h"

#include <curl/curl.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace sprout::server {

namespace {

constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

struct Reply {
    long status = 0;
    std::string body;
    std::string error;  // transport failure
};

// libcurl may call this many times per reply, so the limit is on the running total. Returning less
// than n makes curl_easy_perform fail, and Perform then reports an error rather than a cut-off
// body.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t n = size * count;
    if (body->size() + n > kMaxAnswerBytes)
        return 0;  // aborts the transfer
    body->append(data, n);
    return n;
}

// The text is copied into the returned string before curl_free releases libcurl's buffer. A failed
// escape gives an empty string.
std::string Escape(CURL* curl, const std::string& text) {
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size())), curl_free);
    return escaped ? escaped.get() : "";
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// The handle keeps a pointer to this call's reply.body, so it must not be performed again after
// the return without setting CURLOPT_WRITEDATA anew. An HTTP status such as 401 is no transport
// error here: error stays empty and the caller has to look at status or body.
Reply Perform(CURL* curl, long timeoutSeconds) {
    Reply reply;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    // Without this, libcurl may use SIGALRM for name lookup timeouts, which doesn't suit a process
    // with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A configured URL with another scheme, such as file, fails instead of being read.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        reply.error = curl_easy_strerror(code);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

// Recognize calls this only after checking that err_no is present and an integer.
bool RefusesToken(const nlohmann::json& answer) {
    // 3302 on the speech API; 110/111 are the platform's "invalid/expired access token".
    int errNo = answer.value("err_no", 0);
    return errNo == asr_error::kAuthentication || errNo == 110 || errNo == 111;
}

}  // namespace

UpstreamRecognizer::UpstreamRecognizer(const ServerSettings& settings)
    : tokenUrl_(settings.upstreamTokenUrl),
      asrUrl_(settings.upstreamAsrUrl),
      clientId_(settings.upstreamClientId),
      clientSecret_(settings.upstreamClientSecret),
      timeoutSeconds_(settings.upstreamTimeoutSeconds) {
    engine::log::RegisterSecret(clientSecret_);
}

// Gives the cached token, or fetches one when it is missing, expired or refresh is set; on failure
// the result is empty and error says why. The lock is held through the HTTP request, so threads
// that arrive meanwhile with refresh false wait and then reuse the new token.
std::string UpstreamRecognizer::Token(bool refresh, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!refresh && !token_.empty() && std::chrono::steady_clock::now() < tokenExpiry_)
        return token_;
    // Dropped before the fetch, so if that fails the next call tries again rather than reusing a
    // refused token.
    token_.clear();
    Easy curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        error = "curl_easy_init failed";
        return {};
    }
    // The configured URL may already carry a query, in which case the parameters are joined with
    // '&'.
    std::string url = tokenUrl_ + (tokenUrl_.find('?') == std::string::npos ? "?" : "&") +
                      "grant_type=client_credentials&client_id=" + Escape(curl.get(), clientId_) +
                      "&client_secret=" + Escape(curl.get(), clientSecret_);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    Reply reply = Perform(curl.get(), timeoutSeconds_);
    if (!reply.error.empty()) {
        error = "upstream token request failed: " + reply.error;
        return {};
    }
    // With exceptions off, bad JSON gives a discarded value, which is_object() below turns away.
    auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    if (reply.status != 200 || !answer.is_object() || !answer.contains("access_token") ||
        !answer["access_token"].is_string()) {
        std::string why = answer.is_object() ? answer.value("error", std::string("no token"))
                                             : std::string("not JSON");
        error = "upstream token refused (HTTP " + std::to_string(reply.status) + ", " + why + ")";
        return {};
    }
    token_ = answer["access_token"].get<std::string>();
    engine::log::RegisterSecret(token_);
    // A lifetime of 2592000 is used for 2505600 seconds and the fallback 86400 for 43200. At
    // 172800 both rules give 86400, so there is no jump between them.
    long lifetime = answer.value("expires_in", 86400L);
    // A day early (or at half the lifetime for short ones), so a token never dies mid-request.
    tokenExpiry_ = std::chrono::steady_clock::now() +
                   std::chrono::seconds(lifetime > 2 * 86400 ? lifetime - 86400 : lifetime / 2);
    engine::log::Info("upstream token fetched");
    return token_;
}

AsrAnswer UpstreamRecognizer::Recognize(const AsrRequest& request) {
    if (tokenUrl_.empty() || asrUrl_.empty())
        return AsrAnswer::Error(asr_error::kRecognition,
                                "recognition error: upstream recogniser is not configured "
                                "(upstreamTokenUrl, upstreamAsrUrl)");
    // Built once outside the loop, as both attempts send the same bytes.
    std::string body = PcmToBytes(request.pcm);
    // The first attempt may use the cached token; the second forces a new one. A refusal on the
    // second is passed on as the service's answer, so a bad token can't cause an endless loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        std::string token = Token(attempt > 0, error);
        if (token.empty()) {
            engine::log::Error("upstream: {}", error);
            return AsrAnswer::Error(asr_error::kRecognition, "recognition error: " + error);
        }
        Easy curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl)
            return AsrAnswer::Error(asr_error::kRecognition, "recognition error: curl failed");
        std::string url = asrUrl_ + (asrUrl_.find('?') == std::string::npos ? "?" : "&") +
                          "dev_pid=" + std::to_string(request.devPid) +
                          "&cuid=" + Escape(curl.get(), request.cuid) +
                          "&token=" + Escape(curl.get(), token);
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        // libcurl keeps only the pointer, so body has to outlive Perform. The explicit size below
        // is needed because PCM contains zero bytes, where a string length would stop.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body.size()));
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
            curl_slist_append(nullptr, "Content-Type: audio/pcm;rate=16000"), curl_slist_free_all);
        // An empty "Expect:" removes the header libcurl may add to large posts, and with it the
        // wait for a 100 Continue reply. release() hands the list over to be extended, and reset()
        // takes it back.
        headers.reset(curl_slist_append(headers.release(), "Expect:"));
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        Reply reply = Perform(curl.get(), timeoutSeconds_);
        if (!reply.error.empty()) {
            engine::log::Error("upstream: recognition request failed: {}", reply.error);
            return AsrAnswer::Error(asr_error::kRecognition,
                                    "recognition error: upstream unreachable: " + reply.error);
        }
        auto answer = nlohmann::json::parse(reply.body, nullptr, false);
        // The reply is judged by err_no and not by HTTP status, so an error the service explains
        // in JSON reaches the caller with its own number.
        if (!answer.is_object() || !answer.contains("err_no") ||
            !answer["err_no"].is_number_integer()) {
            engine::log::Error("upstream: answer is not a recognition result (HTTP {})",
                               reply.status);
            return AsrAnswer::Error(
                asr_error::kRecognition,
                "recognition error: upstream answered HTTP " + std::to_string(reply.status));
        }
        if (attempt == 0 && RefusesToken(answer))
            continue;
        // The service's number and message go through unchanged; entries of result that aren't
        // strings are left out, and a missing result leaves the list empty.
        AsrAnswer out;
        out.errNo = answer["err_no"].get<int>();
        out.errMsg = answer.value("err_msg", std::string());
        if (answer.contains("result") && answer["result"].is_array())
            for (const auto& item : answer["result"])
                if (item.is_string())
                    out.result.push_back(item.get<std::string>());
        return out;
    }
    return AsrAnswer::Error(asr_error::kAuthentication, "authentication failed");
}

}  // namespace sprout::server
