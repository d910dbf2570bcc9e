// File chooser with the input's accepted types as its filter.
#include "platform/gtk/file_chooser.hpp"

#include "platform/file_types.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/window_setup.hpp"
#include "platform/gtk/window_theme.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace kistenbote::platform::gtk {
namespace {

// Read once: a chooser opened some other way (no click) does not get the
// types of an input clicked before, nor does one after a click the page
// cancelled, which opened no chooser of its own.
constexpr const char* TakeAccept = "(() => { const n = globalThis.kistenboteAccept; globalThis.kistenboteAccept = null;"
                                   " return n && !n.click.defaultPrevented ? n.accept : ''; })()";

// One chooser for one request, from the page's ask to the user's answer; the
// request is answered once, and cancelled when the chooser goes unanswered.
struct Choice {
    GObjectPtr<WebKitFileChooserRequest> request;
    bool answered = false;
};

void releaseChoice(gpointer data, GClosure*) noexcept
{
    std::unique_ptr<Choice> choice(static_cast<Choice*>(data));
    if (!choice->answered)
        webkit_file_chooser_request_cancel(choice->request.get());
}

// The types of the input, else the media types the web view knows of.
std::string acceptedTypes(WebKitFileChooserRequest* request, const std::string& noted)
{
    if (!noted.empty())
        return noted;
    std::string accept;
    if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request))
        for (int i = 0; types[i]; ++i)
            accept += std::string(i ? "," : "") + types[i];
    return accept;
}

void onResponse(GtkDialog* dialog, gint response, gpointer data) noexcept
{
    auto* choice = static_cast<Choice*>(data);
    if (choice->answered)
        return;
    WebKitFileChooserRequest* request = choice->request.get();
    choice->answered = true;
    GSList* files =
        response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)) : nullptr;
    try {
        std::vector<const gchar*> names;
        for (GSList* file = files; file; file = file->next)
            names.push_back(static_cast<const gchar*>(file->data));
        names.push_back(nullptr);
        if (names.size() > 1)
            webkit_file_chooser_request_select_files(request, names.data());
        else
            webkit_file_chooser_request_cancel(request);
    } catch (...) {
        webkit_file_chooser_request_cancel(request);
    }
    g_slist_free_full(files, g_free);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The chooser asks for a size of its own (about 80 by 60 characters, or the
// last one the user gave it), larger than a 1024 x 768 screen; without a
// window manager it would reach off the screen with its buttons. It is made
// to fit the work area, down to its smallest size: when it is realized, so that
// it is placed by that size, and when it is mapped, since it asks again then.
void fitWorkArea(GtkWidget* dialog, gpointer) noexcept
{
    const auto area = workAreaOf(GTK_WINDOW(dialog));
    if (!area)
        return;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(dialog), &width, &height);
    GtkRequisition least{};
    gtk_widget_get_preferred_size(dialog, &least, nullptr);
    const WindowSize fitted =
        firstWindowSize({width, height}, {least.width, least.height}, WindowSize{area->width, area->height});
    if (fitted != WindowSize{width, height})
        gtk_window_resize(GTK_WINDOW(dialog), fitted.width, fitted.height);
}

