// Applies WindowSettings and the window icon to a GTK top-level window.
#pragma once

#include "base/window_icon.hpp"
#include "base/window_settings.hpp"

#include <gtk/gtk.h>

namespace kistenbote::platform::gtk {

// Sizes are logical units; GTK scales them by the monitor's scale factor.
void applyWindowSettings(GtkWindow* window, const base::WindowSettings& settings);

void applyWindowIcon(GtkWindow* window, const base::WindowIcon& icon);

} // namespace kistenbote::platform::gtk
