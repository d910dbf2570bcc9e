// Answers the app scheme's requests: the lookup and decompression run on
// worker threads, and each finished response goes back to the main loop,
// since WebKit objects may only be touched there.
#pragma once

#include "base/result.hpp"
#include "platform/request_answer.hpp"

#include <webkit2/webkit2.h>

#include <memory>

namespace kistenbote::platform::gtk {

class SchemeServer {
public:
    // Workers hand their answers to mainContext, the context the loop runs.
    static base::Result<std::unique_ptr<SchemeServer>> start(RequestHandler handler, GMainContext* mainContext);
    ~SchemeServer(); // closes
    SchemeServer(const SchemeServer&) = delete;
    SchemeServer& operator=(const SchemeServer&) = delete;

    // Registers scheme on context (secure, CORS-enabled). The context keeps
    // the server's state alive for as long as it may call the handler.
    void registerOn(WebKitWebContext* context, const char* scheme);

    // Main thread. Requests still queued are dropped and answers that come
    // back later are never handed to WebKit; a request arriving afterwards
    // gets the 500 at once.
    void close() noexcept;

private:
    struct State;
    explicit SchemeServer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    static void onRequest(WebKitURISchemeRequest* request, gpointer state) noexcept;

    std::shared_ptr<State> state_;
};

} // namespace kistenbote::platform::gtk
