// Building the embedded file table from a folder: reading, compressing,
// deduplicating, hashing the scripts and placing every key with a perfect hash.
#pragma once

#include "core/asset_table.hpp"
#include "tools/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kistenbote::tools {

struct SourceFile {
    std::string key; // "/" + path relative to the folder, "/" between folders
    std::vector<std::uint8_t> bytes;
};

// Every regular file below `root`, sorted by key (byte order), so the output is reproducible.
Result<std::vector<SourceFile>> readFolder(const std::filesystem::path& root);

struct PerfectHash {
    std::uint64_t hashKey = 0;
    std::vector<core::Displacement> displacements; // empty for no keys
    std::vector<std::size_t> slots;                // slot of keys[i]; a permutation of 0..n-1
};

// Deterministic: the same keys always give the same hash. Keys must be distinct.
Result<PerfectHash> buildPerfectHash(std::span<const std::string> keys);

// One brotli stream, quality 11, window 22 bits.
Result<std::vector<std::uint8_t>> brotliCompress(std::span<const std::uint8_t> bytes);

// "'sha256-" + standard Base64 (padded) of the SHA-256 digest + "'".
std::string scriptHash(std::span<const std::uint8_t> bytes);

struct TableEntry {
    std::string key;
    std::size_t offset = 0; // into TableImage::blob
    std::size_t size = 0;   // of the compressed stream
    std::size_t decodedSize = 0;
};

// The whole table as plain data, ready to be written out.
struct TableImage {
    std::uint64_t hashKey = 0;
    std::vector<core::Displacement> displacements;
    std::vector<TableEntry> entries;       // in slot order
    std::vector<std::string> scriptHashes; // keys ending in ".js", in key order
    std::vector<std::uint8_t> blob;        // compressed streams, each distinct content once
};

// `workers` threads compress in parallel (0: one per core, at most 8).
Result<TableImage> buildTableImage(std::span<const SourceFile> files, unsigned workers = 0);

// A table image together with the descriptor over it, for tests and tools that
// build tables at run time. Neither copyable nor movable: the descriptor points
// into the image (short keys live inside their strings).
class OwnedTable {
public:
    explicit OwnedTable(TableImage image);
    OwnedTable(const OwnedTable&) = delete;
    OwnedTable& operator=(const OwnedTable&) = delete;
    OwnedTable(OwnedTable&&) = delete;
    OwnedTable& operator=(OwnedTable&&) = delete;
    ~OwnedTable() = default;

    [[nodiscard]] const core::EmbeddedAssetTable& table() const noexcept { return table_; }
    [[nodiscard]] const TableImage& image() const noexcept { return image_; }

private:
    TableImage image_;
    std::vector<core::AssetEntry> entries_;
    std::vector<std::string_view> scriptHashes_;
    core::EmbeddedAssetTable table_;
};

} // namespace kistenbote::tools
