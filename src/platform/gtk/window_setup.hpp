// Applies WindowSettings and the window icon to a GTK top-level window.
#pragma once

#include "base/window_icon.hpp"
#include "base/window_settings.hpp"
#include "platform/window_size.hpp"

#include <gtk/gtk.h>

namespace kistenbote::platform::gtk {

// Sizes are logical units; GTK scales them by the monitor's scale factor.
// The first size fits the monitor's work area (see setFirstSize).
void applyWindowSettings(GtkWindow* window, const base::WindowSettings& settings);

// The size the window opens at: wanted, made to fit the work area of its
// monitor, never below minimum.
void setFirstSize(GtkWindow* window, WindowSize wanted, WindowSize minimum);

void applyWindowIcon(GtkWindow* window, const base::WindowIcon& icon);

} // namespace kistenbote::platform::gtk
