// Whole-buffer brotli decompression over the streaming decoder: the output
// buffer starts at the compressed length and grows as pieces arrive.
#include "core/brotli.hpp"

#include <brotli/decode.h>

#include <memory>
#include <new>

namespace kistenbote::core {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

} // namespace

std::optional<std::vector<std::uint8_t>> brotliDecompress(std::span<const std::uint8_t> compressed) {
    const Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder) {
        throw std::bad_alloc{};
    }
    std::vector<std::uint8_t> output;
    output.reserve(compressed.size());

    // The decoder keeps the output in its own window and hands it over in pieces
    // (no output buffer of ours): letting it write into a growing buffer of ours
    // measured ten times slower.
    const std::uint8_t* nextIn = compressed.data();
    std::size_t availableIn = compressed.size();
    for (;;) {
        std::size_t availableOut = 0;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, nullptr, nullptr);
        std::size_t pieceSize = 0;
        const std::uint8_t* piece = BrotliDecoderTakeOutput(decoder.get(), &pieceSize);
        output.insert(output.end(), piece, piece + pieceSize);
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (availableIn != 0) {
                return std::nullopt; // trailing bytes: not one brotli stream
            }
            return output;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: // truncated
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return std::nullopt;
        }
    }
}

} // namespace kistenbote::core
