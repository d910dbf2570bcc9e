// Download names: the suggested name made safe, and never an existing file.
#include "platform/download_name.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace kistenbote::platform {
namespace {

TEST(DownloadName, CleansTheSuggestedName)
{
    // Each pair is a suggested name and its cleaned form: only the last path part is kept, with
    // '/' and '\' both counting as separators; control characters become '_'; surrounding blanks
    // are trimmed; non-ASCII letters stay. A name that is empty, blank or ".." or that ends in a
    // separator becomes "download".
    const std::pair<const char*, const char*> cases[] = {
        {"kistenwart-artikel.csv", "kistenwart-artikel.csv"},
        {"  Bestand Mai.csv  ", "Bestand Mai.csv"},
        {"../../.bashrc", ".bashrc"},
        {"C:\\Users\\x\\backup.json", "backup.json"},
        {"a\nb\tc.txt", "a_b_c.txt"},
        {"", "download"},
        {"   ", "download"},
        {"..", "download"},
        {"dir/", "download"},
        {"Maße.csv", "Maße.csv"},
    };
    for (const auto& [suggested, expected] : cases)
        EXPECT_EQ(safeDownloadName(suggested), expected) << '"' << suggested << '"';
}

TEST(DownloadName, NeverPicksAnExistingFile)
{
    struct Case {
        const char* suggested;
        std::set<std::string> existing;
        const char* expected;
    };
    // The counter goes before the last extension ("archiv.tar.gz" gives "archiv.tar (1).gz") and
    // counts up from 1 past every taken name. A name whose only dot leads, such as ".env", gets
    // the counter at its end.
    const Case cases[] = {
        {"backup.json", {}, "/dl/backup.json"},
        {"backup.json", {"/dl/backup.json"}, "/dl/backup (1).json"},
        {"backup.json", {"/dl/backup.json", "/dl/backup (1).json", "/dl/backup (2).json"}, "/dl/backup (3).json"},
        {"archiv.tar.gz", {"/dl/archiv.tar.gz"}, "/dl/archiv.tar (1).gz"},
        {"README", {"/dl/README"}, "/dl/README (1)"},
        {".env", {"/dl/.env"}, "/dl/.env (1)"},
        {"", {"/dl/download"}, "/dl/download (1)"},
    };
    for (const auto& c : cases) {
        // The whole path string is compared, so a candidate matches only if it is built exactly as
        // "/dl/" plus the name.
        const auto exists = [&](const std::filesystem::path& p) { return c.existing.contains(p.string()); };
        auto path = uniqueDownloadPath("/dl", c.suggested, exists);
        ASSERT_TRUE(path) << c.suggested;
        EXPECT_EQ(path.value(), c.expected) << c.suggested;
    }
}

TEST(DownloadName, GivesUpInsteadOfOverwriting)
{
    // The name check answers "taken" every time: the call ends with a failure instead of a path.
    auto path = uniqueDownloadPath("/dl", "x.csv", [](const std::filesystem::path&) { return true; });
    EXPECT_FALSE(path);
}

// Each way the destination can fail has its own reason for the user; a
// folder that exists but takes no files is not "data that did not arrive".
TEST(DownloadName, DestinationOrTheReasonWhyNot)
{
    // As the cases use them, the three checks ask whether the folder is there, whether it takes
    // files, and whether a name is taken.
    const auto yes = [](const std::filesystem::path&) { return true; };
    const auto no = [](const std::filesystem::path&) { return false; };
    const auto throws = [](const std::filesystem::path&) -> bool { throw std::runtime_error("disk gone"); };
    const struct {
        const char* what;
        DownloadFolderAccess access;
        const char* outcome; // the path, or the reason
    } cases[] = {
        {"a folder that takes files", {yes, yes, no}, "/dl/x.csv"},
        {"the name taken",
         {yes, yes, [](const std::filesystem::path& p) { return p == "/dl/x.csv"; }},
         "/dl/x (1).csv"},
        {"no folder", {no, yes, no}, "Der Download-Ordner /dl fehlt und lässt sich nicht anlegen."},
        {"a folder that takes no files", {yes, no, no}, "In den Ordner /dl lässt sich nicht schreiben."},
        {"every name taken", {yes, yes, yes}, "Im Ordner /dl ist kein freier Dateiname mehr."},
        {"the folder check throws", {throws, yes, no}, NoDestinationReason},
        {"the name check throws", {yes, yes, throws}, NoDestinationReason},
    };
    for (const auto& c : cases) {
        const auto chosen = chooseDownloadDestination("/dl", "x.csv", c.access);
        // Either outcome becomes one string, so a single column holds the path or the reason.
        EXPECT_EQ(chosen ? chosen.value().string() : chosen.failure().message, c.outcome) << c.what;
    }
}

} // namespace
} // namespace kistenbote::platform
