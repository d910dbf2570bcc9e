// File chooser with the input's accepted types as its filter.
#include "platform/gtk/file_chooser.hpp"

#include "platform/file_types.hpp"
#include "platform/gtk/gobject_ptr.hpp"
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

// One chooser for one request, from the page's ask to the user's answer.
struct Choice {
    GObjectPtr<WebKitFileChooserRequest> request;
    GObjectPtr<GtkFileChooserNative> chooser;
};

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

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) noexcept
{
    std::unique_ptr<Choice> choice(static_cast<Choice*>(data));
    WebKitFileChooserRequest* request = choice->request.get();
    if (response != GTK_RESPONSE_ACCEPT) {
        webkit_file_chooser_request_cancel(request);
        return;
    }
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<const gchar*> names;
    for (GSList* file = files; file; file = file->next)
        names.push_back(static_cast<const gchar*>(file->data));
    names.push_back(nullptr);
    if (names.size() > 1)
        webkit_file_chooser_request_select_files(request, names.data());
    else
        webkit_file_chooser_request_cancel(request);
    g_slist_free_full(files, g_free);
}

void show(WebKitWebView* view, WebKitFileChooserRequest* request, const std::string& accept)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    auto choice = std::make_unique<Choice>();
    choice->request = retain(request);
    choice->chooser = adopt(gtk_file_chooser_native_new(
        webkit_file_chooser_request_get_select_multiple(request) ? "Dateien auswählen" : "Datei auswählen",
        GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Öffnen",
        "_Abbrechen"));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(choice->chooser.get());
    gtk_file_chooser_set_select_multiple(chooser, webkit_file_chooser_request_get_select_multiple(request));
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (const auto types = filterForAccept(accept)) {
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
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(choice->chooser.get()), TRUE);
    GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(choice->chooser.get());
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), choice.release());
    gtk_native_dialog_show(dialog);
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
