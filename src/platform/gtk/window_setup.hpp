// Applies WindowSettings and the window icon to a GTK top-level window.
#pragma once

#include "base/window_icon.hpp"
#include "base/window_settings.hpp"
#include "platform/window_size.hpp"

#include <gtk/gtk.h>

#include <optional>

namespace kistenbote::platform::gtk {

// Sizes are logical units; GTK scales them by the monitor's scale factor.
// The first size fits the monitor's work area (see setFirstSize).
void applyWindowSettings(GtkWindow* window, const base::WindowSettings& settings);

// The size the window opens at: wanted, made to fit the work area of its
// monitor, never below minimum.
void setFirstSize(GtkWindow* window, WindowSize wanted, WindowSize minimum);

// Sizes a window the page opened (a print document) to wanted within the work
// area of near's monitor (the primary one without near) and places it at the
// area's top right corner (see pageWindowPlace).
void placePageWindow(GtkWindow* window, WindowSize wanted, GtkWindow* near);

// The work area of the monitor window lies on, once it has been realized; of
// the primary monitor before. Without a window manager it is the whole monitor.
std::optional<WindowRect> workAreaOf(GtkWindow* window);

void applyWindowIcon(GtkWindow* window, const base::WindowIcon& icon);

} // namespace kistenbote::platform::gtk
