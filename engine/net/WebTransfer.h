// One request in flight, inside WebClient: owns the curl easy handle and everything the handle
// points into (the request's bytes, the header list, the multipart body), and collects the
// response as curl delivers it. Not part of the module's API.
//
// Main thread only (curl calls back from inside curl_multi_perform). Prepare() reports a request
// that cannot be sent as error text; nothing throws except allocation.
#pragma once

#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/net/WebRequest.h"
#include "engine/net/WebResponse.h"

namespace engine {

class WebTransfer {
  public:
    WebTransfer(std::uint64_t id, WebRequest request);
    ~WebTransfer();
    WebTransfer(const WebTransfer&) = delete;
    WebTransfer& operator=(const WebTransfer&) = delete;

    // Sets the easy handle up; returns why the request cannot be sent, or an empty text.
    [[nodiscard]] std::string Prepare();

    std::uint64_t Id() const { return id_; }
    const WebRequest& Request() const { return request_; }
    CURL* Handle() const { return easy_.get(); }

    // The response as received, once curl reports the transfer done with `result`.
    WebResponse TakeResponse(CURLcode result);

  private:
    struct EasyCleanup {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct ListFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    struct MimeFree {
        void operator()(curl_mime* mime) const { curl_mime_free(mime); }
    };

    std::string ValidateHeaders() const;
    CURLcode SetBody();
    CURLcode SetHeaders();
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

    std::uint64_t id_;
    WebRequest request_;
    std::string formBody_;
    std::unique_ptr<curl_slist, ListFree> headerList_;
    std::unique_ptr<curl_mime, MimeFree> mime_;
    std::unique_ptr<CURL, EasyCleanup> easy_;  // after what it points into: cleaned up first
    std::array<char, CURL_ERROR_SIZE> errorText_{};
    WebResponse response_;
};

}  // namespace engine
