/*
 * Turns a request description into a web request, sends it through the platform's client and
 * reports the outcome to the caller's callback. Request returns before the response arrives, so
 * the response handler owns copies of what it needs.
 */
#include "src/architecture/network/NetworkUtility.h"

#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "engine/net/WebClient.h"
#include "src/architecture/Platform.h"

namespace sprout {

std::string NetworkUtility::Address(const RequestParameter& parameter) {
    std::string address = parameter.API;
    if (parameter.ServerParameter && parameter.ServerParameter->QueryParams) {
        address += '?';
        // The pairs {a: 1, b: 2} give "?a=1&b=2&"; a map that is present but empty still adds the
        // "?".
        for (const auto& [key, value] : *parameter.ServerParameter->QueryParams) {
            // One encoded pair; the trailing "&" of the last pair stays, as the server expects.
            address += engine::WebRequest::EncodeForm(std::vector<engine::FormField>{{key, value}});
            address += '&';
        }
    }
    return address;
}

void NetworkUtility::Request(RequestParameter parameter) {
    // An unsupported type ends here without the callback being called.
    if (parameter.Type != ServerHTTPMethods::Get && parameter.Type != ServerHTTPMethods::Post)
        return;
    const std::string address = Address(parameter);
    auto request = engine::WebRequest(
        parameter.Type == ServerHTTPMethods::Get ? engine::WebMethod::Get : engine::WebMethod::Post,
        address);
    const auto& server = parameter.ServerParameter;
    if (server && server->Body)
        request.SetBody(std::string_view(*server->Body), "application/json");
    request.SetHeader("Content-Type", "application/json");
    // The caller's headers are applied last, after the JSON content type.
    if (server && server->Headers)
        for (const auto& [name, value] : *server->Headers)
            request.SetHeader(name, value);
    const bool isGet = parameter.Type == ServerHTTPMethods::Get;
    // The address is copied and the callback moved into the handler, since parameter is gone by
    // the time it runs.
    Platform::Current().Web().Send(
        std::move(request), [address, isGet, callBack = std::move(parameter.CallBack)](
                                const engine::WebResponse& response) {
            // Also covers the callback itself: an exception it throws is logged here and the
            // callback is not called again.
            try {
                // A transport error has its own text; otherwise a status such as 404 is reported
                // as "HTTP 404", without the response body.
                if (!response.error.empty() || response.status >= 400) {
                    const std::string error = !response.error.empty()
                                                  ? response.error
                                                  : "HTTP " + std::to_string(response.status);
                    engine::log::Info("{}", error);
                    if (callBack)
                        callBack(false, error);
                    return;
                }
                const std::string text = response.Text();
                if (isGet)
                    engine::log::Info("{}", text);
                else
                    engine::log::Info("{} {}", address, text);
                if (IsSuccess(response.status)) {
                    if (callBack)
                        callBack(true, text);
                    return;
                }
                // Reached by statuses below 400 that are not successes, such as 302; here the
                // callback gets the body text instead of an error message.
                engine::log::Error("RequestServer {0} 请求失败 {1} {2}", address, response.status,
                                   text);
                if (callBack)
                    callBack(false, text);
            } catch (const std::exception& e) {
                engine::log::Error("RequestServer {} {}", address, e.what());
            }
        });
}

}  // namespace sprout
