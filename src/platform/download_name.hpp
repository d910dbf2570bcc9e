// File names for downloads: the page's suggested name, made safe, and never
// the name of a file that already exists.
#pragma once

#include "base/result.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kistenbote::platform {

// The last path segment of the suggestion, without control characters and
// surrounding blanks; "download" when nothing usable is left.
std::string safeDownloadName(std::string_view suggested);

// folder/name, or "name (1).ext", "name (2).ext", ... when taken.
base::Result<std::filesystem::path> uniqueDownloadPath(const std::filesystem::path& folder, std::string_view suggested,
                                                       const std::function<bool(const std::filesystem::path&)>& exists);

} // namespace kistenbote::platform
