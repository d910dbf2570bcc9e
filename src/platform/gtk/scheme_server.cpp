// App-scheme requests on MainLoopWorkers, finished on the main loop.
#include "platform/gtk/scheme_server.hpp"

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/main_loop_workers.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kistenbote::platform::gtk {

struct SchemeServer::State {
    RequestHandler handler;
    std::unique_ptr<MainLoopWorkers> workers; // closed before the handler goes
};

namespace {

struct SoupHeadersUnref {
    void operator()(SoupMessageHeaders* headers) const noexcept { soup_message_headers_unref(headers); }
};
using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, SoupHeadersUnref>;

// The response takes the body over without a copy; GLib frees it with the stream.
GObjectPtr<GInputStream> streamOver(std::vector<std::uint8_t> body)
{
    auto* owned = new std::vector<std::uint8_t>(std::move(body));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned));
    return adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
}

std::string mediaTypeOf(std::string_view contentType)
{
    return std::string(contentType.substr(0, contentType.find(';')));
}

// Main thread only.
void finishWith(WebKitURISchemeRequest* request, core::HttpResponse response) noexcept
{
    try {
        const auto length = static_cast<gint64>(response.body.size());
        auto stream = streamOver(std::move(response.body));
        auto answer = adopt(webkit_uri_scheme_response_new(stream.get(), length));
        webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                              std::string(response.reason).c_str());

        // Content-Type must be a header of its own: set_content_type alone leaves
        // it invisible to fetch(), and the client runtime checks it on payloads.
        SoupHeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
        for (const auto& header : response.headers) {
            soup_message_headers_append(headers.get(), header.name.c_str(), header.value.c_str());
            if (g_ascii_strcasecmp(header.name.c_str(), "Content-Type") == 0)
                webkit_uri_scheme_response_set_content_type(answer.get(), mediaTypeOf(header.value).c_str());
        }
        webkit_uri_scheme_response_set_http_headers(answer.get(), headers.release()); // takes them over
        webkit_uri_scheme_request_finish_with_response(request, answer.get());
    } catch (...) {
        // Out of memory while building the answer: an error is all that is left.
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "out of memory"));
        webkit_uri_scheme_request_finish_error(request, error.get());
    }
}

class RequestTask final : public WorkerTask {
public:
    RequestTask(const RequestHandler& handler, WebKitURISchemeRequest* request)
        : handler_(handler), request_(retain(request))
    {
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        method_ = method ? method : "GET";
        url_ = webkit_uri_scheme_request_get_uri(request);
    }

    void run() noexcept override { response_ = answerRequest(handler_, core::HttpRequest{method_, url_}); }
    void finish() noexcept override { finishWith(request_.get(), std::move(response_)); }

    // A job no worker took is answered at once.
    void refuse() noexcept { finishWith(request_.get(), core::serverErrorResponse("no worker took the request")); }

private:
    const RequestHandler& handler_;              // lives in State, which outlives the workers
    GObjectPtr<WebKitURISchemeRequest> request_; // touched and released on the main loop only
    std::string method_;
    std::string url_;
    core::HttpResponse response_{};
};

} // namespace

base::Result<std::unique_ptr<SchemeServer>> SchemeServer::start(RequestHandler handler, GMainContext* mainContext)
{
    auto state = std::make_shared<State>();
    state->handler = std::move(handler);
    const auto threads = static_cast<unsigned>(std::clamp(static_cast<int>(g_get_num_processors()), 2, 8));
    auto workers = MainLoopWorkers::start(mainContext, threads);
    if (!workers)
        return std::move(workers).failure();
    state->workers = std::move(workers).value();
    return std::unique_ptr<SchemeServer>(new SchemeServer(std::move(state)));
}

SchemeServer::~SchemeServer() { close(); }

void SchemeServer::close() noexcept { state_->workers->close(); }

void SchemeServer::registerOn(WebKitWebContext* context, const char* scheme)
{
    // The context holds its own share of the state and drops it when it goes.
    webkit_web_context_register_uri_scheme(context, scheme, &SchemeServer::onRequest,
                                           new std::shared_ptr<State>(state_),
                                           [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure: the page is a secure context (the camera needs it). CORS-enabled
    // rather than local: a local scheme hides response headers from fetch().
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

void SchemeServer::onRequest(WebKitURISchemeRequest* request, gpointer data) noexcept
{
    const auto& state = **static_cast<std::shared_ptr<State>*>(data);
    std::unique_ptr<RequestTask> task;
    try {
        task = std::make_unique<RequestTask>(state.handler, request);
    } catch (...) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "out of memory"));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    if (auto refused = state.workers->submit(std::move(task)))
        static_cast<RequestTask&>(*refused).refuse();
}

} // namespace kistenbote::platform::gtk
