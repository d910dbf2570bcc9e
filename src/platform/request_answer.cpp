// answerRequest: exceptions become the core's 500.
#include "platform/request_answer.hpp"

#include <exception>

namespace kistenbote::platform {

// A handler that returns its own error response passes it through unchanged; catch (...) turns a
// throw of a type other than std::exception into the fixed 500.
core::HttpResponse answerRequest(const RequestHandler& handler, const core::HttpRequest& request) noexcept
{
    try {
        return handler(request);
    } catch (const std::exception& e) {
        return core::serverErrorResponse(e.what());
    } catch (...) {
        return core::serverErrorResponse("unknown failure while answering the request");
    }
}

} // namespace kistenbote::platform
