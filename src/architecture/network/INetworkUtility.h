// Requests to the game server, by the container's interface. A request runs on the main thread's
// frame loop and its result comes back through its callback, once, in a later frame.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "src/architecture/IUtility.h"

namespace sprout {

class INetworkUtility : public IUtility {
  public:
    enum class ServerHTTPMethods { Get = 0, Post = 1 };

    struct ServerParameter {
        // Kept in the map's order (sorted by key).
        std::optional<std::map<std::string, std::string>> QueryParams;
        std::optional<std::map<std::string, std::string>> Headers;
        std::optional<std::string> Body;
    };

    struct RequestParameter {
        std::string API;  // the endpoint's full address, base address included
        ServerHTTPMethods Type = ServerHTTPMethods::Get;
        std::optional<ServerParameter> ServerParameter;
        std::function<void(bool success, const std::string& text)> CallBack;
    };

    // Starts the request and returns at once; a Type other than Get or Post does nothing.
    virtual void Request(RequestParameter parameter) = 0;
    // Requests in flight are not tracked: nothing to clear.
    virtual void ClearAllRequest() = 0;
    // 200-299, and 304.
    static bool IsSuccess(long statusCode) {
        return (statusCode >= 200 && statusCode <= 299) || statusCode == 304;
    }
};

}  // namespace sprout
