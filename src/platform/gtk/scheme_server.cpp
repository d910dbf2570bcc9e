// App-scheme requests on a GThreadPool, finished on the main loop.
#include "platform/gtk/scheme_server.hpp"

#include "platform/gtk/gobject_ptr.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace kistenbote::platform::gtk {

struct SchemeServer::Job {
    GObjectPtr<WebKitURISchemeRequest> request; // touched on the main loop only
    std::string method;
    std::string url;
    core::HttpResponse response{};
    std::string failure; // set when the handler threw: the request ends with an error
};

namespace {

// The response takes the body over without a copy; GLib frees it with the stream.
GObjectPtr<GInputStream> streamOver(std::vector<std::uint8_t> body)
{
    auto* owned = new std::vector<std::uint8_t>(std::move(body));
    GBytesPtr bytes(g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                               owned));
    return adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
}

std::string mediaTypeOf(std::string_view contentType)
{
    return std::string(contentType.substr(0, contentType.find(';')));
}

} // namespace

SchemeServer::SchemeServer(RequestHandler handler) : handler_(std::move(handler))
{
    const int threads = std::clamp(static_cast<int>(g_get_num_processors()), 2, 8);
    // A shared (non-exclusive) pool cannot fail to be created.
    pool_ = g_thread_pool_new(&SchemeServer::work, this, threads, FALSE, nullptr);
}

SchemeServer::~SchemeServer() { g_thread_pool_free(pool_, FALSE, TRUE); }

void SchemeServer::registerOn(WebKitWebContext* context, const char* scheme)
{
    webkit_web_context_register_uri_scheme(context, scheme, &SchemeServer::onRequest, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure: the page is a secure context (the camera needs it). CORS-enabled
    // rather than local: a local scheme hides response headers from fetch().
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

void SchemeServer::onRequest(WebKitURISchemeRequest* request, gpointer self)
{
    auto* server = static_cast<SchemeServer*>(self);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    auto* job = new Job{retain(request), method ? method : "GET", webkit_uri_scheme_request_get_uri(request), {}, {}};

    GError* raw = nullptr;
    if (!g_thread_pool_push(server->pool_, job, &raw)) {
        GErrorPtr error(raw);
        job->failure = error ? error->message : "cannot hand the request to a worker";
        finish(job);
    }
}

void SchemeServer::work(gpointer data, gpointer self)
{
    auto* job = static_cast<Job*>(data);
    try {
        job->response = static_cast<SchemeServer*>(self)->handler_(core::HttpRequest{job->method, job->url});
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown failure while answering the request";
    }
    g_main_context_invoke(nullptr, &SchemeServer::finish, job);
}

gboolean SchemeServer::finish(gpointer data)
{
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    WebKitURISchemeRequest* request = job->request.get();

    if (!job->failure.empty()) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, job->failure.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return G_SOURCE_REMOVE;
    }

    auto& response = job->response;
    const auto length = static_cast<gint64>(response.body.size());
    auto stream = streamOver(std::move(response.body));
    auto answer = adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                          std::string(response.reason).c_str());

    // Content-Type must be a header of its own: set_content_type alone leaves
    // it invisible to fetch(), and the client runtime checks it on payloads.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& header : response.headers) {
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
        if (g_ascii_strcasecmp(header.name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(answer.get(), mediaTypeOf(header.value).c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers); // takes the headers over

    webkit_uri_scheme_request_finish_with_response(request, answer.get());
    return G_SOURCE_REMOVE;
}

} // namespace kistenbote::platform::gtk
