// Download reports in a GtkInfoBar.
#include "platform/gtk/download_bar.hpp"

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/outside_links.hpp"

namespace kistenbote::platform::gtk {
namespace {

// These keys name object data: the label, the folder button and the last folder are kept on the
// bar, and BarKey is kept on the window by attachDownloadBar so that downloadBarOf can find the
// bar from any widget inside it.
constexpr const char* BarKey = "kistenbote-download-bar";
constexpr const char* LabelKey = "kistenbote-download-label";
constexpr const char* FolderKey = "kistenbote-download-folder";
constexpr const char* OpenKey = "kistenbote-download-open";
// This is the response id of the folder button; any other response, the close button's included,
// hides the bar.
constexpr gint OpenFolder = 1;

void onResponse(GtkInfoBar* bar, gint response, gpointer) noexcept
{
    if (response == OpenFolder) {
        // The folder is the one from the last successful report; after a failure none is stored
        // and the button is hidden.
        if (const auto* folder = static_cast<const char*>(g_object_get_data(G_OBJECT(bar), FolderKey))) {
            // If the path cannot be made into a file URI, the click does nothing.
            GCharPtr uri(g_filename_to_uri(folder, nullptr, nullptr));
            GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(bar));
            if (uri)
                openOutside(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, uri.get());
        }
        return;
    }
    gtk_widget_hide(GTK_WIDGET(bar)); // the close button
}

void show(GtkWidget* bar, GtkMessageType type, const std::string& text, const char* folder) noexcept
{
    // A null bar, as from a download whose window is gone, shows nothing.
    if (!bar)
        return;
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), type);
    gtk_label_set_text(GTK_LABEL(g_object_get_data(G_OBJECT(bar), LabelKey)), text.c_str());
    // Setting the data frees the previous copy with g_free, so each report replaces the one
    // before; a null folder clears it.
    g_object_set_data_full(G_OBJECT(bar), FolderKey, folder ? g_strdup(folder) : nullptr, g_free);
    gtk_widget_set_visible(GTK_WIDGET(g_object_get_data(G_OBJECT(bar), OpenKey)), folder != nullptr);
    gtk_widget_show(bar);
}

} // namespace

GtkWidget* newDownloadBar()
{
    // Its colours are the page's, from the window's theme (window_theme.hpp).
    GtkWidget* bar = gtk_info_bar_new();
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
    GtkWidget* open = gtk_info_bar_add_button(GTK_INFO_BAR(bar), "_Ordner öffnen", OpenFolder);
    g_object_set_data(G_OBJECT(bar), OpenKey, open);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE); // the path can be copied
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
    // The label is shown on its own because no-show-all on the bar keeps show_all from reaching
    // it.
    gtk_widget_show(label);
    g_object_set_data(G_OBJECT(bar), LabelKey, label);
    g_signal_connect(bar, "response", G_CALLBACK(onResponse), nullptr);
    // Only show() makes the bar appear; show_all on the window leaves it hidden.
    gtk_widget_set_no_show_all(bar, TRUE);
    return bar;
}

GtkWidget* downloadBarOf(GtkWidget* widget)
{
    GtkWidget* toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    // This is null for a window without an attached bar.
    return toplevel ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(toplevel), BarKey)) : nullptr;
}

void attachDownloadBar(GtkWidget* window, GtkWidget* bar) { g_object_set_data(G_OBJECT(window), BarKey, bar); }

void showDownloadSaved(GtkWidget* bar, const std::filesystem::path& file) noexcept
{
    try {
        // For /home/u/Downloads/a.pdf the text is „a.pdf“ gespeichert in /home/u/Downloads, and
        // the folder is /home/u/Downloads.
        const std::string text =
            "\u201e" + file.filename().string() + "\u201c gespeichert in " + file.parent_path().string();
        g_message("download saved: %s", file.c_str());
        show(bar, GTK_MESSAGE_INFO, text, file.parent_path().c_str());
    } catch (...) {
    }
}

void showDownloadFailed(GtkWidget* bar, const std::string& name, const std::string& reason) noexcept
{
    try {
        const std::string text = "\u201e" + name + "\u201c wurde nicht gespeichert: " + reason;
        g_message("download failed: %s", text.c_str());
        // With a null folder, the button is hidden and the earlier folder is dropped.
        show(bar, GTK_MESSAGE_ERROR, text, nullptr);
    } catch (...) {
    }
}

} // namespace kistenbote::platform::gtk
