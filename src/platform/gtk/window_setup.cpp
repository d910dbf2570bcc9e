// WindowSettings → GTK window properties.
#include "platform/gtk/window_setup.hpp"

#include "platform/gtk/gobject_ptr.hpp"

#include <climits>
#include <optional>

namespace kistenbote::platform::gtk {
namespace {

// Clamps to GTK's signed int: 3000000000 becomes 2147483647, while 800 passes unchanged.
gint logical(std::uint32_t units) { return units > INT_MAX ? INT_MAX : static_cast<gint>(units); }

} // namespace

// A new window opens on the primary monitor, as centring uses it.
std::optional<WindowRect> workAreaOf(GtkWindow* window)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (!display)
        return std::nullopt;
    // Before the window is realized it has no GdkWindow, so the search falls back to the primary
    // monitor and then to the first one; a display with no monitors yields no area.
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
    GdkMonitor* monitor = shown ? gdk_display_get_monitor_at_window(display, shown) : nullptr;
    if (!monitor)
        monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return std::nullopt;
    GdkRectangle area{};
    // The work area leaves out panels and docks, so sizes derived from it fit the usable space.
    gdk_monitor_get_workarea(monitor, &area);
    return WindowRect{area.x, area.y, area.width, area.height};
}

void setFirstSize(GtkWindow* window, WindowSize wanted, WindowSize minimum)
{
    const auto area = workAreaOf(window);
    // With no work area found, firstWindowSize gets nullopt rather than an area to fit into.
    const WindowSize first =
        firstWindowSize(wanted, minimum, area ? std::optional(WindowSize{area->width, area->height}) : std::nullopt);
    gtk_window_set_default_size(window, first.width, first.height);
}

void placePageWindow(GtkWindow* window, WindowSize wanted, GtkWindow* near)
{
    // Measuring near's monitor when it is given opens the page window on the same screen as near.
    const auto area = workAreaOf(near ? near : window);
    // Without a work area the wanted size is used as it stands, and the window manager chooses the
    // position.
    if (!area) {
        gtk_window_set_default_size(window, wanted.width, wanted.height);
        return;
    }
    const WindowRect place = pageWindowPlace(wanted, *area);
    gtk_window_set_default_size(window, place.width, place.height);
    // North-east: a window manager puts the corner of its frame there, so the frame stays inside too.
    gtk_window_set_gravity(window, GDK_GRAVITY_NORTH_EAST);
    // With north-east gravity, place.x and place.y name the window's top-right corner rather than
    // its top-left.
    gtk_window_move(window, place.x, place.y);
}

void applyWindowSettings(GtkWindow* window, const base::WindowSettings& s)
{
    gtk_window_set_title(window, s.title.c_str()); // fixed: the document title is never copied here
    setFirstSize(window, {logical(s.width), logical(s.height)}, {logical(s.minWidth), logical(s.minHeight)});

    GdkGeometry geometry{};
    int hints = 0;
    // The minimum hint is set once either side is non-zero; the other side stays 0, which leaves
    // that axis free.
    if (s.minWidth > 0 || s.minHeight > 0) {
        geometry.min_width = logical(s.minWidth);
        geometry.min_height = logical(s.minHeight);
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (s.maxWidth || s.maxHeight) {
        // A missing maximum becomes G_MAXINT, so only the given axis is limited: maxWidth 1200
        // with no maxHeight caps the width alone.
        geometry.max_width = s.maxWidth ? logical(*s.maxWidth) : G_MAXINT;
        geometry.max_height = s.maxHeight ? logical(*s.maxHeight) : G_MAXINT;
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0)
        gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));

    // Centring wins over a stored position, and a move happens only when both x and y are present.
    if (s.center)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    else if (s.x && s.y)
        gtk_window_move(window, *s.x, *s.y);

    gtk_window_set_resizable(window, s.resizable);
    gtk_window_set_decorated(window, s.decorations);
    gtk_window_set_deletable(window, s.closable);
    gtk_window_set_keep_above(window, s.alwaysOnTop);
    gtk_window_set_accept_focus(window, s.focus);
    if (s.maximized)
        gtk_window_maximize(window);
    if (s.fullscreen)
        gtk_window_fullscreen(window);
    if (s.theme) {
        // This sets the default GtkSettings, which is shared by the process, so it changes every
        // window on the default screen, not just this one.
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     *s.theme == base::WindowTheme::Dark, nullptr);
    }
    // No theme: the frame follows the desktop's setting. Minimise/maximise
    // buttons are the window manager's; GTK 3 has no per-window switch for them.
}

void applyWindowIcon(GtkWindow* window, const base::WindowIcon& icon)
{
    GBytesPtr pixels(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
    // Pixels are 8-bit RGBA with alpha, four bytes each, so a row is width times four bytes: 32
    // pixels wide gives 128.
    auto pixbuf =
        adopt(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                        static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
    gtk_window_set_icon(window, pixbuf.get());
}

} // namespace kistenbote::platform::gtk
