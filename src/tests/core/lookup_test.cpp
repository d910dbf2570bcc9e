// Perfect-hash lookup in generated tables, the generator's hash placement,
// deduplication, script hashes and damaged streams.
#include "core/asset_table.hpp"
#include "core/brotli.hpp"
#include "fixture_tables.hpp"
#include "table_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace kistenbote::core {
namespace {

using testing::text;

// Lookup is an exact byte match on the stored key. Case, a missing leading slash, a trailing
// space, a doubled slash, a shortened ending and a dropped ending all miss. "/hilfe", "/" and ""
// miss too, because only the serving code maps folders and the root to their documents.
TEST(LookupAsset, FindsOnlyTheExactKey)
{
    const EmbeddedAssetTable& table = fixtures::siteTable();
    // Asserted first so the dereference on the next line never runs on an empty result.
    ASSERT_TRUE(loadAsset(table, "/dashboard.html"));
    EXPECT_EQ(text(*loadAsset(table, "/dashboard.html")),
              R"(<!DOCTYPE html><html lang="de"><body>dashboard document</body></html>)");

    for (const char* missing : {"/Dashboard.html", "/DASHBOARD.HTML", "dashboard.html", "/dashboard.htm",
                                "/dashboard.html ", "//dashboard.html", "/dashboard", "/hilfe", "/hilfe/", "", "/"}) {
        // Both calls must miss: lookupAsset returns the stored compressed bytes, and loadAsset
        // returns the decoded ones.
        EXPECT_FALSE(lookupAsset(table, missing)) << '"' << missing << '"';
        EXPECT_FALSE(loadAsset(table, missing)) << '"' << missing << '"';
    }
}

// Every text lands on some slot; a key of the same length that is not stored
// must still be told apart from the key stored at its slot.
TEST(LookupAsset, KeyThatHashesToAnOccupiedSlotIsNotFound)
{
    const EmbeddedAssetTable& table = fixtures::siteTable();
    std::size_t sameLengthCollisions = 0;
    for (const AssetEntry& entry : table.entries) {
        for (char replacement = 'a'; replacement <= 'z'; ++replacement) {
            std::string probe{entry.key};
            // Only the last character changes, so the length stays the same. If it already equals
            // the replacement, 'Z' is used, so the probe always differs from the key:
            // "/dashboard.html" with 'l' becomes "/dashboard.htmZ".
            probe.back() = probe.back() == replacement ? 'Z' : replacement;
            // perfectHashSlot must give any text some slot below the entry count, stored key or
            // not; the two asserts check both.
            const auto slot = perfectHashSlot(table.displacements, table.entries.size(), table.hashKey, probe);
            ASSERT_TRUE(slot);
            ASSERT_LT(*slot, table.entries.size());
            // Only a probe as long as the key in its slot gets past a length check to the byte
            // comparison, so these are the cases the test counts.
            if (table.entries[*slot].key.size() == probe.size()) {
                ++sameLengthCollisions;
            }
            EXPECT_FALSE(lookupAsset(table, probe)) << probe;
        }
    }
    // Without at least one such probe, the loop above would never have tested the byte comparison.
    EXPECT_GT(sameLengthCollisions, 0U) << "no probe reached the byte comparison";
}

TEST(LookupAsset, IdenticalFilesShareOneStoredCopy)
{
    const EmbeddedAssetTable& table = fixtures::siteTable();
    const std::vector<std::pair<const char*, const char*>> twins{
        {"/downloads/Kistenbote-Setup.exe", "/downloads/Kistenwart-Setup.exe"},
        {"/_next/static/chunks/main-def456.js", "/_next/static/chunks/main-copy.js"},
        {"/v1.2/notes", "/liesmich.TXT"},
    };
    // Deduplication by content: both keys must point at the same stored span, not at two equal
    // copies.
    for (const auto& [first, second] : twins) {
        const auto a = lookupAsset(table, first);
        const auto b = lookupAsset(table, second);
        ASSERT_TRUE(a && b) << first;
        EXPECT_EQ(a->data(), b->data()) << first << " stored twice";
        EXPECT_EQ(a->size(), b->size());
        EXPECT_EQ(loadAsset(table, first), loadAsset(table, second));
    }
    // Different content must keep separate storage, so equal pointers above are not just every key
    // sharing one block.
    EXPECT_NE(lookupAsset(table, "/index.html")->data(), lookupAsset(table, "/404.html")->data());
}

TEST(LookupAsset, EmptyTableFindsNothing)
{
    // A default table has no entries and no displacements, and lookup must still answer "not
    // found" for any key, the empty one included.
    const EmbeddedAssetTable empty{};
    EXPECT_FALSE(lookupAsset(empty, "/index.html"));
    EXPECT_FALSE(lookupAsset(empty, ""));
    // Building from no files succeeds and gives zero buckets, since (0 + 3) / 4 is 0.
    const tools::OwnedTable built{tools::buildTableImage({}).value()};
    EXPECT_TRUE(built.table().displacements.empty());
    EXPECT_FALSE(lookupAsset(built.table(), "/index.html"));
}

// The builder must give every key a slot of its own that the lookup finds
// again, for sizes around the bucket boundaries and for larger sets.
TEST(PerfectHash, EveryKeyGetsItsOwnSlot)
{
    // The bucket count is (count + 3) / 4, so these sizes sit on either side of multiples of four:
    // 4 keys give 1 bucket, 5 give 2, 8 give 2 and 9 give 3.
    for (const std::size_t count : {1U, 2U, 3U, 4U, 5U, 8U, 9U, 31U, 100U, 1000U}) {
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < count; ++i) {
            // Multiplying by 7919 keeps every key distinct, so buildPerfectHash never sees a
            // duplicate.
            keys.push_back("/_next/static/chunks/" + std::to_string(i * 7919) + ".js");
        }
        const auto hash = tools::buildPerfectHash(keys);
        ASSERT_TRUE(hash.ok()) << count;
        const auto& placed = hash.value();
        EXPECT_EQ(placed.displacements.size(), (count + 3) / 4);
        std::set<std::size_t> slots;
        for (std::size_t i = 0; i < count; ++i) {
            const auto slot = perfectHashSlot(placed.displacements, count, placed.hashKey, keys[i]);
            ASSERT_TRUE(slot);
            // The slot the builder recorded for key i must be the one the lookup computes again
            // from displacements and hashKey.
            EXPECT_EQ(*slot, placed.slots[i]);
            slots.insert(*slot);
        }
        // With count distinct slots all below count, the slots are exactly 0 to count - 1: no gap
        // and no sharing.
        EXPECT_EQ(slots.size(), count) << "two keys share a slot";
        EXPECT_LT(*slots.rbegin(), count);
        // Reproducible: the same keys give the same table.
        EXPECT_EQ(tools::buildPerfectHash(keys).value().hashKey, placed.hashKey);
    }
}

