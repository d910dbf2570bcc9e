// Hand-off of outside addresses to the desktop's handlers.
#include "platform/gtk/outside_links.hpp"

#include "platform/gtk/gobject_ptr.hpp"

#include <memory>

namespace kistenbote::platform::gtk {
namespace {

// One hand-off in flight: the address, and the window to put a failure over,
// held weakly, since the user may close it before the launch has finished.
class Launch {
public:
    Launch(GtkWindow* parent, std::string address) : address_(std::move(address)) { g_weak_ref_init(&parent_, parent); }
    ~Launch() { g_weak_ref_clear(&parent_); }
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    const std::string& address() const { return address_; }
    GObjectPtr<GtkWindow> parent() { return GObjectPtr<GtkWindow>(static_cast<GtkWindow*>(g_weak_ref_get(&parent_))); }

private:
    std::string address_;
    GWeakRef parent_;
};

// The one warning on screen, while it shows: failures that follow name their
// address in it instead of stacking a window each.
GtkWidget* shownWarning = nullptr;

void sayNoProgram(GtkWidget* dialog, const std::string& address)
{
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "Für \u201e%s\u201c ist kein Programm eingerichtet, oder es ließ sich "
                                             "nicht starten.",
                                             address.c_str());
}

void showNoProgram(GtkWindow* parent, const std::string& address)
{
    if (shownWarning) {
        sayNoProgram(shownWarning, address);
        gtk_window_present(GTK_WINDOW(shownWarning));
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                               GTK_BUTTONS_OK, "Die Adresse lässt sich nicht öffnen.");
    sayNoProgram(dialog, address);
    gtk_window_set_title(GTK_WINDOW(dialog), "Kistenbote");
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    shownWarning = dialog;
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&shownWarning));
    gtk_widget_show(dialog);
}

void onLaunched(GObject*, GAsyncResult* result, gpointer data) noexcept
{
    std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &raw))
        return;
    GErrorPtr error(raw);
    // The toolkit's reason is English and technical: it goes to the log only.
    g_message("no program opened %s: %s", launch->address().c_str(), error ? error->message : "unknown reason");
    try {
        auto parent = launch->parent();
        showNoProgram(parent.get(), launch->address());
    } catch (...) {
    }
}

} // namespace

void openOutside(GtkWindow* parent, const std::string& address) noexcept
{
    try {
        GdkDisplay* display = parent ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
        auto context = adopt(display ? gdk_display_get_app_launch_context(display) : nullptr);
        auto launch = std::make_unique<Launch>(parent, address);
        const std::string& uri = launch->address();
        g_app_info_launch_default_for_uri_async(uri.c_str(), context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr,
                                                nullptr, onLaunched, launch.release());
    } catch (...) {
        g_message("no program opened %s: out of memory", address.c_str());
    }
}

} // namespace kistenbote::platform::gtk
