// kistenbote-file-chooser-probe: a GTK module for the desktop tests, loaded
// into the program with GTK_MODULES=<path of this module>. For every file
// chooser dialog that shows, it writes one line to standard error,
//   file chooser: {"filters":[{"name":"…","rules":"…"},…],"current":"…"}
// (rules as GLib prints the filter), then cancels the dialog, so a case can read
// what the user was offered without a way to look into the window from outside.
// With KISTENBOTE_PROBE_CHOOSE=<n>:<file>, the n-th chooser (from 1) picks that
// file instead, as a user who selects it and presses "Öffnen".
#include <gtk/gtk.h>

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

gboolean onMap(GSignalInvocationHint*, guint, const GValue* values, gpointer)
{
    GObject* widget = static_cast<GObject*>(g_value_get_object(&values[0]));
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
    if (const std::string file = fileToChoose(++shown); !file.empty()) {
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
