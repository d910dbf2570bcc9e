// The profile folder decides where the user's data lives: the XDG rules and
// their fallbacks, as a table.
#include "platform/profile_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <variant>
#include <vector>

namespace kistenbote::platform {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

EnvironmentLookup lookupIn(const Environment& environment)
{
    return [&environment](std::string_view name) -> std::optional<std::string> {
        auto it = environment.find(name);
        return it == environment.end() ? std::nullopt : std::optional(it->second);
    };
}

TEST(ProfileFolder, FollowsTheBaseDirectoryRules)
{
    struct Case {
        const char* what;
        Environment environment;
        const char* data;
        const char* cache;
    };
    const Case cases[] = {
        {"home only",
         {{"HOME", "/home/anna"}},
         "/home/anna/.local/share/de.quendelhof.kistenwart",
         "/home/anna/.cache/de.quendelhof.kistenwart"},
        {"explicit XDG folders",
         {{"HOME", "/home/anna"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/var/cache/anna"}},
         "/data/de.quendelhof.kistenwart",
         "/var/cache/anna/de.quendelhof.kistenwart"},
        {"empty XDG values are unset",
         {{"HOME", "/home/anna"}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", ""}},
         "/home/anna/.local/share/de.quendelhof.kistenwart",
         "/home/anna/.cache/de.quendelhof.kistenwart"},
        {"relative XDG values are ignored",
         {{"HOME", "/home/anna"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "./cache"}},
         "/home/anna/.local/share/de.quendelhof.kistenwart",
         "/home/anna/.cache/de.quendelhof.kistenwart"},
        {"XDG folders without a home",
         {{"XDG_DATA_HOME", "/d/"}, {"XDG_CACHE_HOME", "/c//x/"}},
         "/d/de.quendelhof.kistenwart",
         "/c/x/de.quendelhof.kistenwart"},
    };
    for (const auto& c : cases) {
        auto folder = profileFolderFor("de.quendelhof.kistenwart", lookupIn(c.environment));
        ASSERT_TRUE(folder) << c.what << ": " << folder.failure().message;
        EXPECT_EQ(folder.value().data, c.data) << c.what;
        EXPECT_EQ(folder.value().cache, c.cache) << c.what;
    }
}

TEST(ProfileFolder, FailsWithoutAUsableBase)
{
    const Environment cases[] = {
        {}, {{"HOME", "relative/home"}}, {{"XDG_DATA_HOME", "/data"}}, // no cache base
    };
    for (const auto& environment : cases)
        EXPECT_FALSE(profileFolderFor("de.quendelhof.kistenwart", lookupIn(environment)));
}

TEST(ProfileFolder, RefusesAnIdentifierThatIsNotOneLabel)
{
    const Environment home{{"HOME", "/home/anna"}};
    for (const char* identifier : {"", ".", "..", "../x", "a/b"})
        EXPECT_FALSE(profileFolderFor(identifier, lookupIn(home))) << identifier;
}

// The web view keeps the page's database in these folders: only their user
// may read them, also when they existed before with a wider mode.
TEST(ProfileFolder, CreatedAndKeptPrivate)
{
    char pattern[] = "/tmp/kistenbote-profile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path root(pattern);
    const auto mode = [](const std::filesystem::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    const struct {
        const char* what;
        const char* folder;
        int before; // -1: missing
    } cases[] = {
        {"missing, with missing parents", "a/b/de.quendelhof.kistenwart", -1},
        {"open to everyone", "open", 0777},
        {"readable by the group", "group", 0750},
        {"already private", "private", 0700},
    };
    for (const auto& c : cases) {
        const auto folder = root / c.folder;
        if (c.before >= 0) {
            std::filesystem::create_directories(folder);
            ::chmod(folder.c_str(), static_cast<mode_t>(c.before));
            std::ofstream(folder / "kept") << "data";
        }
        auto created = createPrivateFolder(folder);
        ASSERT_TRUE(created) << c.what << ": " << created.failure().message;
        EXPECT_EQ(mode(folder), 0700) << c.what;
        if (c.before >= 0) {
            EXPECT_TRUE(std::filesystem::exists(folder / "kept")) << c.what;
        }
    }
    EXPECT_EQ(mode(root / "a"), 0700) << "a parent it made";
    EXPECT_EQ(mode(root / "a/b"), 0700) << "a parent it made";

    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(createPrivateFolder(root / "file")) << "a file in the way";
    EXPECT_FALSE(createPrivateFolder(root / "file/below")) << "a file in the way of a parent";
    std::filesystem::remove_all(root);
}

// One holder at a time, also within one process (each open is its own
// description); the hold ends with its object, and a child process inherits none.
TEST(ProfileFolder, LockHasOneHolder)
{
    char pattern[] = "/tmp/kistenbote-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path root(pattern);
    {
        auto first = lockProfileFolder(root);
        ASSERT_TRUE(first && std::holds_alternative<ProfileLock>(first.value())) << "the first start holds the lock";
        auto second = lockProfileFolder(root);
        ASSERT_TRUE(second) << second.failure().message;
        EXPECT_TRUE(std::holds_alternative<ProfileHeldElsewhere>(second.value())) << "a second start finds it held";

        // A program started from here must not keep the hold after we end.
        // The pipe closes when the child has exec'd: from then on only
        // close-on-exec keeps the lock out of it.
        int started[2];
        ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        ::close(started[1]);
        char ignored;
        EXPECT_EQ(::read(started[0], &ignored, 1), 0);
        ::close(started[0]);
        first.value() = ProfileHeldElsewhere{}; // the holder's object ends
        auto after = lockProfileFolder(root);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(after) << after.failure().message;
        EXPECT_TRUE(std::holds_alternative<ProfileLock>(after.value()))
            << "free again once its holder is gone, though a child still runs";
    }
    EXPECT_FALSE(lockProfileFolder(root / "missing")) << "no folder to lock in";
    std::filesystem::remove_all(root);
}

// What flock answers, one errno per call (0: granted), for the stand-in below.
std::vector<int> flockAnswers;

int answeringFlock(int, int)
{
    if (flockAnswers.empty())
        return 0;
    const int answer = flockAnswers.front();
    flockAnswers.erase(flockAnswers.begin());
    errno = answer;
    return answer == 0 ? 0 : -1;
}

// Only "held" turns a start away; a file system without locks (ENOLCK on a
// network home, and its kin) leaves the program running without the guard.
TEST(ProfileFolder, LockErrorsOtherThanHeldOnlyDegrade)
{
    char pattern[] = "/tmp/kistenbote-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path root(pattern);
    enum class Outcome { Held, Elsewhere, Unavailable };
    const struct {
        std::vector<int> answers;
        Outcome outcome;
    } cases[] = {
        {{0}, Outcome::Held},
        {{EINTR, EINTR, 0}, Outcome::Held},
        {{EWOULDBLOCK}, Outcome::Elsewhere},
        {{EINTR, EWOULDBLOCK}, Outcome::Elsewhere},
        {{ENOLCK}, Outcome::Unavailable},
        {{EINVAL}, Outcome::Unavailable},
        {{EINTR, EIO}, Outcome::Unavailable},
    };
    for (const auto& c : cases) {
        flockAnswers = c.answers;
        auto lock = lockProfileFolder(root, answeringFlock);
        ASSERT_TRUE(lock) << "errno " << c.answers.back() << ": " << lock.failure().message;
        EXPECT_EQ(lock.value().index(), static_cast<std::size_t>(c.outcome)) << "errno " << c.answers.back();
        if (c.outcome == Outcome::Unavailable) {
            EXPECT_EQ(std::get<ProfileLockUnavailable>(lock.value()).reason, std::strerror(c.answers.back()));
        }
        EXPECT_TRUE(flockAnswers.empty()) << "asked again after a final answer";
    }
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace kistenbote::platform
