// A value or an error message: how the table generator reports failures.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kistenbote::tools {

// Carries only a message text.
struct Error {
    std::string message;
};

// The implicit constructors let a function write `return value;` or `return Error{...};` directly.
// Calling value() on an error, or error() on a value, throws std::bad_variant_access through
// std::get.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_{std::in_place_index<0>, std::move(value)} {}     // NOLINT(google-explicit-constructor)
    Result(Error error) : state_{std::in_place_index<1>, std::move(error)} {} // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    [[nodiscard]] T& value() & { return std::get<0>(state_); }
    [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
    // Moves the value out, as in std::move(bytes).value().
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
    [[nodiscard]] const Error& error() const& { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

} // namespace kistenbote::tools
