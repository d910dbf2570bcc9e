// The page's theme on the window around it: the window's and the view's
// background before the page paints, and the download bar, in the page's
// colour tokens of the theme the page last showed. Print windows keep the
// toolkit's look.
#pragma once

#include "base/window_settings.hpp"
#include "platform/page_theme.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace kistenbote::platform::gtk {

// The rules for both themes, once per screen; a window picks one by its style class.
void installPageStyles(GdkScreen* screen, const base::PagePalette& palette);

// Draws window, its download bar and view (the view's background before the
// page paints) in theme's colours.
void showPageTheme(GtkWidget* window, WebKitWebView* view, const base::PagePalette& palette, PageTheme theme);

// Makes manager's views report the page's theme: a script in a world of its
// own beside the page (the page sees no handler) watches the root element's
// data-theme in every document under origin and sends "light" or "dark" to
// the message handler ThemeMessageHandler whenever it is set.
inline constexpr const char* HostScriptWorld = "kistenbote"; // the host's scripts beside the page
inline constexpr const char* ThemeMessageHandler = "kistenboteTheme";
void watchPageTheme(WebKitUserContentManager* manager, const std::string& origin);

} // namespace kistenbote::platform::gtk
