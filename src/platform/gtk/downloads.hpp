// Downloads started by the page: saved into the user's download folder under
// the suggested name, never over an existing file.
#pragma once

#include <webkit2/webkit2.h>

namespace kistenbote::platform::gtk {

// Handler for the web context's "download-started" signal.
void onDownloadStarted(WebKitWebContext* context, WebKitDownload* download, gpointer);

} // namespace kistenbote::platform::gtk
