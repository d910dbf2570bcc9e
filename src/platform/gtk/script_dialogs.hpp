// The page's alert, confirm and prompt as the program's own dialogs, titled
// with its name instead of WebKit's "JavaScript - <address>".
#pragma once

#include <webkit2/webkit2.h>

namespace kistenbote::platform::gtk {

// Handler for a web view's "script-dialog" signal. The page waits for the
// answer while the event loop runs on; closing the dialog answers "Abbrechen".
gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) noexcept;

} // namespace kistenbote::platform::gtk
