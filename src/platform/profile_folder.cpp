// Profile folder from the XDG base-directory rules, and its lock.
#include "platform/profile_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kistenbote::platform {
namespace {

std::optional<std::filesystem::path> absoluteFrom(const EnvironmentLookup& environment, std::string_view name)
{
    auto value = environment(name);
    if (!value || value->empty())
        return std::nullopt;
    std::filesystem::path path(*value);
    // Relative values are invalid by the base-directory rules and are ignored.
    return path.is_absolute() ? std::optional(path) : std::nullopt;
}

} // namespace

base::Result<ProfileFolder> profileFolderFor(std::string_view identifier, const EnvironmentLookup& environment)
{
    if (identifier.empty() || identifier == "." || identifier == ".." || identifier.find('/') != std::string_view::npos)
        return base::fail("invalid application identifier \"" + std::string(identifier) + "\"");

    const auto home = absoluteFrom(environment, "HOME");
    const auto base = [&](std::string_view variable, const char* belowHome) -> std::optional<std::filesystem::path> {
        if (auto explicitPath = absoluteFrom(environment, variable))
            return explicitPath;
        if (home)
            return *home / belowHome;
        return std::nullopt;
    };

    const auto data = base("XDG_DATA_HOME", ".local/share");
    const auto cache = base("XDG_CACHE_HOME", ".cache");
    if (!data || !cache)
        return base::fail("cannot find the user's home folder for the profile");
    return ProfileFolder{(*data / identifier).lexically_normal(), (*cache / identifier).lexically_normal()};
}

base::Result<void> createPrivateFolder(const std::filesystem::path& folder)
{
    const auto failed = [&](const std::string& why) {
        return base::fail("cannot create the profile folder " + folder.string() + ": " + why);
    };
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return failed(std::strerror(errno));
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return failed(error ? error.message() : "a file of that name is in the way");
    // A folder made by an older version or by hand may be open to others.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return failed(std::strerror(errno));
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return failed(std::strerror(errno));
    return {};
}

ProfileLock& ProfileLock::operator=(ProfileLock&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ProfileLock::~ProfileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the last descriptor releases the flock
}

struct ProfileLockAccess {
    static ProfileLock adopt(int fd) noexcept { return ProfileLock(fd); }
};

base::Result<ProfileLockOutcome> lockProfileFolder(const std::filesystem::path& folder, FlockCall flockCall)
{
    if (!flockCall)
        flockCall = ::flock;
    const auto path = folder / ProfileLockFileName;
    // Close-on-exec: the web view's helper processes must not inherit the
    // hold and keep it after the program ended.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return base::fail("cannot open the profile lock " + path.string() + ": " + std::strerror(errno));
    ProfileLock lock = ProfileLockAccess::adopt(fd);
    while (flockCall(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return ProfileLockOutcome(ProfileHeldElsewhere{});
        // Any other answer says nothing about another holder: the file
        // system has no locks to give (ENOLCK on a network home, for one).
        return ProfileLockOutcome(ProfileLockUnavailable{std::strerror(errno)});
    }
    return ProfileLockOutcome(std::move(lock));
}

} // namespace kistenbote::platform
