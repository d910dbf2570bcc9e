// The Content-Type of a served file: a file signature first, then the ending.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kistenbote::core {

// The type of the first signature in the fixed list that matches the leading bytes.
std::optional<std::string_view> signatureType(std::span<const std::uint8_t> bytes) noexcept;

// The value of the "Content-Type" header for `bytes` served under `path`.
std::string_view contentTypeFor(std::span<const std::uint8_t> bytes, std::string_view path) noexcept;

} // namespace kistenbote::core
