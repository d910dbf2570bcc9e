// kistenbote-file-chooser-probe: a GTK module for the desktop tests, loaded
// into the program with GTK_MODULES=<path of this module>. For every file
// chooser dialog that shows, it writes one line to standard error,
//   file chooser: {"filters":[{"name":"…","rules":"…"},…],"current":"…"}
// (rules as GLib prints the filter), then cancels the dialog, so a case can read
// what the user was offered without a way to look into the window from outside.
// With KISTENBOTE_PROBE_CHOOSE=<n>:<file>, the n-th chooser (from 1) picks that
// file instead, as a user who selects it and presses "Öffnen".
// With KISTENBOTE_PROBE_LEAVE_OPEN set, choosers stay open for the case to answer.
// With KISTENBOTE_PROBE_PAGE_SCRIPT=<file>, the body of an async function in
// that file runs once in the first view's page when its first load has
// finished (the product runs no test script otherwise); its result goes to
// standard error as "page script: <result>".
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

std::string quoted(const char* text)
{
    gchar* escaped = g_strescape(text ? text : "", nullptr);
    std::string result = std::string("\"") + escaped + "\"";
    g_free(escaped);
    return result;
}

std::string described(GtkFileFilter* filter)
{
    GVariant* whole = gtk_file_filter_to_gvariant(filter);
    GVariant* rules = g_variant_get_child_value(whole, 1);
    gchar* printed = g_variant_print(rules, FALSE);
    std::string text = "{\"name\":";
    text += quoted(gtk_file_filter_get_name(filter));
    text += ",\"rules\":";
    text += quoted(printed);
    text += "}";
    g_free(printed);
    g_variant_unref(rules);
    g_variant_unref(whole);
    return text;
}

int shown = 0;

gboolean cancel(gpointer dialog)
{
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    g_object_unref(dialog);
    return G_SOURCE_REMOVE;
}

gboolean accept(gpointer dialog)
{
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_object_unref(dialog);
    return G_SOURCE_REMOVE;
}

// The file the n-th chooser is to pick, or empty.
std::string fileToChoose(int n)
{
    const char* wanted = g_getenv("KISTENBOTE_PROBE_CHOOSE");
    if (!wanted)
        return {};
    const std::string spec = wanted;
    const auto colon = spec.find(':');
    if (colon == std::string::npos || spec.substr(0, colon) != std::to_string(n))
        return {};
    return spec.substr(colon + 1);
}

void onPageScriptDone(GObject* view, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    gchar* text = value ? jsc_value_to_string(value) : g_strdup(error ? error->message : "?");
    g_printerr("page script: %s\n", text);
    g_free(text);
    if (value)
        g_object_unref(value);
    if (error)
        g_error_free(error);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(onLoadChanged), nullptr);
    gchar* body = nullptr;
    if (!g_file_get_contents(g_getenv("KISTENBOTE_PROBE_PAGE_SCRIPT"), &body, nullptr, nullptr)) {
        g_printerr("page script: unreadable\n");
        return;
    }
    webkit_web_view_call_async_javascript_function(view, body, -1, nullptr, nullptr, nullptr, nullptr, onPageScriptDone,
                                                   nullptr);
    g_free(body);
}

bool pageScriptPlaced = false;

gboolean onMap(GSignalInvocationHint*, guint, const GValue* values, gpointer)
{
    GObject* widget = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (WEBKIT_IS_WEB_VIEW(widget) && !pageScriptPlaced && g_getenv("KISTENBOTE_PROBE_PAGE_SCRIPT")) {
        pageScriptPlaced = true;
        g_signal_connect(widget, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
        return TRUE;
    }
    if (!GTK_IS_FILE_CHOOSER_DIALOG(widget))
        return TRUE;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    std::string line = "file chooser: {\"filters\":[";
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    for (GSList* f = filters; f; f = f->next) {
        if (f != filters)
            line += ",";
        line += described(GTK_FILE_FILTER(f->data));
    }
    g_slist_free(filters);
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    line += "],\"current\":";
    line += current ? quoted(gtk_file_filter_get_name(current)) : std::string("null");
    line += "}";
    g_printerr("%s\n", line.c_str());
    const std::string file = fileToChoose(++shown);
    if (g_getenv("KISTENBOTE_PROBE_LEAVE_OPEN"))
        return TRUE;
    if (!file.empty()) {
        gtk_file_chooser_select_filename(chooser, file.c_str());
        g_timeout_add(1000, accept, g_object_ref(widget)); // the folder loads first
    } else {
        g_timeout_add(300, cancel, g_object_ref(widget));
    }
    return TRUE;
}

} // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***)
{
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, onMap, nullptr, nullptr);
}
