// File names for downloads: the page's suggested name, made safe, and never
// the name of a file that already exists; and the choice of the destination,
// whose failures say in German why the file cannot be saved.
#pragma once

#include "base/result.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kistenbote::platform {

// The last path segment of the suggestion, without control characters and
// surrounding blanks; "download" when nothing usable is left.
std::string safeDownloadName(std::string_view suggested);

// folder/name, or "name (1).ext", "name (2).ext", ... when taken.
base::Result<std::filesystem::path> uniqueDownloadPath(const std::filesystem::path& folder, std::string_view suggested,
                                                       const std::function<bool(const std::filesystem::path&)>& exists);

// The download folder as the destination choice sees it.
struct DownloadFolderAccess {
    std::function<bool(const std::filesystem::path& folder)> ensureFolder; // made when missing; false: no folder
    std::function<bool(const std::filesystem::path& folder)> writable;     // new files can be made in it
    std::function<bool(const std::filesystem::path& path)> taken;
};

// The file a download goes to in folder, or the reason, as the user reads it
// after "„name“ wurde nicht gespeichert: ", why there is none. Never throws:
// whatever goes wrong becomes a reason.
base::Result<std::filesystem::path> chooseDownloadDestination(const std::filesystem::path& folder,
                                                              std::string_view suggested,
                                                              const DownloadFolderAccess& access) noexcept;

// The reason for a folder nothing can be written into.
std::string unwritableFolderReason(const std::filesystem::path& folder);

// The reason when choosing the destination failed for no reason known.
inline constexpr const char* NoDestinationReason = "Kistenbote konnte keinen Speicherort für die Datei festlegen.";

} // namespace kistenbote::platform
