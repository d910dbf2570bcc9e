// Download destinations.
#include "platform/gtk/downloads.hpp"

#include "platform/download_name.hpp"
#include "platform/gtk/gobject_ptr.hpp"

#include <filesystem>
#include <system_error>

namespace kistenbote::platform::gtk {
namespace {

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

gboolean onDecideDestination(WebKitDownload* download, const gchar* suggestedName, gpointer)
{
    const auto folder = downloadFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    auto destination = uniqueDownloadPath(folder, suggestedName ? suggestedName : "", taken);
    GError* raw = nullptr;
    GCharPtr uri(destination ? g_filename_to_uri(destination.value().c_str(), nullptr, &raw) : nullptr);
    GErrorPtr error(raw);
    if (!uri) {
        g_warning("download not saved: %s", destination ? error->message : destination.failure().message.c_str());
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE); // a file that appeared meanwhile fails the download
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void onDownloadFailed(WebKitDownload* download, GError* error, gpointer)
{
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        g_warning("download of %s failed: %s", webkit_uri_request_get_uri(webkit_download_get_request(download)),
                  error->message);
}

} // namespace

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), nullptr);
}

} // namespace kistenbote::platform::gtk
