// Folder → TableImage. The perfect hash is the hash-and-displace scheme the
// lookup in core/asset_table.cpp undoes; both share keyHash and displacedSlot.
#include "tools/table_builder.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

namespace kistenbote::tools {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. Reaching end of file sets eof and fail, which is normal, so only
// bad() counts as a read error.
Result<std::vector<std::uint8_t>> readFile(const fs::path& path)
{
    std::ifstream in{path, std::ios::binary};
    if (!in) {
        return Error{"cannot open " + path.string()};
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    if (in.bad()) {
        return Error{"cannot read " + path.string()};
    }
    return bytes;
}

// splitmix64: a fixed sequence of candidate hash keys, so builds are reproducible.
std::uint64_t candidateKey(std::uint64_t attempt) noexcept
{
    // Each attempt number gives its own key, and the same attempt always gives the same key.
    std::uint64_t z = 0x4b697374656e626fULL + attempt * 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
}

// n keys get ceil(n / 4) buckets; for example, 10 keys give 3 buckets. At most MaxAttempts hash
// keys are tried before buildPerfectHash gives up.
constexpr std::size_t KeysPerBucket = 4;
constexpr std::uint64_t MaxAttempts = 64;

// One try with a given hash key; none when some bucket finds no free displacement.
std::optional<PerfectHash> tryHashKey(std::span<const std::string> keys, std::uint64_t hashKey)
{
    // There are exactly n slots for n keys. Keys are hashed and grouped by g modulo bucketCount,
    // and the largest buckets are placed first. For each bucket, the (d1, d2) pairs are searched
    // in order until every member lands in its own free slot.
    const std::size_t n = keys.size();
    const std::size_t bucketCount = (n + KeysPerBucket - 1) / KeysPerBucket;
    std::vector<core::KeyHash> hashes;
    hashes.reserve(n);
    std::vector<std::vector<std::size_t>> buckets(bucketCount);
    for (std::size_t i = 0; i < n; ++i) {
        hashes.push_back(core::keyHash(hashKey, keys[i]));
        buckets[hashes.back().g % bucketCount].push_back(i);
    }
    std::vector<std::size_t> order(bucketCount);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // stable_sort keeps buckets of equal size in index order, so the same keys always give the
    // same result.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    PerfectHash result{hashKey, std::vector<core::Displacement>(bucketCount, core::Displacement{0, 0}),
                       std::vector<std::size_t>(n, 0)};
    std::vector<bool> taken(n, false);
    // Stamping slots with a generation number, bumped for each tried pair, detects two members of
    // one bucket hitting the same slot without clearing an array for every trial.
    std::vector<std::uint64_t> claimedBy(n, 0); // generation that last tried a slot
    std::uint64_t generation = 0;
    std::vector<std::size_t> trial;

    for (const std::size_t bucket : order) {
        const std::vector<std::size_t>& members = buckets[bucket];
        if (members.empty()) {
            break; // sorted by size: the rest are empty too
        }
        bool placed = false;
        // d1 and d2 each run from 0 to n - 1, so up to n * n pairs are tried per bucket.
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                ++generation;
                trial.clear();
                const core::Displacement pair{d1, d2};
                bool fits = true;
                for (const std::size_t key : members) {
                    const std::size_t slot = core::displacedSlot(hashes[key], pair, n);
                    // taken marks slots committed by earlier buckets; claimedBy marks a clash
                    // within this trial.
                    if (taken[slot] || claimedBy[slot] == generation) {
                        fits = false;
                        break;
                    }
                    claimedBy[slot] = generation;
                    trial.push_back(slot);
                }
                // trial[i] belongs to members[i], because fits stays true only when the loop ran
                // through every member.
                if (fits) {
                    result.displacements[bucket] = pair;
                    for (std::size_t i = 0; i < members.size(); ++i) {
                        result.slots[members[i]] = trial[i];
                        taken[trial[i]] = true;
                    }
                    placed = true;
                }
            }
        }
        // One bucket with no free pair rejects this hash key; buildPerfectHash then tries the next
        // candidate.
        if (!placed) {
            return std::nullopt;
        }
    }
    return result;
}

