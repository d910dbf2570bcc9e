// The file chooser's filter from a file input's accepted types (its "accept"
// attribute, such as ".csv,.txt" or "image/*"): the page's text, so every
// token is checked and whatever is not a file extension or a media type is
// left out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kistenbote::platform {

struct FileTypeFilter {
    std::string name;                   // what the chooser shows, e.g. "Passende Dateien (*.csv, *.txt)"
    std::vector<std::string> patterns;  // shell patterns that ignore letter case, e.g. "*.[cC][sS][vV]"
    std::vector<std::string> mimeTypes; // e.g. "text/csv", "image/*"
};

// Nothing when the list names no usable type: the chooser then offers all files.
std::optional<FileTypeFilter> filterForAccept(std::string_view accept);

// The name of the chooser's second filter, which shows every file.
inline constexpr const char* AllFilesFilterName = "Alle Dateien";

} // namespace kistenbote::platform
