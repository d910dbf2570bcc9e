// Parsing an HTTP/1.x request head, for the test-only HTTP adapter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kistenbote::testserver {

struct RequestHead {
    std::string method;
    std::string target;
    bool keepAlive = true;
    bool chunked = false;
    bool expectContinue = false;
    std::size_t contentLength = 0;
};

// `head` is everything before the blank line, without the final CRLF CRLF.
// None for a malformed head or an HTTP version other than 1.0 and 1.1.
std::optional<RequestHead> parseRequestHead(std::string_view head);

// The full URL to serve: the origin joined with an origin-form target; an
// absolute-form target is kept as it is.
std::string requestUrl(std::string_view origin, std::string_view target);

} // namespace kistenbote::testserver
