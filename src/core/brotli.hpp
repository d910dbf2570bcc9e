// Whole-buffer brotli decompression.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kistenbote::core {

// Decodes exactly one complete brotli stream. None for a truncated or corrupt
// stream and for bytes left over behind its end. Throws only std::bad_alloc.
std::optional<std::vector<std::uint8_t>> brotliDecompress(std::span<const std::uint8_t> compressed);

} // namespace kistenbote::core
