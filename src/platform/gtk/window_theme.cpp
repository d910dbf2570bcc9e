// Page colours on the window, and the script that reports the page's theme.
#include "platform/gtk/window_theme.hpp"

#include "platform/gtk/gobject_ptr.hpp"

#include <cstdio>
#include <string>

namespace kistenbote::platform::gtk {
namespace {

// Style classes that pick one block of rules in the shared provider; showPageTheme removes the
// other before adding one, so a window carries at most one of them.
constexpr const char* DarkClass = "kistenbote-page-dark";
constexpr const char* LightClass = "kistenbote-page-light";
// Key of the window's object data holding a heap copy of its background colour for onRealize; its
// absence also tells showPageTheme that the realize handler is not connected yet.
constexpr const char* FillKey = "kistenbote-page-fill";

std::string hex(base::RgbColor c)
{
    // Eight bytes hold "#", six hex digits and the terminator; {255, 128, 0} becomes "#ff8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

// Channels go from 0–255 to 0–1 and alpha is always opaque: 255 gives 1.0, 128 about 0.502.
GdkRGBA toGdk(base::RgbColor c) { return GdkRGBA{c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0}; }

// The toolkit theme colours the bar's label and buttons itself (a dark grey
// whatever the background): every part that shows text is named here.
std::string rulesFor(const char* themeClass, const base::PageColours& colours)
{
    const BarColours bar = barColours(colours);
    // Every rule below is scoped to "window.<class>", so a window with neither class keeps the
    // toolkit's own colours.
    const std::string w = std::string("window.") + themeClass;
    const std::string flat = "background-image: none; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none;";
    std::string css;
    css += w + " { background-color: " + hex(colours.bg0) + "; }\n";
    css += w + " infobar.info > revealer > box { background-color: " + hex(bar.infoBackground) + "; " + flat +
           " border-bottom: 1px solid " + hex(bar.border) + "; }\n";
    css += w + " infobar.info, " + w + " infobar.info label { color: " + hex(bar.infoText) + "; }\n";
    css += w + " infobar.info button { background-color: " + hex(bar.buttonBackground) +
           "; color: " + hex(bar.infoText) + "; border: 1px solid " + hex(bar.border) + "; " + flat + " }\n";
    css += w + " infobar.info button:hover { background-color: " + hex(bar.infoBackground) + "; }\n";
    css += w + " infobar.info button label { color: " + hex(bar.infoText) + "; }\n";
    // The error bar's bottom border takes the bar's own background, so unlike the info bar it
    // draws no visible line.
    css += w + " infobar.error > revealer > box { background-color: " + hex(bar.errorBackground) + "; " + flat +
           " border-bottom: 1px solid " + hex(bar.errorBackground) + "; }\n";
    css += w + " infobar.error, " + w + " infobar.error label { color: " + hex(bar.errorText) + "; }\n";
    css += w + " infobar.error button { background-color: transparent; color: " + hex(bar.errorText) +
           "; border: 1px solid " + hex(bar.errorText) + "; " + flat + " }\n";
    css += w + " infobar.error button label { color: " + hex(bar.errorText) + "; }\n";
    css += w + " infobar label selection { background-color: " + hex(colours.ink) + "; color: " + hex(colours.bg2) +
           "; }\n";
    return css;
}

} // namespace

void installPageStyles(GdkScreen* screen, const base::PagePalette& palette)
{
    // Remembers the screen that last got the provider: a second call for it returns at once,
    // whatever palette it brings, so later palette changes do not reach that screen.
    static GdkScreen* styled = nullptr; // one provider for the screen, whatever the number of windows
    if (!screen || styled == screen)
        return;
    // Both themes go into one provider; switching theme only swaps the window's class and needs no
    // new provider.
    const std::string css = rulesFor(DarkClass, palette.dark) + rulesFor(LightClass, palette.light);
    auto provider = adopt(gtk_css_provider_new());
    GError* raw = nullptr;
    // Length -1 reads up to the string's terminator. On failure styled stays unchanged, so a later
    // call for this screen tries again.
    if (!gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, &raw)) {
        GErrorPtr error(raw);
        g_message("the window's page colours did not load: %s", error ? error->message : "unknown reason");
        return;
    }
    // Application priority places these rules above the toolkit theme's own.
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    styled = screen;
}

// The X server's own fill of the window, shown from the moment it maps until
// the toolkit's first draw: without it that moment shows whatever lay beneath.
void fillBeforeFirstDraw(GtkWidget* window, base::RgbColor colour)
{
    GdkWindow* native = gtk_widget_get_window(window);
    // Before realize there is no native window: the call does nothing, and onRealize applies the
    // stored colour once it exists.
    if (!native)
        return;
    const GdkRGBA fill = toGdk(colour);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(native, &fill);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void onRealize(GtkWidget* window, gpointer) noexcept
{
    // The colour last stored by showPageTheme; null on a window that never got one.
    const auto* colour = static_cast<const base::RgbColor*>(g_object_get_data(G_OBJECT(window), FillKey));
    if (colour)
        fillBeforeFirstDraw(window, *colour);
}

void showPageTheme(GtkWidget* window, WebKitWebView* view, const base::PagePalette& palette, PageTheme theme)
{
    const base::RgbColor background = coloursOf(palette, theme).bg0;
    // Connected only on the first call for this window, when the key is still absent; later calls
    // only replace the stored colour. Connecting after the default handler means the native window
    // exists when onRealize runs.
    if (!g_object_get_data(G_OBJECT(window), FillKey))
        g_signal_connect_after(window, "realize", G_CALLBACK(onRealize), nullptr);
    // The window owns the copy: the lambda frees it when a later call replaces it or when the
    // object goes away.
    g_object_set_data_full(G_OBJECT(window), FillKey, new base::RgbColor(background),
                           [](gpointer colour) { delete static_cast<base::RgbColor*>(colour); });
    // Applies at once to a window already realized; for one not yet realized this does nothing and
    // the realize handler takes over.
    fillBeforeFirstDraw(window, background);

    GtkStyleContext* style = gtk_widget_get_style_context(window);
    // Removing the other class first leaves exactly one: for Light, the dark class goes and the
    // light class comes.
    gtk_style_context_remove_class(style, theme == PageTheme::Light ? DarkClass : LightClass);
    gtk_style_context_add_class(style, theme == PageTheme::Light ? LightClass : DarkClass);
    // Without a view, only the window and its bar take the colours.
    if (view) {
        const GdkRGBA fill = toGdk(background);
        webkit_web_view_set_background_color(view, &fill);
    }
}

void watchPageTheme(WebKitUserContentManager* manager, const std::string& origin)
{
    // The script's world shares the document with the page but not its
    // globals: the page can neither see nor call the handler.
    if (!webkit_user_content_manager_register_script_message_handler_in_world(manager, ThemeMessageHandler,
                                                                              HostScriptWorld))
        return;
    // Escapes quotes and backslashes so the origin can sit inside the script's double-quoted
    // string literal.
    GCharPtr quoted(g_strescape(origin.c_str(), nullptr));
    // Only the app's own documents: a print window's written document shares
    // the origin but is about:blank and has no theme of the page.
    GCharPtr source(g_strdup_printf(
        "(() => {"
        "  const origin = \"%s\";"
        "  if (!location.href.startsWith(origin + '/')) return;"
        "  const root = document.documentElement;"
        "  if (!root) return;"
        "  let last = null;"
        "  const report = () => {"
        "    const theme = root.getAttribute('data-theme') === 'light' ? 'light' : 'dark';"
        "    if (theme === last) return;"
        "    last = theme;"
        "    window.webkit.messageHandlers.%s.postMessage(theme);"
        "  };"
        "  new MutationObserver(report).observe(root, {attributes: true, attributeFilter: ['data-theme']});"
        "  document.addEventListener('DOMContentLoaded', report, {once: true});"
        "})();",
        quoted.get(), ThemeMessageHandler));
    // Runs at document start in the top frame only. The script reports once at DOMContentLoaded
    // and again on each change of data-theme, posting only when the value differs from the last
    // one sent. Any value other than "light" is sent as "dark".
    WebKitUserScript* script = webkit_user_script_new_for_world(source.get(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                HostScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference to the script once added, so this one is released here.
    webkit_user_script_unref(script);
}

} // namespace kistenbote::platform::gtk
