// Errors as values for the host: a Failure says what went wrong and where it
// was raised, and Result<T> carries either a value or that Failure.
#pragma once

#include <source_location>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kistenbote::base {

// A message plus the source location where the failure was raised.
struct Failure {
    std::string message;
    std::source_location where = std::source_location::current();
};

// The default argument is evaluated at the call site, so `where` names the line that called fail.
inline Failure fail(std::string message, std::source_location where = std::source_location::current())
{
    return Failure{std::move(message), where};
}

// Index 0 of the variant holds the value and index 1 the Failure. Both constructors are implicit,
// so a function returning Result<T> can return a T or a Failure directly.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const noexcept { return state_.index() == 0; }
    bool ok() const noexcept { return state_.index() == 0; }

    // std::get throws std::bad_variant_access when the result holds a Failure, so callers test it
    // first.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }

    const Failure& failure() const& { return std::get<1>(state_); }
    // The rvalue overload moves the Failure out, as in std::move(r).failure(), to pass it on into
    // a Result of another type.
    Failure&& failure() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, Failure> state_;
};

// A default-constructed Result<void> means success. While failed_ is false, failure_ holds an
// empty Failure, which failure() returns instead of throwing.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}

    explicit operator bool() const noexcept { return !failed_; }
    bool ok() const noexcept { return !failed_; }

    const Failure& failure() const& { return failure_; }
    Failure&& failure() && { return std::move(failure_); }

private:
    Failure failure_{};
    bool failed_ = false;
};

} // namespace kistenbote::base
