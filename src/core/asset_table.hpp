// The embedded file table: a read-only perfect-hash map from URL path keys to
// brotli-compressed file bytes, made at build time by kistenbote-table-gen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kistenbote::core {

// One pair per bucket of the perfect hash.
struct Displacement {
    std::uint32_t d1;
    std::uint32_t d2;
};

struct AssetEntry {
    std::string_view key;                     // "/dashboard.html": one leading "/", case kept
    std::span<const std::uint8_t> compressed; // one brotli stream; identical files share bytes
    std::size_t decodedSize = 0;              // the file's length, so a request decodes into one buffer
};

// "'sha256-<standard Base64>'" per script file, in the order the generator found them.
using ScriptHashList = std::span<const std::string_view>;

struct DocumentHashEntry {
    std::string_view key;
    std::span<const std::string_view> hashes;
};

// A map from a document key to hash texts under the same perfect hash; always empty.
struct DocumentHashTable {
    std::span<const Displacement> displacements;
    std::span<const DocumentHashEntry> entries;
};

struct EmbeddedAssetTable {
    std::uint64_t hashKey = 0;
    std::span<const Displacement> displacements;
    std::span<const AssetEntry> entries; // in slot order
    ScriptHashList scriptHashes;
    DocumentHashTable documentHashes;
};

// The three numbers the perfect hash takes from a key's SipHash-1-3 (k0 = 0, k1 = hashKey).
struct KeyHash {
    std::uint32_t g;  // bits 32..63 of h1: picks the bucket
    std::uint32_t f1; // bits 0..31 of h1
    std::uint32_t f2; // bits 0..31 of h2
};

KeyHash keyHash(std::uint64_t hashKey, std::string_view key) noexcept;

// (d2 + f1 × d1 + f2) modulo 2^32, then modulo the slot count (which must not be 0).
std::size_t displacedSlot(const KeyHash& hash, Displacement pair, std::size_t slotCount) noexcept;

// The slot the perfect hash gives `key` in a table of `slotCount` slots; none when
// there are no buckets or no slots. Every key maps to some slot.
std::optional<std::size_t> perfectHashSlot(std::span<const Displacement> displacements, std::size_t slotCount,
                                           std::uint64_t hashKey, std::string_view key) noexcept;

// The stored (compressed) bytes of the entry whose key equals `key` exactly, or none.
std::optional<std::span<const std::uint8_t>> lookupAsset(const EmbeddedAssetTable& table,
                                                         std::string_view key) noexcept;

// The entry whose key equals `key` exactly, or none.
const AssetEntry* findAsset(const EmbeddedAssetTable& table, std::string_view key) noexcept;

// findAsset followed by decompression into a new buffer of the entry's decoded
// size; none when the key is missing or its bytes are not one valid brotli
// stream of exactly that size. Throws only std::bad_alloc.
std::optional<std::vector<std::uint8_t>> loadAsset(const EmbeddedAssetTable& table, std::string_view key);

} // namespace kistenbote::core
