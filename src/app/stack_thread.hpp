// Runs one piece of work on a thread with an exact stack size and waits for
// it. std::thread cannot choose its stack (it follows `ulimit -s`), so this
// goes through pthread attributes.
#pragma once

#include "base/result.hpp"

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>
#include <utility>

namespace kistenbote::app {

inline constexpr std::size_t StartupStackBytes = std::size_t{8} * 1024 * 1024;

namespace detail {
using ThreadEntry = void (*)(void* state) noexcept;
// Starts entry(state) on a thread with exactly stackBytes of stack and joins it.
base::Result<void> runJoined(std::size_t stackBytes, ThreadEntry entry, void* state, std::source_location where);
} // namespace detail

// Runs body (returning base::Result<T>) on its own thread and hands its result back.
// Failing to create or join the thread, or an exception escaping body, comes
// back as a Failure.
template <class F>
    requires std::is_invocable_v<F&>
auto runOnStackThread(std::size_t stackBytes, F body, std::source_location where = std::source_location::current())
    -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    struct State {
        F body;
        std::optional<R> result;
    } state{std::move(body), std::nullopt};

    const detail::ThreadEntry entry = [](void* raw) noexcept {
        auto& s = *static_cast<State*>(raw);
        try {
            s.result.emplace(std::invoke(s.body));
        } catch (const std::exception& e) {
            s.result.emplace(base::fail(std::string("uncaught exception: ") + e.what()));
        } catch (...) {
            s.result.emplace(base::fail("uncaught exception of unknown type"));
        }
    };
    if (auto joined = detail::runJoined(stackBytes, entry, &state, where); !joined)
        return std::move(joined).failure();
    return std::move(*state.result);
}

} // namespace kistenbote::app
