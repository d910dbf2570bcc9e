// Every answer of the app origin: 200 with the file, 404 with the not-found
// document, 500 when even that is missing or anything else failed.
#include "core/serve.hpp"

#include "core/content_type.hpp"
#include "core/origin.hpp"
#include "core/resolve.hpp"

#include <exception>

namespace kistenbote::core {
namespace {

constexpr std::string_view NotFoundDocument = "/404.html";

// The headers always come in this order, which the fuzz target checks by index. The body is moved
// in.
HttpResponse respond(int status, std::string_view reason, std::string_view contentType, std::vector<std::uint8_t> body)
{
    std::vector<HttpHeader> headers;
    headers.reserve(2);
    headers.push_back({"Access-Control-Allow-Origin", std::string{AppOrigin}});
    headers.push_back({"Content-Type", std::string{contentType}});
    return HttpResponse{status, reason, std::move(headers), std::move(body)};
}

std::vector<std::uint8_t> textBody(std::string_view text) { return {text.begin(), text.end()}; }

HttpResponse serve(const EmbeddedAssetTable& table, const HttpRequest& request)
{
    Resolution resolution = resolveAsset(table, request.url);
    if (resolution.bytes) {
        // The type is judged from the bytes and from the request path. So a request for "docs"
        // that is served from "/docs.html" is typed under "docs".
        const std::string_view type = contentTypeFor(*resolution.bytes, resolution.path);
        return respond(200, "OK", type, std::move(*resolution.bytes));
    }
    // The not-found document is loaded directly by its table key. When it is missing too, the
    // answer is a 500 that names the request path.
    if (auto notFound = loadAsset(table, NotFoundDocument)) {
        return respond(404, "Not Found", "text/html", std::move(*notFound));
    }
    return serverErrorResponse("asset not found: " + resolution.path);
}

} // namespace

HttpResponse serveAppRequest(const EmbeddedAssetTable& table, const HttpRequest& request) noexcept
{
    // Any exception from the lookup or decompression, std::bad_alloc included, becomes a 500
    // carrying its message, so noexcept holds.
    try {
        return serve(table, request);
    } catch (const std::exception& error) {
        return serverErrorResponse(error.what());
    } catch (...) {
        return serverErrorResponse("unknown error");
    }
}

HttpResponse serverErrorResponse(std::string_view text) noexcept
{
    try {
        return respond(500, "Internal Server Error", "text/plain", textBody(text));
    } catch (...) {
        // When building the 500 itself throws, the answer is a bare 500 with no headers and an
        // empty body.
        return HttpResponse{500, "Internal Server Error", {}, {}};
    }
}

} // namespace kistenbote::core
