// The toolkit's file chooser for the page's file inputs, made to fit the work
// area, offering first the files of the types the input accepts and "Alle
// Dateien" beside them. The web view tells the host an input's media types but
// not its file extensions, so a script in the host's own world beside the page
// notes the accepted types of the file input the user last activated, for the
// one chooser that follows.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace kistenbote::platform::gtk {

// Adds that script to manager's documents under origin.
void watchFileInputs(WebKitUserContentManager* manager, const std::string& origin);

// The view's "run-file-chooser" handler.
gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) noexcept;

} // namespace kistenbote::platform::gtk
