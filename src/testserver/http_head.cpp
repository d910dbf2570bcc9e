// Request-line and header parsing: only what framing and keep-alive need.
#include "testserver/http_head.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kistenbote::testserver {
namespace {

// Sizes are compared first, so std::equal never reads past the end of b. The cast to unsigned char
// keeps tolower defined for bytes above 127, and only ASCII letters fold.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Splits on commas, strips spaces and tabs from each item and compares case-insensitively. For
// example, "Keep-Alive , Upgrade" contains "keep-alive". An empty item never matches a non-empty
// token.
bool containsToken(std::string_view list, std::string_view token)
{
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        // Without another comma the last item is taken and the list empties, which ends the loop.
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) {
            item.remove_prefix(1);
        }
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) {
            item.remove_suffix(1);
        }
        if (equalsIgnoringCase(item, token)) {
            return true;
        }
    }
    return false;
}

// An all-blank value gives an empty view; otherwise find_last_not_of cannot be npos here.
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<RequestHead> parseRequestHead(std::string_view head)
{
    // Without a CRLF the whole head is the request line and there are no headers.
    const auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);

    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    // Needs a non-empty method and two distinct spaces. In "GET /x HTTP/1.1", firstSpace is 3 and
    // lastSpace is 6, giving the target "/x".
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace || firstSpace == 0) {
        return std::nullopt;
    }
    RequestHead request;
    request.method = std::string{requestLine.substr(0, firstSpace)};
    request.target = std::string{requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1)};
    const std::string_view version = requestLine.substr(lastSpace + 1);
    // A doubled space slips through the space checks: in "GET  / HTTP/1.1" the target becomes "
    // /", and it is refused here.
    if (request.target.empty() || request.target.find(' ') != std::string::npos) {
        return std::nullopt;
    }
    // The version sets the default; a later Connection header can still change it.
    if (version == "HTTP/1.1") {
        request.keepAlive = true;
    } else if (version == "HTTP/1.0") {
        request.keepAlive = false;
    } else {
        return std::nullopt;
    }

    bool sawLength = false;
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        const auto colon = line.find(':');
        // Every line needs a colon after at least one name character. An empty line fails this, so
        // the head must not include the blank line that ends it.
        if (colon == std::string_view::npos || colon == 0) {
            return std::nullopt;
        }
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trim(line.substr(colon + 1));
        if (equalsIgnoringCase(name, "Content-Length")) {
            std::size_t length = 0;
            const auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            // from_chars rejects signs, non-digits and values too large for size_t; the pointer
            // check rejects trailing text. A repeated Content-Length is accepted only with the
            // same value.
            if (error != std::errc{} || ptr != value.data() + value.size() || value.empty() ||
                (sawLength && length != request.contentLength)) {
                return std::nullopt;
            }
            request.contentLength = length;
            sawLength = true;
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            // The last Transfer-Encoding header decides, and "chunked" may appear anywhere in its
            // list.
            request.chunked = containsToken(value, "chunked");
        } else if (equalsIgnoringCase(name, "Connection")) {
            // "close" wins when both tokens are listed.
            if (containsToken(value, "close")) {
                request.keepAlive = false;
            } else if (containsToken(value, "keep-alive")) {
                request.keepAlive = true;
            }
        } else if (equalsIgnoringCase(name, "Expect")) {
            // Only the exact value "100-continue", in any case, counts; a later Expect header
            // overrides an earlier one.
            request.expectContinue = equalsIgnoringCase(value, "100-continue");
        }
    }
    // Checked after all headers are read, so the order of the two headers does not matter.
    if (request.chunked && sawLength) {
        return std::nullopt; // ambiguous framing
    }
    return request;
}

std::string requestUrl(std::string_view origin, std::string_view target)
{
    if (target.starts_with('/')) {
        std::string url{origin};
        url += target;
        return url;
    }
    return std::string{target};
}

} // namespace kistenbote::testserver
