// A handler that throws still answers: the core's 500 with the exception's
// text, never a request left to end as a network error.
#include "platform/request_answer.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace kistenbote::platform {
namespace {

TEST(AnswerRequest, AThrowingHandlerGivesTheCores500)
{
    // Each handler throws a different kind of thing. The body is the text the 500 must carry:
    // what() for a std::exception, and a fixed text for a thrown value that is not one.
    const struct {
        const char* what;
        RequestHandler handler;
        std::string body;
    } cases[] = {
        {"runtime error", [](const core::HttpRequest&) -> core::HttpResponse { throw std::runtime_error("kaputt"); },
         "kaputt"},
        {"out of memory", [](const core::HttpRequest&) -> core::HttpResponse { throw std::bad_alloc(); },
         std::bad_alloc().what()},
        {"not an exception", [](const core::HttpRequest&) -> core::HttpResponse { throw 42; },
         "unknown failure while answering the request"},
    };
    for (const auto& c : cases) {
        // The request's content does not matter, since every handler throws before reading it.
        const auto response = answerRequest(c.handler, core::HttpRequest{"GET", "kistenwart://localhost/x"});
        // The expected answer comes from the same core function with the same body, so its headers
        // must match in count, order, name and value.
        const auto expected = core::serverErrorResponse(c.body);
        EXPECT_EQ(response.status, 500) << c.what;
        ASSERT_EQ(response.headers.size(), expected.headers.size()) << c.what;
        for (std::size_t i = 0; i < expected.headers.size(); ++i) {
            EXPECT_EQ(response.headers[i].name, expected.headers[i].name) << c.what;
            EXPECT_EQ(response.headers[i].value, expected.headers[i].value) << c.what;
        }
        // The body is compared as text, byte for byte.
        EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.body) << c.what;
    }
}

} // namespace
} // namespace kistenbote::platform