void show(WebKitWebView* view, WebKitFileChooserRequest* request, const std::string& accept)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    const auto types = filterForAccept(accept); // what may throw comes before the dialog
    auto choice = std::make_unique<Choice>();
    choice->request = retain(request);
    // The toolkit's own dialog, not the native one: its size is the host's to fit.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        webkit_file_chooser_request_get_select_multiple(request) ? "Dateien auswählen" : "Datei auswählen",
        GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Abbrechen",
        GTK_RESPONSE_CANCEL, "_Öffnen", GTK_RESPONSE_ACCEPT, nullptr);
    // From here on the dialog answers the request: by the user's choice, or
    // with a cancel when it goes unanswered.
    g_signal_connect_data(dialog, "response", G_CALLBACK(onResponse), choice.release(), releaseChoice, GConnectFlags{});
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, webkit_file_chooser_request_get_select_multiple(request));
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (types) {
        GtkFileFilter* matching = gtk_file_filter_new(); // floating: the chooser takes it
        gtk_file_filter_set_name(matching, types->name.c_str());
        for (const auto& pattern : types->patterns)
            gtk_file_filter_add_pattern(matching, pattern.c_str());
        for (const auto& type : types->mimeTypes)
            gtk_file_filter_add_mime_type(matching, type.c_str());
        gtk_file_chooser_add_filter(chooser, matching);
        GtkFileFilter* all = gtk_file_filter_new();
        gtk_file_filter_set_name(all, AllFilesFilterName);
        gtk_file_filter_add_pattern(all, "*");
        gtk_file_chooser_add_filter(chooser, all);
        gtk_file_chooser_set_filter(chooser, matching);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    g_signal_connect_after(dialog, "realize", G_CALLBACK(fitWorkArea), nullptr);
    g_signal_connect_after(dialog, "map", G_CALLBACK(fitWorkArea), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
}

struct Pending {
    GObjectPtr<WebKitFileChooserRequest> request;
};

void onAcceptTaken(GObject* source, GAsyncResult* result, gpointer data) noexcept
{
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    auto* view = WEBKIT_WEB_VIEW(source);
    try {
        std::string noted;
        GError* raw = nullptr;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &raw)) {
            if (jsc_value_is_string(value)) {
                GCharPtr text(jsc_value_to_string(value));
                noted = text ? text.get() : "";
            }
            g_object_unref(value);
        }
        GErrorPtr error(raw);
        show(view, pending->request.get(), acceptedTypes(pending->request.get(), noted));
    } catch (...) {
        webkit_file_chooser_request_cancel(pending->request.get());
    }
}

} // namespace

void watchFileInputs(WebKitUserContentManager* manager, const std::string& origin)
{
    GCharPtr quoted(g_strescape(origin.c_str(), nullptr));
    // Capturing, so it runs before the input opens the chooser. A click on a
    // file input counts when the user made it, or when the page's handler of
    // the user's own event made it (the input.click() of a hidden input): a
    // script's click at any other time would label the next chooser. Every
    // other press, key or click of the user's makes an older note stale.
    GCharPtr source(g_strdup_printf(
        "(() => {"
        "  if (!location.href.startsWith(\"%s\" + '/')) return;"
        "  const isFileInput = (t) => t instanceof HTMLInputElement && t.type === 'file';"
        "  let users = null;"
        "  const seen = (event) => {"
        "    if (!event.isTrusted) return;"
        "    users = event;"
        "    if (!isFileInput(event.target) && ['pointerdown', 'mousedown', 'keydown', 'click'].includes(event.type))"
        "      globalThis.kistenboteAccept = null;"
        "  };"
        "  for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click', 'keydown', 'keypress',"
        "                      'keyup', 'touchend'])"
        "    window.addEventListener(type, seen, true);"
        "  document.addEventListener('click', (event) => {"
        "    const input = event.target;"
        "    if (!isFileInput(input)) return;"
        "    const fromUser = event.isTrusted || (users !== null && users.eventPhase !== Event.NONE);"
        "    globalThis.kistenboteAccept = fromUser ? {accept: String(input.accept || ''), click: event} : null;"
        "  }, true);"
        "})();",
        quoted.get()));
    WebKitUserScript* script = webkit_user_script_new_for_world(source.get(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                HostScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) noexcept
{
    try {
        auto pending = std::make_unique<Pending>();
        pending->request = retain(request);
        webkit_web_view_evaluate_javascript(view, TakeAccept, -1, HostScriptWorld, nullptr, nullptr, onAcceptTaken,
                                            pending.release());
    } catch (...) {
        webkit_file_chooser_request_cancel(request);
    }
    return TRUE;
}

} // namespace kistenbote::platform::gtk
