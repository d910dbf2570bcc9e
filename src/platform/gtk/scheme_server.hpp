// Answers the app scheme's requests: the lookup and decompression run on a
// thread pool, and the finished response goes back to the main loop, since
// WebKit objects may only be touched there.
#pragma once

#include "platform/shell.hpp"

#include <webkit2/webkit2.h>

namespace kistenbote::platform::gtk {

class SchemeServer {
public:
    explicit SchemeServer(RequestHandler handler);
    ~SchemeServer(); // waits for the requests already handed to workers
    SchemeServer(const SchemeServer&) = delete;
    SchemeServer& operator=(const SchemeServer&) = delete;

    // Registers scheme on context (secure, CORS-enabled) with this server as
    // its handler. The server must outlive the context's use of the scheme.
    void registerOn(WebKitWebContext* context, const char* scheme);

private:
    struct Job;
    static void onRequest(WebKitURISchemeRequest* request, gpointer self);
    static void work(gpointer job, gpointer self);
    static gboolean finish(gpointer job);

    RequestHandler handler_;
    GThreadPool* pool_ = nullptr; // declared after handler_: freed first
};

} // namespace kistenbote::platform::gtk
