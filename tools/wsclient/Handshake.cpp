/*
 * Builds the text of a WebSocket upgrade request and judges the reply, without touching a socket.
 * The caller makes one key, puts it in the request and passes the same key to the reply check,
 * which recomputes the accept value from it and compares. Header lookup works on views into the
 * caller's reply text, so that text must outlive the check. A refused reply comes back as a
 * message, while a failure in OpenSSL throws.
 */
#include "tools/wsclient/Handshake.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

namespace wsclient {

namespace {

constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Base64 turns each started group of 3 bytes into 4 characters: a 16-byte nonce gives 4 * (18 / 3)
// = 24, a 20-byte SHA-1 digest 28. EVP_EncodeBlock also writes a terminating zero, which lands on
// the string's own terminator.
std::string Base64(const unsigned char* bytes, std::size_t size) {
    std::string text(4 * ((size + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes,
                                        static_cast<int>(size));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// Dropping a trailing '\r' lets callers split lines at '\n' alone.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The value of the first header named `name` (any case), if present.
std::optional<std::string_view> FindHeader(std::string_view head, std::string_view name) {
    const std::string wanted = Lower(name);
    // Starting at the first '\n' skips the status line. Each round looks at the text between two
    // newlines, and a line without a colon, such as the closing blank one, is passed over.
    std::size_t start = head.find('\n');
    while (start != std::string_view::npos && start + 1 < head.size()) {
        const std::size_t end = head.find('\n', start + 1);
        const std::string_view line =
            head.substr(start + 1, end == std::string_view::npos ? head.npos : end - start - 1);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && Lower(Trim(line.substr(0, colon))) == wanted)
            return Trim(line.substr(colon + 1));
        start = end;
    }
    return std::nullopt;
}

// Compares whole list items, so "keep-alive, Upgrade" contains "upgrade" but "upgraded" does not.
// Without a comma, substr(0, npos) takes the rest of the list as its last item.
bool HasToken(std::string_view list, std::string_view token) {
    const std::string wanted = Lower(token);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (Lower(Trim(list.substr(0, comma))) == wanted)
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::string MakeSecWebSocketKey() {
    std::array<unsigned char, 16> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
        throw std::runtime_error("no random bytes for a Sec-WebSocket-Key");
    return Base64(nonce.data(), nonce.size());
}

std::string SecWebSocketAccept(std::string_view key) {
    std::string input(key);
    input += kAcceptGuid;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestSize = 0;
    if (EVP_Digest(input.data(), input.size(), digest.data(), &digestSize, EVP_sha1(), nullptr) !=
        1)
        throw std::runtime_error("SHA-1 digest failed");
    // Only the first digestSize bytes hold the digest; the array has room for the largest one
    // OpenSSL makes.
    return Base64(digest.data(), digestSize);
}

std::string OpeningRequest(std::string_view host, std::uint16_t port, std::string_view path,
                           std::string_view key) {
    std::string request;
    request += "GET ";
    request += path;
    request += " HTTP/1.1\r\nHost: ";
    request += host;
    request += ':';
    request += std::to_string(port);
    request += "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ";
    request += key;
    // The empty line at the end closes the request head; without it the server would go on waiting
    // for headers.
    request += "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    return request;
}

std::optional<std::string> CheckOpeningResponse(std::string_view response, std::string_view key) {
    const std::string_view statusLine = Trim(response.substr(0, response.find('\n')));
    if (!statusLine.starts_with("HTTP/1.1 101"))
        return "the server refused the upgrade: " + std::string(statusLine);
    const auto upgrade = FindHeader(response, "Upgrade");
    if (!upgrade || Lower(*upgrade) != "websocket")
        return std::string("the reply has no Upgrade: websocket");
    const auto connection = FindHeader(response, "Connection");
    // Connection may list several options, so it is searched by token, whereas Upgrade above must
    // be the single word.
    if (!connection || !HasToken(*connection, "upgrade"))
        return std::string("the reply has no Connection: Upgrade");
    const auto accept = FindHeader(response, "Sec-WebSocket-Accept");
    if (!accept)
        return std::string("the reply has no Sec-WebSocket-Accept");
    // An exact comparison, since case carries meaning in Base64.
    if (*accept != SecWebSocketAccept(key))
        return "the reply's Sec-WebSocket-Accept " + std::string(*accept) +
               " does not match the key";
    return std::nullopt;
}

}  // namespace wsclient
