// Hand-off of outside addresses to the desktop's handlers.
#include "platform/gtk/outside_links.hpp"

#include "platform/gtk/gobject_ptr.hpp"

namespace kistenbote::platform::gtk {

void openOutside(GtkWindow* parent, const std::string& address) noexcept
{
    GError* raw = nullptr;
    if (gtk_show_uri_on_window(parent, address.c_str(), GDK_CURRENT_TIME, &raw))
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