TEST(PerfectHash, DuplicateKeysAreRefused)
{
    // "/a" comes first and third; the build must fail and name the key in its message instead of
    // keeping either copy.
    const std::vector<tools::SourceFile> files{{"/a", {1}}, {"/b", {2}}, {"/a", {3}}};
    const auto image = tools::buildTableImage(files);
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(image.error().message, "duplicate key /a");
}

TEST(ScriptHashList, OneTextPerScriptInKeyOrder)
{
    const EmbeddedAssetTable& table = fixtures::siteTable();
    const std::string shared = "'sha256-a+IsQezXi86ZzAKHGE/3ChKdBVwUlzI1KKoHQPp3FJk='";
    // The hashes follow key order. "/_next/static/chunks/app/..." sorts before ".../main-...", and
    // "main-copy" sorts before "main-def456".
    ASSERT_EQ(table.scriptHashes.size(), 3U); // (app)/dashboard/page-abc123.js, main-copy.js, main-def456.js
    // Entries 1 and 2 are the two identical script files, so they share one hash; entry 0 is a
    // different script.
    EXPECT_EQ(table.scriptHashes[1], shared);
    EXPECT_EQ(table.scriptHashes[2], shared);
    EXPECT_NE(table.scriptHashes[0], shared);
    for (const std::string_view hash : table.scriptHashes) {
        // The length 53 is the 8 characters of "'sha256-", plus 44 base64 characters for a 32-byte
        // digest ending in one '=', plus the closing quote.
        EXPECT_EQ(hash.size(), 53U);
        EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='"));
    }
    EXPECT_TRUE(table.documentHashes.entries.empty());
    EXPECT_TRUE(table.documentHashes.displacements.empty());
    // Pins the exact text for an empty script, including its quoting and padding.
    EXPECT_EQ(tools::scriptHash({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

// A stream that is not one whole valid brotli stream counts as not found.
TEST(LoadAsset, DamagedStreamsCountAsNotFound)
{
    // imageOf gives an editable image of the same fixture folder, so stored bytes can be swapped;
    // siteTable is the fixed generated table.
    const tools::TableImage original = testing::imageOf(testing::fixtureFolder("site"));
    const std::vector<std::uint8_t> good = testing::storedBytes(original, "/dashboard.html");
    const std::vector<std::uint8_t> document = *loadAsset(fixtures::siteTable(), "/dashboard.html");
    // More than four bytes leaves room to truncate and to flip a middle byte without emptying the
    // stream.
    ASSERT_GT(good.size(), 4U);

    struct Damage {
        const char* name;
        std::vector<std::uint8_t> stored;
    };
    std::vector<std::uint8_t> truncated{good.begin(), good.end() - 1};
    std::vector<std::uint8_t> trailing = good;
    // A complete stream followed by one extra byte must still fail: the stored bytes must be
    // exactly one stream.
    trailing.push_back(0x00);
    std::vector<std::uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0xffU;
    const std::vector<Damage> damages{
        {"empty", {}},
        {"truncated", truncated},
        {"trailing byte", trailing},
        {"flipped byte", flipped},
        {"not brotli", {'<', 'h', 't', 'm', 'l', '>'}},
    };
    for (const Damage& damage : damages) {
        // Each damage starts from a fresh copy, so one damage never carries over into the next.
        tools::TableImage image = original;
        testing::replaceStoredBytes(image, "/dashboard.html", damage.stored);
        const tools::OwnedTable owned{std::move(image)};
        // The key still resolves; the damage only shows when decoding.
        EXPECT_TRUE(lookupAsset(owned.table(), "/dashboard.html")) << damage.name;
        const auto loaded = loadAsset(owned.table(), "/dashboard.html");
        // Brotli has no checksum: a flipped byte may still decode, but not to the document.
        if (loaded) {
            EXPECT_STREQ(damage.name, "flipped byte");
            EXPECT_NE(*loaded, document);
        }
        // Replacing one entry's bytes must not disturb where another entry's bytes are found.
        EXPECT_TRUE(loadAsset(owned.table(), "/index.html")) << damage.name << " damaged another entry";
    }
}

// The table states each file's decoded size; a stream that decodes to any
// other length is as damaged as a corrupt one.
TEST(BrotliDecompress, DecodesExactlyTheStatedSize)
{
    // One MiB of a single byte compresses to under 100 bytes, so a wrong stated size cannot be
    // caught by the input length.
    const std::vector<std::uint8_t> plain(1U << 20U, 'k');
    const auto compressed = tools::brotliCompress(plain);
    ASSERT_TRUE(compressed.ok());
    ASSERT_LT(compressed.value().size(), 100U);
    EXPECT_EQ(brotliDecompress(compressed.value(), plain.size()), plain);
    // Sizes of zero, one short, one over and double all fail; decoding succeeds only when the
    // output is exactly the stated size.
    for (const std::size_t wrong : {std::size_t{0}, plain.size() - 1, plain.size() + 1, plain.size() * 2}) {
        EXPECT_FALSE(brotliDecompress(compressed.value(), wrong)) << wrong;
    }

    const auto empty = tools::brotliCompress({});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(brotliDecompress(empty.value(), 0), std::vector<std::uint8_t>{});
    // The empty stream decodes to nothing, so it succeeds only with a stated size of 0.
    EXPECT_FALSE(brotliDecompress(empty.value(), 1));
}

TEST(LoadAsset, StoredDecodedSizeMustMatchTheStream)
{
    const tools::TableImage original = testing::imageOf(testing::fixtureFolder("site"));
    const auto entry = std::find_if(original.entries.begin(), original.entries.end(),
                                    [](const tools::TableEntry& e) { return e.key == "/dashboard.html"; });
    ASSERT_NE(entry, original.entries.end());
    // The image's decodedSize is checked against the generated table, so the copies edited below
    // start from a correct size.
    ASSERT_EQ(entry->decodedSize, text(*loadAsset(fixtures::siteTable(), "/dashboard.html")).size());
    // The three wrong sizes are zero and one on either side of the true size. Only the stated size
    // changes; the stream stays intact.
    for (const std::size_t wrong : {std::size_t{0}, entry->decodedSize - 1, entry->decodedSize + 1}) {
        tools::TableImage image = original;
        std::find_if(image.entries.begin(), image.entries.end(), [](const tools::TableEntry& e) {
            return e.key == "/dashboard.html";
        })->decodedSize = wrong;
        const tools::OwnedTable owned{std::move(image)};
        EXPECT_FALSE(loadAsset(owned.table(), "/dashboard.html")) << wrong;
        // Changing one entry's size leaves every other entry loadable.
        EXPECT_TRUE(loadAsset(owned.table(), "/index.html")) << wrong;
    }
}

} // namespace
} // namespace kistenbote::core
