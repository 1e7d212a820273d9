// The outcome of a web request, as a value. A transport failure is not an exception: it is a
// response whose `error` holds curl's text ("Failed to connect to ...", "Operation timed out
// ..."). `status` is the HTTP status of the last response received, 0 when none arrived; after a
// failure part-way through a body (time-out) it keeps the status and the bytes that did arrive.
//
// Succeeded() is strict: no transport error and a status in 200-299. A 304 Not Modified, a 3xx
// (redirects are never followed) and 4xx/5xx are answers, not successes; their bodies are kept.
//
// A plain value: no threading of its own, nothing throws except allocation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/WebHeaders.h"

namespace engine {

struct WebResponse {
    int status = 0;
    std::string error;
    std::vector<std::uint8_t> body;
    std::string contentType;  // as the server sent it, parameters included; empty when absent
    WebHeaders headers;       // of the final response, in arrival order

    bool Succeeded() const { return error.empty() && status >= 200 && status <= 299; }
    std::string Text() const { return std::string(body.begin(), body.end()); }
};

}  // namespace engine
