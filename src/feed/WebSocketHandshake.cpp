#include "src/feed/WebSocketHandshake.h"

// SHA1_Init/Update/Final are deprecated in OpenSSL 3 in favour of EVP, but EVP's first digest
// initialises the whole provider machinery: 2.3 MB of resident memory for one 20-byte hash in a
// server that otherwise needs about 6. The low-level functions run the same SHA-1 directly.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>

namespace sprout {

namespace {

constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string_view TrimmedItem(std::string_view item) {
    const std::size_t begin = item.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    return item.substr(begin, item.find_last_not_of(" \t") - begin + 1);
}

// Whether a comma-separated header value ("keep-alive, Upgrade") holds `token`, in any case.
bool HasToken(const std::string* value, std::string_view token) {
    if (!value)
        return false;
    std::string_view rest = *value;
    while (true) {
        const std::size_t comma = rest.find(',');
        if (EqualsIgnoringCase(TrimmedItem(rest.substr(0, comma)), token))
            return true;
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace

std::optional<std::size_t> FindRequestEnd(std::string_view bytes) {
    const std::size_t crlf = bytes.find("\r\n\r\n");
    const std::size_t lf = bytes.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos)
        return std::nullopt;
    if (lf < crlf)
        return lf + 2;
    return crlf + 4;
}

std::optional<std::string> RefusalOf(const RequestHeader& request) {
    if (request.method != "GET")
        return "Request does not begin with GET.";
    if (!request.Find("Host"))
        return "Request does not have a Host.";
    // Both are token lists whose tokens are compared without case (RFC 6455 4.2.1).
    if (!HasToken(request.Find("Upgrade"), "websocket"))
        return "Request does not have Upgrade: websocket.";
    if (!HasToken(request.Find("Connection"), "Upgrade"))
        return "Request does not have Connection: Upgrade.";
    if (!request.Find("Sec-WebSocket-Key"))
        return "Request does not have Sec-WebSocket-Key";
    const std::string* version = request.Find("Sec-WebSocket-Version");
    if (!version || *version != "13")
        return "Request does not have Sec-WebSocket-Version: 13";
    return std::nullopt;
}

std::string AcceptValue(std::string_view key) {
    std::string input(key);
    input.append(kAcceptGuid);
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA_CTX context;
    SHA1_Init(&context);
    SHA1_Update(&context, input.data(), input.size());
    SHA1_Final(digest.data(), &context);
    // 20 bytes give 28 characters of Base64 and a terminating zero.
    std::array<unsigned char, 4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1> text{};
    const int length = EVP_EncodeBlock(text.data(), digest.data(), SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(text.data()),
                       static_cast<std::size_t>(length));
}

WebSocketHandshakeAnswer AnswerHandshake(std::string_view text) {
    const RequestHeader request = RequestHeader::Parse(text);
    WebSocketHandshakeAnswer answer;
    if (auto refusal = RefusalOf(request)) {
        answer.logLine = std::move(*refusal);
        return answer;
    }
    answer.accepted = true;
    answer.logLine = "WebSocket client connected.";
    answer.reply =
        "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
        "Sec-WebSocket-Accept: " +
        AcceptValue(*request.Find("Sec-WebSocket-Key")) + "\r\n\r\n";
    return answer;
}

}  // namespace sprout
