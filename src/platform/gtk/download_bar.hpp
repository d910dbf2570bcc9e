// The strip above a window's web view that says what became of a download:
// the file's name and folder with a button that opens the folder, or why it
// was not saved. WebKitGTK shows nothing of its own.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

namespace kistenbote::platform::gtk {

// A hidden bar; show_all on its window leaves it hidden until a report.
GtkWidget* newDownloadBar();

// Makes bar the one that reports the downloads of window's views.
void attachDownloadBar(GtkWidget* window, GtkWidget* bar);

// The bar of the window that holds widget, or nullptr.
GtkWidget* downloadBarOf(GtkWidget* widget);

// Each report replaces the one before; the bar stays until the user closes it.
void showDownloadSaved(GtkWidget* bar, const std::filesystem::path& file) noexcept;
void showDownloadFailed(GtkWidget* bar, const std::string& name, const std::string& reason) noexcept;

} // namespace kistenbote::platform::gtk
