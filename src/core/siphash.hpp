// SipHash with a selectable number of compression and finalisation rounds and
// 64- or 128-bit output. The embedded table uses SipHash-1-3 with 128 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kistenbote::core {

struct Hash128 {
    std::uint64_t h1; // first 64-bit half of the output
    std::uint64_t h2; // second half
    friend constexpr bool operator==(const Hash128&, const Hash128&) = default;
};

Hash128 sipHash13x128(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1) noexcept;
Hash128 sipHash13x128(std::string_view message, std::uint64_t k0, std::uint64_t k1) noexcept;

// The reference variants, kept to check the shared core against published vectors.
Hash128 sipHash24x128(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1) noexcept;
std::uint64_t sipHash24x64(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1) noexcept;
std::uint64_t sipHash13x64(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1) noexcept;

} // namespace kistenbote::core
