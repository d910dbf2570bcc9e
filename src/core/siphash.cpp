// SipHash core parametrised by rounds; see siphash.hpp.
#include "core/siphash.hpp"

#include <bit>

namespace kistenbote::core {
namespace {

// Holds the four 64-bit SipHash state words. The constructor XORs the key into the standard
// initial constants, and wide adds the tweak for 128-bit output to v1.
class SipState {
public:
    SipState(std::uint64_t k0, std::uint64_t k1, bool wide) noexcept
        : v0_{0x736f6d6570736575ULL ^ k0},
          v1_{0x646f72616e646f6dULL ^ k1},
          v2_{0x6c7967656e657261ULL ^ k0},
          v3_{0x7465646279746573ULL ^ k1}
    {
        if (wide) {
            v1_ ^= 0xeeULL;
        }
    }

    void rounds(int count) noexcept
    {
        // Each iteration is one SipRound; count is c while compressing and d while finalising.
        for (int i = 0; i < count; ++i) {
            v0_ += v1_;
            v1_ = std::rotl(v1_, 13);
            v1_ ^= v0_;
            v0_ = std::rotl(v0_, 32);
            v2_ += v3_;
            v3_ = std::rotl(v3_, 16);
            v3_ ^= v2_;
            v0_ += v3_;
            v3_ = std::rotl(v3_, 21);
            v3_ ^= v0_;
            v2_ += v1_;
            v1_ = std::rotl(v1_, 17);
            v1_ ^= v2_;
            v2_ = std::rotl(v2_, 32);
        }
    }

    void absorb(std::uint64_t word, int compressionRounds) noexcept
    {
        // One message word goes into v3 before the rounds and into v0 after them.
        v3_ ^= word;
        rounds(compressionRounds);
        v0_ ^= word;
    }

    void xorV1(std::uint64_t value) noexcept { v1_ ^= value; }
    void xorV2(std::uint64_t value) noexcept { v2_ ^= value; }
    [[nodiscard]] std::uint64_t fold() const noexcept { return v0_ ^ v1_ ^ v2_ ^ v3_; }

private:
    std::uint64_t v0_;
    std::uint64_t v1_;
    std::uint64_t v2_;
    std::uint64_t v3_;
};

// Byte i lands in bits 8i to 8i+7, so the result does not depend on host byte order. Callers pass
// 8 bytes or the 0–7 byte tail, and an empty span gives 0.
std::uint64_t loadLittleEndian(std::span<const std::byte> bytes) noexcept
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        word |= static_cast<std::uint64_t>(bytes[i]) << (8U * i);
    }
    return word;
}

// Absorbs the message and its length byte; leaves the state ready for finalisation.
void compress(SipState& state, std::span<const std::byte> message, int compressionRounds) noexcept
{
    // Example: 13 bytes give whole = 8, so one full word, then a last word of the 5 tail bytes
    // with 13 in its top byte. 16 bytes give two full words and a last word of 16 << 56. Only the
    // length modulo 256 is kept.
    const std::size_t whole = message.size() - message.size() % 8U;
    for (std::size_t offset = 0; offset < whole; offset += 8U) {
        state.absorb(loadLittleEndian(message.subspan(offset, 8U)), compressionRounds);
    }
    const std::uint64_t last =
        loadLittleEndian(message.subspan(whole)) | (static_cast<std::uint64_t>(message.size() & 0xffU) << 56U);
    state.absorb(last, compressionRounds);
}

Hash128 sip128(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1, int c, int d) noexcept
{
    SipState state{k0, k1, true};
    compress(state, message, c);
    // The first half comes from d rounds after 0xee is XORed into v2. The second half continues
    // from that state after 0xdd is XORed into v1, so it has run 2d finalisation rounds.
    state.xorV2(0xeeULL);
    state.rounds(d);
    const std::uint64_t first = state.fold();
    state.xorV1(0xddULL);
    state.rounds(d);
    return Hash128{first, state.fold()};
}

std::uint64_t sip64(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1, int c, int d) noexcept
{
    SipState state{k0, k1, false};
    compress(state, message, c);
    // The 64-bit form XORs 0xff into v2 and folds only once.
    state.xorV2(0xffULL);
    state.rounds(d);
    return state.fold();
}

} // namespace

Hash128 sipHash13x128(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1) noexcept
{
    return sip128(message, k0, k1, 1, 3);
}

Hash128 sipHash13x128(std::string_view message, std::uint64_t k0, std::uint64_t k1) noexcept
{
    // The chars are taken as their bytes, so the result equals that of the span overload on the
    // same bytes.
    return sipHash13x128(std::as_bytes(std::span{message.data(), message.size()}), k0, k1);
}

Hash128 sipHash24x128(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1) noexcept
{
    return sip128(message, k0, k1, 2, 4);
}

std::uint64_t sipHash24x64(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1) noexcept
{
    return sip64(message, k0, k1, 2, 4);
}

std::uint64_t sipHash13x64(std::span<const std::byte> message, std::uint64_t k0, std::uint64_t k1) noexcept
{
    return sip64(message, k0, k1, 1, 3);
}

} // namespace kistenbote::core
