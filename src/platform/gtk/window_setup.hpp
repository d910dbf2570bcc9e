// Applies WindowSettings and the window icon to a GTK top-level window.
#pragma once

#include "app/app_configuration.hpp"
#include "app/window_icon.hpp"

#include <gtk/gtk.h>

namespace kistenbote::platform::gtk {

// Sizes are logical units; GTK scales them by the monitor's scale factor.
void applyWindowSettings(GtkWindow* window, const app::WindowSettings& settings);

void applyWindowIcon(GtkWindow* window, const app::WindowIcon& icon);

} // namespace kistenbote::platform::gtk
