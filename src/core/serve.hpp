// Answering a request to the internal origin from the embedded file table.
#pragma once

#include "core/asset_table.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kistenbote::core {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpResponse {
    int status;
    std::string_view reason; // static text: "OK", "Not Found", "Internal Server Error"
    std::vector<HttpHeader> headers;
    std::vector<std::uint8_t> body;
};

struct HttpRequest {
    std::string_view method; // ignored: every method is answered alike
    std::string_view url;    // full URL including the origin
};

// Thread-safe and stateless: each call resolves and decompresses anew. Every
// answer carries exactly "Access-Control-Allow-Origin" and "Content-Type".
HttpResponse serveAppRequest(const EmbeddedAssetTable& table, const HttpRequest& request) noexcept;

// 500 with the two headers and the text as its body: the answer to a request
// that failed outside the lookup (a worker that threw, a job no worker took).
// Out of memory it still answers 500, then without headers and body.
HttpResponse serverErrorResponse(std::string_view text) noexcept;

} // namespace kistenbote::core
