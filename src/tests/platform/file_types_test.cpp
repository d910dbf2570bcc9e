// The chooser offers what the input accepts: a wrong filter hides the file
// the user wants, and the accepted types are the page's text.
#include "platform/file_types.hpp"

#include <gtest/gtest.h>

namespace kistenbote::platform {
namespace {

// Checks the filter that filterForAccept builds from each accept string. The name, glob patterns
// and MIME types are compared separately, so a failure shows which part differs.
TEST(FileTypes, FilterFromTheAcceptedTypes)
{
    using Strings = std::vector<std::string>;
    // The expected patterns put both cases of every letter in brackets, so ".json" also matches
    // "DATA.JSON". Entries are trimmed, shown lowercased in the name, and deduplicated regardless
    // of case. An invalid entry is dropped while valid ones stay, but when no entry is valid (glob
    // characters, bare words or MIME parameters) there is no filter at all.
    const struct {
        const char* accept;
        const char* name; // nullptr: no filter, every file
        Strings patterns;
        Strings mimeTypes;
    } cases[] = {
        {".json", "Passende Dateien (*.json)", {"*.[jJ][sS][oO][nN]"}, {}},
        {".csv,.txt", "Passende Dateien (*.csv, *.txt)", {"*.[cC][sS][vV]", "*.[tT][xX][tT]"}, {}},
        {" .CSV , .txt ", "Passende Dateien (*.csv, *.txt)", {"*.[cC][sS][vV]", "*.[tT][xX][tT]"}, {}},
        {".csv,.csv,.CSV", "Passende Dateien (*.csv)", {"*.[cC][sS][vV]"}, {}},
        {"image/*", "Passende Dateien (image/*)", {}, {"image/*"}},
        {"text/csv,.txt", "Passende Dateien (text/csv, *.txt)", {"*.[tT][xX][tT]"}, {"text/csv"}},
        {".tar.gz", "Passende Dateien (*.tar.gz)", {"*.[tT][aA][rR].[gG][zZ]"}, {}},
        {"", nullptr, {}, {}},
        {",,", nullptr, {}, {}},
        {"*", nullptr, {}, {}},
        {"json", nullptr, {}, {}},
        {".", nullptr, {}, {}},
        {"..", nullptr, {}, {}},
        {".c*v", nullptr, {}, {}},
        {".[ab]", nullptr, {}, {}},
        {"*/*x", nullptr, {}, {}},
        {"text/csv;charset=utf-8", nullptr, {}, {}},
        {"/csv", nullptr, {}, {}},
        {".json,<script>", "Passende Dateien (*.json)", {"*.[jJ][sS][oO][nN]"}, {}},
    };
    // A case with a null name expects no filter at all.
    for (const auto& c : cases) {
        const auto filter = filterForAccept(c.accept);
        if (!c.name) {
            EXPECT_FALSE(filter) << '"' << c.accept << '"';
            continue;
        }
        // ASSERT ends the test before an empty optional would be dereferenced.
        ASSERT_TRUE(filter) << '"' << c.accept << '"';
        EXPECT_EQ(filter->name, c.name) << '"' << c.accept << '"';
        EXPECT_EQ(filter->patterns, c.patterns) << '"' << c.accept << '"';
        EXPECT_EQ(filter->mimeTypes, c.mimeTypes) << '"' << c.accept << '"';
    }
}

// Every ".eN," entry is valid, so only the cap limits the list: 1000 extensions must still give a
// filter with at most 32 patterns.
TEST(FileTypes, ALongListIsCut)
{
    std::string accept;
    for (int i = 0; i < 1000; ++i)
        accept += ".e" + std::to_string(i) + ",";
    const auto filter = filterForAccept(accept);
    ASSERT_TRUE(filter);
    EXPECT_LE(filter->patterns.size(), 32u);
    // A single 100-character extension gives no filter, so length is limited per extension as well
    // as by count.
    EXPECT_TRUE(filterForAccept("." + std::string(100, 'x')) == std::nullopt) << "an overlong extension";
}

} // namespace
} // namespace kistenbote::platform
