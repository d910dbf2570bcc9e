// Perfect-hash lookup in the embedded file table.
#include "core/asset_table.hpp"

#include "core/brotli.hpp"
#include "core/siphash.hpp"

namespace kistenbote::core {

std::optional<std::size_t> perfectHashSlot(std::span<const Displacement> displacements, std::size_t slotCount,
                                           std::uint64_t hashKey, std::string_view key) noexcept {
    if (displacements.empty() || slotCount == 0) {
        return std::nullopt;
    }
    const Hash128 hash = sipHash13x128(key, 0, hashKey);
    const auto g = static_cast<std::uint32_t>(hash.h1 >> 32U);
    const auto f1 = static_cast<std::uint32_t>(hash.h1);
    const auto f2 = static_cast<std::uint32_t>(hash.h2);
    const Displacement& pair = displacements[g % displacements.size()];
    // (d2 + f1 * d1 + f2) modulo 2^32
    const auto mixed = static_cast<std::uint32_t>(std::uint64_t{pair.d2} + std::uint64_t{f1} * pair.d1 + f2);
    return static_cast<std::size_t>(mixed % slotCount);
}

std::optional<std::span<const std::uint8_t>> lookupAsset(const EmbeddedAssetTable& table,
                                                         std::string_view key) noexcept {
    const auto slot = perfectHashSlot(table.displacements, table.entries.size(), table.hashKey, key);
    if (!slot) {
        return std::nullopt;
    }
    const AssetEntry& entry = table.entries[*slot];
    if (entry.key != key) { // every text hashes to some slot: a different key there is a miss
        return std::nullopt;
    }
    return entry.compressed;
}

std::optional<std::vector<std::uint8_t>> loadAsset(const EmbeddedAssetTable& table, std::string_view key) {
    const auto compressed = lookupAsset(table, key);
    if (!compressed) {
        return std::nullopt;
    }
    return brotliDecompress(*compressed);
}

} // namespace kistenbote::core
