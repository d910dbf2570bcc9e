// Permission requests of the page. WebKitGTK has no prompt of its own, so
// camera and microphone get a dialog here; clipboard reads are granted.
#pragma once

#include <webkit2/webkit2.h>

namespace kistenbote::platform::gtk {

// Handler for a web view's "permission-request" signal.
gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer);

} // namespace kistenbote::platform::gtk
