// Which addresses the web view may follow itself: the app's own origin and
// the page's own documents (blank popups, blob downloads). Everything else
// belongs to the user's other programs.
#pragma once

#include <string>
#include <string_view>

namespace kistenbote::platform {

// "scheme://host[:port]" of an absolute URL; empty when it has no host part.
std::string originOf(std::string_view url);

// True for an address under origin, for about: documents, and for blob: and
// data: URLs the page made itself. origin is as originOf gives it.
bool staysInApp(std::string_view address, std::string_view origin);

} // namespace kistenbote::platform