constexpr std::uint32_t WindowBits = 22;

// Frees the encoder state through BrotliEncoderDestroyInstance when the Encoder goes out of scope,
// including on the early error returns.
struct EncoderDeleter {
    void operator()(BrotliEncoderState* state) const noexcept { BrotliEncoderDestroyInstance(state); }
};
using Encoder = std::unique_ptr<BrotliEncoderState, EncoderDeleter>;

// Orders spans by their bytes, not their addresses, so the map finds files with equal contents.
struct BytesLess {
    bool operator()(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const noexcept
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};

std::string base64(std::span<const std::uint8_t> bytes)
{
    // The size is 4 * ceil(n / 3); for example, a 32-byte digest gives 44 characters, padding
    // included. The final resize keeps the count EVP_EncodeBlock returns.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

} // namespace

// Keys are "/" plus the generic relative path. Entries that are not regular files are skipped. A
// walk error ends the loop and is reported afterwards, while a read error returns at once.
Result<std::vector<SourceFile>> readFolder(const fs::path& root)
{
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        return Error{"not a folder: " + root.string()};
    }
    std::vector<SourceFile> files;
    fs::recursive_directory_iterator it{root, fs::directory_options::none, error};
    // increment(error) reports failures through error instead of throwing; the loop condition then
    // stops the walk.
    for (; !error && it != fs::recursive_directory_iterator{}; it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        auto bytes = readFile(it->path());
        if (!bytes) {
            return bytes.error();
        }
        std::string key{"/"};
        key += it->path().lexically_relative(root).generic_string();
        files.push_back(SourceFile{std::move(key), std::move(bytes).value()});
    }
    if (error) {
        return Error{"cannot walk " + root.string() + ": " + error.message()};
    }
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
    return files;
}

// For no keys, returns an empty PerfectHash with hashKey 0 and tries no candidate.
Result<PerfectHash> buildPerfectHash(std::span<const std::string> keys)
{
    if (keys.empty()) {
        return PerfectHash{};
    }
    for (std::uint64_t attempt = 0; attempt < MaxAttempts; ++attempt) {
        if (auto hash = tryHashKey(keys, candidateKey(attempt))) {
            return std::move(*hash);
        }
    }
    return Error{"no perfect hash found for " + std::to_string(keys.size()) + " keys"};
}

Result<std::vector<std::uint8_t>> brotliCompress(std::span<const std::uint8_t> bytes)
{
    // The streaming encoder always writes the 22-bit window into the stream
    // header; the one-shot call writes a 16-bit one for an empty file.
    const Encoder encoder{BrotliEncoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!encoder ||
        BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, BROTLI_MAX_QUALITY) == BROTLI_FALSE ||
        BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, WindowBits) == BROTLI_FALSE) {
        return Error{"cannot set up the brotli encoder"};
    }
    // Starts at the encoder's worst-case size plus slack. Should the space run out, the loop below
    // doubles the buffer and keeps the write position.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64U);
    const std::uint8_t* nextIn = bytes.data();
    std::size_t availableIn = bytes.size();
    std::uint8_t* nextOut = out.data();
    std::size_t availableOut = out.size();
    // Each call passes BROTLI_OPERATION_FINISH, so input is consumed and output drained until the
    // encoder reports the stream complete.
    while (BrotliEncoderIsFinished(encoder.get()) == BROTLI_FALSE) {
        if (availableOut == 0) {
            const std::size_t used = out.size();
            out.resize(out.size() * 2U);
            nextOut = out.data() + used;
            availableOut = out.size() - used;
        }
        if (BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &availableIn, &nextIn, &availableOut,
                                        &nextOut, nullptr) == BROTLI_FALSE) {
            return Error{"brotli compression failed"};
        }
    }
    // Trims the unused tail, leaving only the bytes written.
    out.resize(out.size() - availableOut);
    return out;
}

// The digest is 32 bytes, so the text is 53 characters: 8 for the prefix, 44 of Base64 and the
// closing quote.
std::string scriptHash(std::span<const std::uint8_t> bytes)
{
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(bytes.data(), bytes.size(), digest.data());
    std::string text{"'sha256-"};
    text += base64(digest);
    text += '\'';
    return text;
}

