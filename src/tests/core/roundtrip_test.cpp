// The table made from the real web export gives back every file byte for byte,
// with the right script hashes and 22-bit brotli windows.
#include "core/asset_table.hpp"
#include "core/embedded_assets.hpp"
#include "core/origin.hpp"
#include "core/serve.hpp"
#include "table_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kistenbote::core {
namespace {

// The first bits of a brotli stream give the window: 1, then 5 in three bits, is 22.
int windowBits(std::span<const std::uint8_t> stream)
{
    if (stream.empty()) {
        return -1;
    }
    const unsigned first = stream[0];
    if ((first & 1U) == 0) {
        return 16;
    }
    const unsigned n = (first >> 1U) & 7U;
    return n != 0 ? static_cast<int>(17 + n) : -1; // 8..15 and large windows are not used
}

TEST(EmbeddedExport, EveryFileComesBackByteIdentical)
{
    const auto files = tools::readFolder(KISTENBOTE_EXPORT_DIR);
    ASSERT_TRUE(files.ok());
    ASSERT_FALSE(files.value().empty());
    const EmbeddedAssetTable& table = embeddedAssetTable();
    EXPECT_EQ(table.entries.size(), files.value().size()) << "the table holds keys that are not files, or misses some";

    std::vector<std::string> scriptHashes;
    for (const tools::SourceFile& file : files.value()) {
        const auto stored = lookupAsset(table, file.key);
        ASSERT_TRUE(stored) << file.key;
        EXPECT_EQ(windowBits(*stored), 22) << file.key;
        const auto loaded = loadAsset(table, file.key);
        ASSERT_TRUE(loaded) << file.key;
        EXPECT_TRUE(*loaded == file.bytes) << file.key << " differs from the file on disk";
        if (file.key.ends_with(".js")) {
            scriptHashes.push_back(tools::scriptHash(file.bytes));
        }
    }
    EXPECT_TRUE(
        std::equal(table.scriptHashes.begin(), table.scriptHashes.end(), scriptHashes.begin(), scriptHashes.end()));
}

// The public side's files must be in the export at all (the test above only
// compares what is there) and come back as the files on disk, with their types.
TEST(EmbeddedExport, PublicFilesAreServedByteForByte)
{
    const EmbeddedAssetTable& table = embeddedAssetTable();
    const std::string origin{AppOrigin};
    const std::vector<std::pair<std::string, std::string>> files{
        {"/manifest.webmanifest", "text/html"}, {"/icon.svg", "image/svg+xml"},   {"/icon-192.png", "image/png"},
        {"/icon-512.png", "image/png"},         {"/index.html", "text/html"},     {"/index.txt", "text/plain"},
        {"/impressum.html", "text/html"},       {"/impressum.txt", "text/plain"}, {"/datenschutz.html", "text/html"},
        {"/datenschutz.txt", "text/plain"},     {"/404.html", "text/html"},
    };
    for (const auto& [key, type] : files) {
        std::ifstream in{std::filesystem::path{KISTENBOTE_EXPORT_DIR} / key.substr(1), std::ios::binary};
        ASSERT_TRUE(in) << key << " is not in the export";
        const std::vector<std::uint8_t> onDisk{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
        EXPECT_EQ(loadAsset(table, key), onDisk) << key;
        const HttpResponse served = serveAppRequest(table, {"GET", origin + key + "?0123456789abcdef"});
        EXPECT_EQ(served.status, 200) << key;
        EXPECT_EQ(served.headers.at(1).value, type) << key;
        EXPECT_EQ(served.body, onDisk) << key;
    }
    // No installer can be built here: both paths stay out of the table.
    for (const char* installer : {"/downloads/Kistenbote-Setup.exe", "/downloads/Kistenwart-Setup.exe"}) {
        EXPECT_FALSE(lookupAsset(table, installer)) << installer;
        EXPECT_EQ(serveAppRequest(table, {"GET", origin + installer}).status, 404) << installer;
    }
}

// Each thread keeps its own decoder memory; threads decoding at once must not
// hand each other's blocks around.
TEST(EmbeddedExport, ThreadsDecodingAtOnceEachGetTheirOwnBytes)
{
    const auto files = tools::readFolder(KISTENBOTE_EXPORT_DIR);
    ASSERT_TRUE(files.ok());
    const EmbeddedAssetTable& table = embeddedAssetTable();
    std::atomic<int> mismatches{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round) {
                    // Each thread walks the files from another start, so large and small alternate.
                    for (std::size_t i = 0; i < files.value().size(); ++i) {
                        const auto& file =
                            files.value()[(i * 7 + static_cast<std::size_t>(t) * 13) % files.value().size()];
                        if (loadAsset(table, file.key) != file.bytes) {
                            ++mismatches;
                        }
                    }
                }
            });
        }
    }
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(EmbeddedExport, ServesTheStartDocumentAndTheNotFoundDocument)
{
    const EmbeddedAssetTable& table = embeddedAssetTable();
    const std::string origin{AppOrigin};
    const HttpResponse start = serveAppRequest(table, {"GET", origin + "/dashboard.html"});
    EXPECT_EQ(start.status, 200);
    EXPECT_EQ(start.headers.at(1).value, "text/html");
    const HttpResponse payload = serveAppRequest(table, {"GET", origin + "/dashboard.txt?_rsc=abcdefghijklmnop"});
    EXPECT_EQ(payload.status, 200);
    EXPECT_EQ(payload.headers.at(1).value, "text/plain");
    const HttpResponse missing = serveAppRequest(table, {"POST", origin + "/api/ai"});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, loadAsset(table, "/404.html"));
}

} // namespace
} // namespace kistenbote::core
