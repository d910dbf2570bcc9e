// The host's internal origin. The web view keys the page's database and window
// storage by it, so it must stay the same in every release.
#pragma once

#include <string_view>

namespace kistenbote::core {

// WebKitGTK refuses to register "http" as a scheme, so non-Windows platforms
// serve from a custom secure scheme.
inline constexpr std::string_view AppScheme = "kistenwart";
inline constexpr std::string_view AppOrigin = "kistenwart://localhost"; // never change: storage is keyed by it

} // namespace kistenbote::core
