// Script dialogs drawn by the host.
#include "platform/gtk/script_dialogs.hpp"

#include <gtk/gtk.h>

#include <new>

namespace kistenbote::platform::gtk {
namespace {

constexpr const char* EntryKey = "kistenbote-prompt-entry";

// The page's dialog until it is answered: answered at most once, and always,
// also when the window goes away with the question open.
struct Pending {
    WebKitScriptDialog* dialog;
    bool answered = false;
};

void finish(Pending& pending) noexcept
{
    if (!pending.answered) {
        pending.answered = true;
        webkit_script_dialog_close(pending.dialog);
    }
}

void releasePending(gpointer data, GClosure*) noexcept
{
    auto* pending = static_cast<Pending*>(data);
    finish(*pending); // unanswered: confirm gives false, prompt gives null
    webkit_script_dialog_unref(pending->dialog);
    delete pending;
}

void onAnswered(GtkDialog* box, gint response, gpointer data) noexcept
{
    auto* pending = static_cast<Pending*>(data);
    if (response == GTK_RESPONSE_OK) {
        switch (webkit_script_dialog_get_dialog_type(pending->dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(pending->dialog, TRUE);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            if (auto* entry = static_cast<GtkEntry*>(g_object_get_data(G_OBJECT(box), EntryKey)))
                webkit_script_dialog_prompt_set_text(pending->dialog, gtk_entry_get_text(entry));
            break;
        default:
            break;
        }
    }
    finish(*pending);
    gtk_widget_destroy(GTK_WIDGET(box));
}

} // namespace

gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) noexcept
{
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM &&
        type != WEBKIT_SCRIPT_DIALOG_PROMPT)
        return FALSE; // the page asks nothing before leaving; anything else keeps WebKit's own

    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    // Primary text only: GTK sets it in plain weight, as the page wrote it.
    GtkWidget* box =
        gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                               GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), "Kistenbote");
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT)
        gtk_dialog_add_button(GTK_DIALOG(box), "_Abbrechen", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        GtkWidget* entry = gtk_entry_new();
        const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
        gtk_entry_set_text(GTK_ENTRY(entry), text ? text : "");
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), entry, FALSE, FALSE, 0);
        gtk_widget_show(entry);
        g_object_set_data(G_OBJECT(box), EntryKey, entry);
    }
    auto* pending = new (std::nothrow) Pending{webkit_script_dialog_ref(dialog)};
    if (!pending) {
        webkit_script_dialog_unref(dialog);
        gtk_widget_destroy(box);
        return FALSE;
    }
    // The closure's release answers a question left open when the box is destroyed unanswered.
    g_signal_connect_data(box, "response", G_CALLBACK(onAnswered), pending, releasePending, GConnectFlags{});
    gtk_widget_show(box);
    return TRUE;
}

} // namespace kistenbote::platform::gtk
