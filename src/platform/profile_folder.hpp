// Where the web view keeps the page's storage: the user's per-user
// application-data folders joined with the application identifier, and the
// lock that keeps a second process off it.
#pragma once

#include "base/result.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kistenbote::platform {

struct ProfileFolder {
    std::filesystem::path data;  // databases and window storage
    std::filesystem::path cache; // caches the web view may drop
};

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// XDG base directories: XDG_DATA_HOME / XDG_CACHE_HOME when set to an absolute
// path, else ~/.local/share and ~/.cache. The identifier must be one path label.
base::Result<ProfileFolder> profileFolderFor(std::string_view identifier, const EnvironmentLookup& environment);

// Creates the folder and its missing parents with mode 0700 and makes an
// existing folder 0700: the page's database is for its user's eyes alone.
base::Result<void> createPrivateFolder(const std::filesystem::path& folder);

// An exclusive hold on a profile folder (flock on a file inside it). It ends
// with this object or with the process, so a killed start never blocks the next.
class ProfileLock {
public:
    ProfileLock(ProfileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ProfileLock& operator=(ProfileLock&& other) noexcept;
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;
    ~ProfileLock();

private:
    friend struct ProfileLockAccess;
    explicit ProfileLock(int fd) noexcept : fd_(fd) {}
    int fd_;
};

inline constexpr const char* ProfileLockFileName = "kistenbote.lock";

// Another process holds the folder's lock.
struct ProfileHeldElsewhere {};

// The file system gives no locks here (a network home without lock service,
// for one): the program runs without the guard; reason is the system's words.
struct ProfileLockUnavailable {
    std::string reason;
};

using ProfileLockOutcome = std::variant<ProfileLock, ProfileHeldElsewhere, ProfileLockUnavailable>;

// flock(2), or a stand-in that tests use to give the errors a file system can.
using FlockCall = int (*)(int fd, int operation);

// Takes the folder's lock without waiting. A failure only when the lock file
// cannot be opened; the folder must exist.
base::Result<ProfileLockOutcome> lockProfileFolder(const std::filesystem::path& folder, FlockCall flockCall = nullptr);

} // namespace kistenbote::platform
