// Whole-buffer brotli decompression over the streaming decoder, so the output
// buffer can start at the compressed length and grow.
#include "core/brotli.hpp"

#include <brotli/decode.h>

#include <algorithm>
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
    output.resize(std::max<std::size_t>(compressed.size(), 64U));

    const std::uint8_t* nextIn = compressed.data();
    std::size_t availableIn = compressed.size();
    std::size_t produced = 0;
    for (;;) {
        std::uint8_t* nextOut = output.data() + produced;
        std::size_t availableOut = output.size() - produced;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn,
                                                                         &availableOut, &nextOut, nullptr);
        produced = output.size() - availableOut;
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (availableIn != 0) {
                return std::nullopt; // trailing bytes: not one brotli stream
            }
            output.resize(produced);
            return output;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            output.resize(output.size() * 2U);
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: // truncated
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return std::nullopt;
        }
    }
}

} // namespace kistenbote::core