// Rejects duplicate keys, builds the perfect hash, deduplicates contents, compresses them in
// parallel, then lays out the blob and the entries by slot.
Result<TableImage> buildTableImage(std::span<const SourceFile> files, unsigned workers)
{
    std::vector<std::string> keys;
    keys.reserve(files.size());
    for (const SourceFile& file : files) {
        keys.push_back(file.key);
    }
    {
        std::vector<std::string_view> sorted{keys.begin(), keys.end()};
        std::sort(sorted.begin(), sorted.end());
        // After sorting, equal keys sit side by side; the first such pair in sorted order is
        // reported.
        if (const auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end()) {
            return Error{"duplicate key " + std::string{*twice}};
        }
    }
    auto hash = buildPerfectHash(keys);
    if (!hash) {
        return hash.error();
    }

    // Identical contents are compressed and stored once.
    std::map<std::span<const std::uint8_t>, std::size_t, BytesLess> distinct;
    // For files A, B, C where A equals C, contents holds [A, B] and contentOf is [0, 1, 0]. The
    // spans point into files, which outlives this function's use of them.
    std::vector<std::size_t> contentOf(files.size());
    std::vector<std::span<const std::uint8_t>> contents;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto [it, inserted] =
            distinct.try_emplace(std::span<const std::uint8_t>{files[i].bytes}, contents.size());
        if (inserted) {
            contents.push_back(files[i].bytes);
        }
        contentOf[i] = it->second;
    }

    // Wrapped in optional because Result has no default constructor; each slot is filled by
    // exactly one worker.
    std::vector<std::optional<Result<std::vector<std::uint8_t>>>> compressed(contents.size());
    {
        // hardware_concurrency may return 0, which the clamp raises to 1; the count is capped at
        // 8.
        const unsigned threads = std::clamp(workers != 0 ? workers : std::thread::hardware_concurrency(), 1U, 8U);
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                // The atomic next++ hands each index to exactly one thread, and each thread writes
                // only its own element, so no lock is needed.
                for (std::size_t i = next++; i < contents.size(); i = next++) {
                    compressed[i] = brotliCompress(contents[i]);
                }
            });
        }
    } // joins

    TableImage image;
    image.hashKey = hash.value().hashKey;
    image.displacements = std::move(hash.value().displacements);
    std::vector<std::size_t> offsets(contents.size());
    for (std::size_t c = 0; c < contents.size(); ++c) {
        // Streams are appended in content order. Compression errors are checked in that order too,
        // so the first failing content is reported.
        auto& stream = *compressed[c];
        if (!stream) {
            return stream.error();
        }
        offsets[c] = image.blob.size();
        image.blob.insert(image.blob.end(), stream.value().begin(), stream.value().end());
    }
    image.entries.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t c = contentOf[i];
        // Entries are stored by slot, so a lookup finds an entry at the slot the perfect hash
        // gives. Files with shared content share one offset and size.
        image.entries[hash.value().slots[i]] =
            TableEntry{files[i].key, offsets[c], compressed[c]->value().size(), files[i].bytes.size()};
        // Script hashes follow file order, which is key order when the files come from readFolder.
        if (files[i].key.ends_with(".js")) {
            image.scriptHashes.push_back(scriptHash(files[i].bytes));
        }
    }
    return image;
}

// The AssetEntry spans point into image_.blob and image_'s keys, so they are built only after
// image_ has been moved in.
OwnedTable::OwnedTable(TableImage image) : image_{std::move(image)}
{
    entries_.reserve(image_.entries.size());
    for (const TableEntry& entry : image_.entries) {
        entries_.push_back(
            core::AssetEntry{entry.key, std::span{image_.blob}.subspan(entry.offset, entry.size), entry.decodedSize});
    }
    scriptHashes_.assign(image_.scriptHashes.begin(), image_.scriptHashes.end());
    // Built last, from entries_ and scriptHashes_, which are not resized afterwards, so the views
    // into them stay valid.
    table_ = core::EmbeddedAssetTable{image_.hashKey, image_.displacements, entries_, scriptHashes_, {}};
}

} // namespace kistenbote::tools
