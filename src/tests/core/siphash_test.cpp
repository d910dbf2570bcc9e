// SipHash against published vectors. The 2-4 vectors are the reference
// implementation's (key 00..0f, message 00 01 .. n-1); the 1-3 vectors are
// the 64-bit outputs with zero keys and the 128-bit output of the empty message
// under key 00..0f. 1-3/128 shares its compression with 1-3/64 and its
// finalisation with 2-4/128, so together they pin it down.
#include "core/siphash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kistenbote::core {
namespace {

// The reference key bytes 00 to 0f are read as two little-endian words: bytes 00 to 07 give
// 0x0706050403020100.
constexpr std::uint64_t ReferenceK0 = 0x0706050403020100ULL;
constexpr std::uint64_t ReferenceK1 = 0x0f0e0d0c0b0a0908ULL;

// Gives the reference test message 00 01 02 ... length-1; the lengths used here stay below 256.
std::vector<std::byte> counting(std::size_t length)
{
    std::vector<std::byte> message(length);
    for (std::size_t i = 0; i < length; ++i) {
        message[i] = static_cast<std::byte>(i);
    }
    return message;
}

// Views the text's bytes without a terminating zero, so "abc" hashes as exactly three bytes.
std::span<const std::byte> bytesOf(std::string_view text) { return std::as_bytes(std::span{text.data(), text.size()}); }

// Output bytes are read as two little-endian words, the first eight into h1. For example, out[0] =
// 0xa3 and out[1] = 0x81 make the low bytes of h1 0x81a3.
Hash128 fromBytes(const std::array<std::uint8_t, 16>& out)
{
    Hash128 hash{0, 0};
    for (std::size_t i = 0; i < 8; ++i) {
        hash.h1 |= std::uint64_t{out[i]} << (8U * i);
        hash.h2 |= std::uint64_t{out[8 + i]} << (8U * i);
    }
    return hash;
}

TEST(SipHash, Reference24x64VectorsCoverEveryTailLength)
{
    constexpr std::array<std::uint64_t, 17> expected{
        0x726fdb47dd0e0e31ULL, 0x74f839c593dc67fdULL, 0x0d6c8009d9a94f5aULL, 0x85676696d7fb7e2dULL,
        0xcf2794e0277187b7ULL, 0x18765564cd99a68dULL, 0xcbc9466e58fee3ceULL, 0xab0200f58b01d137ULL,
        0x93f5f5799a932462ULL, 0x9e0082df0ba9e4b0ULL, 0x7a5dbbc594ddb9f3ULL, 0xf4b32f46226bada7ULL,
        0x751e8fbc860ee5fbULL, 0x14ea5627c0843d90ULL, 0xf723ca908e7af2eeULL, 0xa129ca6149be45e5ULL,
        0x3f2acc7f57c29bdbULL};
    // Lengths 0 to 16 cover every tail length from 0 to 7, once with no full 8-byte block and once
    // after one, plus exactly one and two full blocks.
    for (std::size_t length = 0; length < expected.size(); ++length) {
        EXPECT_EQ(sipHash24x64(counting(length), ReferenceK0, ReferenceK1), expected[length]) << "length " << length;
    }
}

TEST(SipHash, Reference24x128Vectors)
{
    constexpr std::array<std::array<std::uint8_t, 16>, 7> expected{{
        {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93},
        {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45},
        {0x81, 0x77, 0x22, 0x8d, 0xa4, 0xa4, 0x5d, 0xc7, 0xfc, 0xa3, 0x8b, 0xde, 0xf6, 0x0a, 0xff, 0xe4},
        {0x9c, 0x70, 0xb6, 0x0c, 0x52, 0x67, 0xa9, 0x4e, 0x5f, 0x33, 0xb6, 0xb0, 0x29, 0x85, 0xed, 0x51},
        {0xf8, 0x81, 0x64, 0xc1, 0x2d, 0x9c, 0x8f, 0xaf, 0x7d, 0x0f, 0x6e, 0x7c, 0x7b, 0xcd, 0x55, 0x79},
        {0x13, 0x68, 0x87, 0x59, 0x80, 0x77, 0x6f, 0x88, 0x54, 0x52, 0x7a, 0x07, 0x69, 0x0e, 0x96, 0x27},
        {0x14, 0xee, 0xca, 0x33, 0x8b, 0x20, 0x86, 0x13, 0x48, 0x5e, 0xa0, 0x30, 0x8f, 0xd7, 0xa1, 0x5e},
    }};
    // Only lengths 0 to 6 are checked here, so every case has a tail and no full block.
    for (std::size_t length = 0; length < expected.size(); ++length) {
        EXPECT_EQ(sipHash24x128(counting(length), ReferenceK0, ReferenceK1), fromBytes(expected[length]))
            << "length " << length;
    }
}

TEST(SipHash, Published13x64VectorsWithZeroKeys)
{
    struct Case {
        std::string_view message;
        std::uint64_t expected;
    };
    constexpr std::array<Case, 4> words{{
        {"", 0xd1fba762150c532cULL},
        {"a", 0x407448d2b89b1813ULL},
        {"abc", 0xc03bc3a0042630f2ULL},
        {"message digest", 0xb2f79a9462cf6700ULL},
    }};
    for (const Case& c : words) {
        // Both keys are zero here, unlike the reference key used by the 2-4 tests.
        EXPECT_EQ(sipHash13x64(bytesOf(c.message), 0, 0), c.expected) << '"' << c.message << '"';
    }
    // Prefixes of "0123456789abcdef": every tail length and the block boundary.
    constexpr std::string_view digits = "0123456789abcdef";
    constexpr std::array<std::uint64_t, 17> prefixes{
        0xd1fba762150c532cULL, 0x49bc192c478bfc2eULL, 0x748af13ac9ed7becULL, 0x27007a47f534b10cULL,
        0xe2614298a482dc84ULL, 0xe2c4ef0f59d25695ULL, 0xb95fd06b7c3d68abULL, 0x810aaf7acf670379ULL,
        0xda3dcedf84ea6cc6ULL, 0xb79d8581f8552753ULL, 0x52b62a4184e1c734ULL, 0x7188f6617526617bULL,
        0x58ad1e5ac2bf1033ULL, 0x6c5a77666b0b9ac0ULL, 0x5aa577192a3435c6ULL, 0x26f4d862282d8fcbULL,
        0x1d42b30f7e060c24ULL};
    for (std::size_t length = 0; length < prefixes.size(); ++length) {
        // substr(0, 0) is the empty message, so prefixes[0] must equal the "" value above: both
        // are 0xd1fba762150c532c.
        EXPECT_EQ(sipHash13x64(bytesOf(digits.substr(0, length)), 0, 0), prefixes[length]) << "length " << length;
    }
}

TEST(SipHash, Published13x128Vector)
{
    // These bytes are given in decimal, in output order, and fromBytes turns them into h1 and h2.
    constexpr std::array<std::uint8_t, 16> empty{231, 126, 188, 178, 39,  136, 165, 190,
                                                 253, 98,  219, 106, 221, 48,  48,  1};
    // Only the empty message is checked, so the 1-3/128 output has no tail or block bytes of its
    // own to compress.
    EXPECT_EQ(sipHash13x128(counting(0), ReferenceK0, ReferenceK1), fromBytes(empty));
}

} // namespace
} // namespace kistenbote::core
