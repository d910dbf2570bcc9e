// Perfect-hash lookup in the embedded file table.
#include "core/asset_table.hpp"

#include "core/brotli.hpp"
#include "core/siphash.hpp"

namespace kistenbote::core {

// The 128-bit SipHash-1-3 result is split into three 32-bit words: the upper half of h1 picks the
// bucket, and the lower halves of h1 and h2 go into the displacement formula. Bits 32..63 of h2
// are not used.
KeyHash keyHash(std::uint64_t hashKey, std::string_view key) noexcept
{
    const Hash128 hash = sipHash13x128(key, 0, hashKey);
    return KeyHash{static_cast<std::uint32_t>(hash.h1 >> 32U), static_cast<std::uint32_t>(hash.h1),
                   static_cast<std::uint32_t>(hash.h2)};
}

std::size_t displacedSlot(const KeyHash& hash, Displacement pair, std::size_t slotCount) noexcept
{
    // Any carry above bit 31 is dropped before the modulo. For example, d2 = 1, f1 = 3, d1 = 2 and
    // f2 = 4 give 11, and in an 8-slot table that is slot 11 % 8 = 3.
    const auto mixed = static_cast<std::uint32_t>(std::uint64_t{pair.d2} + std::uint64_t{hash.f1} * pair.d1 + hash.f2);
    return static_cast<std::size_t>(mixed) % slotCount;
}

std::optional<std::size_t> perfectHashSlot(std::span<const Displacement> displacements, std::size_t slotCount,
                                           std::uint64_t hashKey, std::string_view key) noexcept
{
    // Both moduli below divide by these sizes, so an empty table answers none instead of dividing
    // by zero.
    if (displacements.empty() || slotCount == 0) {
        return std::nullopt;
    }
    const KeyHash hash = keyHash(hashKey, key);
    return displacedSlot(hash, displacements[hash.g % displacements.size()], slotCount);
}

const AssetEntry* findAsset(const EmbeddedAssetTable& table, std::string_view key) noexcept
{
    // The slot count is entries.size(), so the returned slot always indexes a real entry.
    const auto slot = perfectHashSlot(table.displacements, table.entries.size(), table.hashKey, key);
    if (!slot) {
        return nullptr;
    }
    const AssetEntry& entry = table.entries[*slot];
    if (entry.key != key) { // every text hashes to some slot: a different key there is a miss
        return nullptr;
    }
    return &entry;
}

std::optional<std::span<const std::uint8_t>> lookupAsset(const EmbeddedAssetTable& table, std::string_view key) noexcept
{
    if (const AssetEntry* entry = findAsset(table, key)) {
        return entry->compressed;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> loadAsset(const EmbeddedAssetTable& table, std::string_view key)
{
    const AssetEntry* entry = findAsset(table, key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return brotliDecompress(entry->compressed, entry->decodedSize);
}

} // namespace kistenbote::core
