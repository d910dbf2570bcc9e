// Download destinations and outcomes.
#include "platform/gtk/downloads.hpp"

#include "platform/download_name.hpp"
#include "platform/gtk/download_bar.hpp"
#include "platform/gtk/gobject_ptr.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kistenbote::platform::gtk {
namespace {

// Set once the user has been told of a failure: "finished" follows "failed".
constexpr const char* FailedKey = "kistenbote-download-failed";
constexpr const char* NameKey = "kistenbote-download-name";

std::filesystem::path downloadFolder()
{
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
        return folder;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

bool taken(const std::filesystem::path& path)
{
    std::error_code error;
    // symlink_status: a dangling link counts as taken, so nothing is written through it.
    const auto status = std::filesystem::symlink_status(path, error);
    return error ? status.type() != std::filesystem::file_type::not_found : std::filesystem::exists(status);
}

std::string nameOf(WebKitDownload* download)
{
    const auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(download), NameKey));
    return name ? name : "Download";
}

// The bar of the window whose view started the download; none once it is gone.
GtkWidget* barFor(WebKitDownload* download)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    return view ? downloadBarOf(GTK_WIDGET(view)) : nullptr;
}

void reportFailure(WebKitDownload* download, const std::string& reason)
{
    GtkWidget* bar = barFor(download);
    g_object_set_data(G_OBJECT(download), FailedKey, GINT_TO_POINTER(1));
    showDownloadFailed(bar, nameOf(download), reason);
}

bool ensureFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

// Permission bits, a read-only mount and an immutable folder all answer
// here, for root too; a full disk shows only when the data is written.
bool writable(const std::filesystem::path& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void refuse(WebKitDownload* download, const std::string& reason) noexcept
{
    try {
        reportFailure(download, reason);
    } catch (...) {
        g_message("download refused: %s", reason.c_str());
    }
    webkit_download_cancel(download);
}

gboolean onDecideDestination(WebKitDownload* download, const gchar* suggestedName, gpointer) noexcept
{
    try {
        const std::string suggested = suggestedName ? suggestedName : "";
        g_object_set_data_full(G_OBJECT(download), NameKey, g_strdup(safeDownloadName(suggested).c_str()), g_free);
        const auto folder = downloadFolder();
        auto destination = chooseDownloadDestination(folder, suggested, {ensureFolder, writable, taken});
        if (!destination) {
            refuse(download, destination.failure().message);
            return TRUE;
        }
        GCharPtr uri(g_filename_to_uri(destination.value().c_str(), nullptr, nullptr));
        if (!uri) {
            refuse(download, NoDestinationReason);
            return TRUE;
        }
        webkit_download_set_allow_overwrite(download, FALSE); // a file that appeared meanwhile fails the download
        webkit_download_set_destination(download, uri.get());
    } catch (...) {
        refuse(download, NoDestinationReason);
    }
    return TRUE;
}

void onDownloadFailed(WebKitDownload* download, GError* error, gpointer) noexcept
{
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        return;
    g_message("download of %s failed: %s", webkit_uri_request_get_uri(webkit_download_get_request(download)),
              error->message);
    if (g_object_get_data(G_OBJECT(download), FailedKey))
        return;
    try {
        // WebKit's own text is English, and a file it cannot create reads as
        // a cancelled load: the reason is found and said here.
        const auto folder = downloadFolder();
        std::error_code missing;
        const bool folderFault = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION) ||
                                 !std::filesystem::is_directory(folder, missing) || !writable(folder);
        reportFailure(download, folderFault ? unwritableFolderReason(folder)
                                            : std::string("Die Daten kamen nicht vollständig an."));
    } catch (...) {
    }
}

void onDownloadFinished(WebKitDownload* download, gpointer) noexcept
{
    if (g_object_get_data(G_OBJECT(download), FailedKey))
        return;
    const char* destination = webkit_download_get_destination(download);
    GCharPtr file(destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr);
    if (file)
        showDownloadSaved(barFor(download), file.get());
}

} // namespace

void followDownload(WebKitDownload* download) noexcept
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(onDownloadFinished), nullptr);
}

} // namespace kistenbote::platform::gtk
