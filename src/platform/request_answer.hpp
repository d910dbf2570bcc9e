// The answer to one app-scheme request, whatever the handler does: a request
// that fails outside the lookup still gets the core's 500, never a broken
// connection.
#pragma once

#include "core/serve.hpp"

#include <functional>

namespace kistenbote::platform {

// Answers one request of the app scheme. Called on worker threads, several at
// once, so it must be thread-safe; it never sees a toolkit object.
using RequestHandler = std::function<core::HttpResponse(const core::HttpRequest&)>;

// The handler's response, or the core's 500 with the exception's text when it throws.
core::HttpResponse answerRequest(const RequestHandler& handler, const core::HttpRequest& request) noexcept;

} // namespace kistenbote::platform
