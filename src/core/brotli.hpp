// Whole-buffer brotli decompression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kistenbote::core {

// Decodes exactly one complete brotli stream of exactly `decodedSize` bytes
// into one buffer of that size. None for a truncated or corrupt stream, for
// bytes left over behind its end and for output longer or shorter than
// `decodedSize`. Throws only std::bad_alloc.
std::optional<std::vector<std::uint8_t>> brotliDecompress(std::span<const std::uint8_t> compressed,
                                                          std::size_t decodedSize);

} // namespace kistenbote::core
