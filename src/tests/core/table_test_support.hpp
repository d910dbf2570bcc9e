// Helpers for tests that build tables at run time, e.g. with damaged entries.
#pragma once

#include "tools/table_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kistenbote::testing {

// Joins the name to KISTENBOTE_FIXTURE_DIR, which the build must define; the fixture folder is not
// checked to exist.
inline std::filesystem::path fixtureFolder(std::string_view name)
{
    return std::filesystem::path{KISTENBOTE_FIXTURE_DIR} / name;
}

// Failures are recorded with EXPECT and not ASSERT, because a fatal gtest assertion cannot return
// from a function that returns a value.
inline tools::TableImage imageOf(const std::filesystem::path& folder)
{
    auto files = tools::readFolder(folder);
    // The ternary reads error() only when the result is not ok.
    EXPECT_TRUE(files.ok()) << (files.ok() ? "" : files.error().message);
    auto image = tools::buildTableImage(files.value(), 2);
    EXPECT_TRUE(image.ok());
    return std::move(image).value();
}

// Points the entry `key` at `stored`, appended to the blob.
inline void replaceStoredBytes(tools::TableImage& image, std::string_view key, std::vector<std::uint8_t> stored)
{
    // Takes the first entry whose key matches, so with duplicate keys only the first one is
    // changed.
    const auto entry = std::find_if(image.entries.begin(), image.entries.end(),
                                    [&](const tools::TableEntry& e) { return e.key == key; });
    // A fatal assertion here returns from this helper only, and the calling test goes on after it.
    ASSERT_NE(entry, image.entries.end()) << key;
    // The old bytes stay in the blob with nothing pointing at them. Appending keeps every other
    // entry's offset valid. For example, a 100-byte blob and 3 stored bytes give offset 100 and
    // size 3, and the blob grows to 103 bytes.
    entry->offset = image.blob.size();
    entry->size = stored.size();
    image.blob.insert(image.blob.end(), stored.begin(), stored.end());
}

inline std::vector<std::uint8_t> storedBytes(const tools::TableImage& image, std::string_view key)
{
    const auto entry = std::find_if(image.entries.begin(), image.entries.end(),
                                    [&](const tools::TableEntry& e) { return e.key == key; });
    // A missing key gives an empty vector, the same result as an entry of size zero.
    if (entry == image.entries.end()) {
        return {};
    }
    // Offset and size must lie within the blob, as replaceStoredBytes keeps them.
    const auto begin = image.blob.begin() + static_cast<std::ptrdiff_t>(entry->offset);
    return {begin, begin + static_cast<std::ptrdiff_t>(entry->size)};
}

// Copies one byte per char, so stored bytes can be compared with string literals.
inline std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

} // namespace kistenbote::testing
