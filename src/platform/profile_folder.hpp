// Where the web view keeps the page's storage: the user's per-user
// application-data folders joined with the application identifier.
#pragma once

#include "base/result.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

} // namespace kistenbote::platform
