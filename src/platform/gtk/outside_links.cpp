// Hand-off of outside addresses to the desktop's handlers.
#include "platform/gtk/outside_links.hpp"

#include "platform/gtk/gobject_ptr.hpp"

namespace kistenbote::platform::gtk {

void openOutside(GtkWindow* parent, const std::string& address) noexcept
{
    // The plain GIO call: gtk_show_uri_on_window with a parent launches
    // asynchronously and reports success before it knows of a handler.
    GdkDisplay* display = parent ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
    auto context = adopt(display ? gdk_display_get_app_launch_context(display) : nullptr);
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(address.c_str(), context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr,
                                          &raw))
        return;
    GErrorPtr error(raw);
    // The toolkit's reason is English and technical: it goes to the log only.
    g_message("no program opened %s: %s", address.c_str(), error ? error->message : "unknown reason");
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                               GTK_BUTTONS_OK, "Die Adresse lässt sich nicht öffnen.");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "Für \u201e%s\u201c ist kein Programm eingerichtet, oder es ließ sich "
                                             "nicht starten.",
                                             address.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Kistenbote");
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

} // namespace kistenbote::platform::gtk
