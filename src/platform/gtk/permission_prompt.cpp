// The camera/microphone prompt and the other permission decisions.
#include "platform/gtk/permission_prompt.hpp"

#include "platform/gtk/gobject_ptr.hpp"

#include <gtk/gtk.h>

namespace kistenbote::platform::gtk {
namespace {

// A request that asks for both devices is named as both; otherwise the video flag picks the
// camera, and every other case, including a request with neither flag set, is named as the
// microphone.
const char* deviceText(WebKitUserMediaPermissionRequest* request)
{
    const bool audio = webkit_user_media_permission_is_for_audio_device(request);
    const bool video = webkit_user_media_permission_is_for_video_device(request);
    if (audio && video)
        return "Kamera und Mikrofon";
    return video ? "die Kamera" : "das Mikrofon";
}

// Only the Erlauben button grants; Ablehnen, Escape and closing the window all come here with some
// other response and deny. Destroying the dialog then releases the reference the signal holds on
// the request.
void onPromptAnswered(GtkDialog* dialog, gint response, gpointer request)
{
    auto* permission = WEBKIT_PERMISSION_REQUEST(request);
    if (response == GTK_RESPONSE_ACCEPT)
        webkit_permission_request_allow(permission);
    else
        webkit_permission_request_deny(permission);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Non-modal for the event loop: the page keeps running while the user decides.
// Should the window go away first, dropping the last reference denies.
void askForMediaDevices(WebKitWebView* view, WebKitUserMediaPermissionRequest* request)
{
    // The view may not sit in a window yet; then the dialog opens with no parent.
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Zugriff auf %s erlauben?", deviceText(request));
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "Kistenbote möchte %s verwenden.",
                                             deviceText(request));
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Ablehnen", GTK_RESPONSE_REJECT, "_Erlauben", GTK_RESPONSE_ACCEPT,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT); // Enter never grants
    gtk_window_set_title(GTK_WINDOW(dialog), "Kistenbote");
    // The signal keeps its own reference to the request, dropped by the closure's destroy notify
    // when the dialog goes, so the request stays valid until it is answered.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(onPromptAnswered), g_object_ref(request),
        [](gpointer data, GClosure*) { g_object_unref(data); }, GConnectFlags{});
    gtk_widget_show(dialog);
}

} // namespace

// TRUE tells WebKit the request is handled here and its answer may come later; FALSE leaves it to
// other handlers and the default.
gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer)
{
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        askForMediaDevices(view, WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
        return TRUE;
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        // Clipboard access is granted without asking the user.
        webkit_permission_request_allow(request);
        return TRUE;
    }
    return FALSE; // everything else: WebKit's default, which denies
}

} // namespace kistenbote::platform::gtk
