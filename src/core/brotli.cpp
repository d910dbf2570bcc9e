// Whole-buffer brotli decompression into a buffer of the known decoded size:
// one output allocation, and the decoder writes straight into it in one call.
#include "core/brotli.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace kistenbote::core {
namespace {

// The decoder's window (up to 4 MiB for the 22-bit streams, sized to the file
// for small ones) is its one large allocation. Fresh pages for it on every
// request cost more than the decoding itself, so each thread keeps its last
// large blocks for the next decoder. Every block carries its capacity in a
// header, because the decoder's free callback is not told the size.
class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    BlockCache(BlockCache&&) = delete;
    BlockCache& operator=(BlockCache&&) = delete;
    ~BlockCache()
    {
        for (void* block : kept_) {
            std::free(block);
        }
    }

    void* allocate(std::size_t size) noexcept
    {
        if (size >= LargeBlock) {
            for (void*& block : kept_) {
                if (block != nullptr && capacityOf(block) >= size) {
                    return payload(std::exchange(block, nullptr));
                }
            }
        }
        if (size > SIZE_MAX - Header) {
            return nullptr;
        }
        void* block = std::malloc(Header + size);
        if (block == nullptr) {
            return nullptr;
        }
        std::memcpy(block, &size, sizeof size);
        return payload(block);
    }

    void release(void* address) noexcept
    {
        if (address == nullptr) {
            return;
        }
        void* block = static_cast<unsigned char*>(address) - Header;
        if (capacityOf(block) >= LargeBlock) {
            // Keep the larger blocks: they serve every smaller request too.
            for (void*& kept : kept_) {
                if (kept == nullptr || capacityOf(kept) < capacityOf(block)) {
                    std::swap(kept, block);
                    if (block == nullptr) {
                        return;
                    }
                }
            }
        }
        std::free(block);
    }

private:
    static constexpr std::size_t Header = alignof(std::max_align_t);
    static constexpr std::size_t LargeBlock = std::size_t{64} << 10U;

    static std::size_t capacityOf(const void* block) noexcept
    {
        std::size_t capacity = 0;
        std::memcpy(&capacity, block, sizeof capacity);
        return capacity;
    }
    static void* payload(void* block) noexcept { return static_cast<unsigned char*>(block) + Header; }

    std::array<void*, 2> kept_{};
};

thread_local BlockCache blocks;

void* allocateBlock(void* /*opaque*/, std::size_t size) { return blocks.allocate(size); }
void releaseBlock(void* /*opaque*/, void* address) { blocks.release(address); }

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

} // namespace

std::optional<std::vector<std::uint8_t>> brotliDecompress(std::span<const std::uint8_t> compressed,
                                                          std::size_t decodedSize)
{
    std::vector<std::uint8_t> output(decodedSize);
    const Decoder decoder{BrotliDecoderCreateInstance(allocateBlock, releaseBlock, nullptr)};
    if (!decoder) {
        throw std::bad_alloc{};
    }
    const std::uint8_t* nextIn = compressed.data();
    std::size_t availableIn = compressed.size();
    std::uint8_t* nextOut = output.data();
    std::size_t availableOut = output.size();
    // The streaming call rather than BrotliDecoderDecompress: that one accepts
    // bytes behind the end of the stream.
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || availableIn != 0 || availableOut != 0) {
        return std::nullopt; // damaged, truncated, trailing bytes, or not the size the table states
    }
    return output;
}

} // namespace kistenbote::core
