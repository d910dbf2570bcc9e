// Downloads started by the page: saved into the user's download folder under
// the suggested name, never over an existing file; each one's outcome is
// reported in a download bar.
#pragma once

#include <webkit2/webkit2.h>

namespace kistenbote::platform::gtk {

// Follows one download from the web context's "download-started" signal.
// Its outcome goes to the download bar of the window that started it (see
// download_bar.hpp); without one it is only logged.
void followDownload(WebKitDownload* download) noexcept;

} // namespace kistenbote::platform::gtk
