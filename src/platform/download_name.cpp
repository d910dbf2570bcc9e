// Download file names.
#include "platform/download_name.hpp"

namespace kistenbote::platform {

std::string safeDownloadName(std::string_view suggested)
{
    // Only what follows the last "/" or "\" is kept: "a/b\c.txt" gives "c.txt", and "dir/" leaves
    // nothing, so the result is "download".
    if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);

    std::string name;
    for (const char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7F become "_". Bytes from 0x80 up stay, so UTF-8 names pass
        // unchanged.
        name += (byte < 0x20 || byte == 0x7f) ? '_' : c;
    }
    // Only spaces are trimmed, at both ends; tabs and other control bytes are already "_".
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return "download";
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    // These two names would mean the folder itself or its parent.
    if (name == "." || name == "..")
        return "download";
    return name;
}

base::Result<std::filesystem::path> uniqueDownloadPath(const std::filesystem::path& folder, std::string_view suggested,
                                                       const std::function<bool(const std::filesystem::path&)>& exists)
{
    const std::string name = safeDownloadName(suggested);
    if (auto path = folder / name; !exists(path))
        return path;

    // The counter goes before the extension; a leading dot starts no extension.
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();

    constexpr int MaxAttempts = 10000;
    // Counters run from 1 to 9999; when all of these are taken, the result is a failure.
    for (int n = 1; n < MaxAttempts; ++n) {
        auto path = folder / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!exists(path))
            return path;
    }
    return base::fail("no free file name for \"" + name + "\" in " + folder.string());
}

std::string unwritableFolderReason(const std::filesystem::path& folder)
{
    return "In den Ordner " + folder.string() + " lässt sich nicht schreiben.";
}

base::Result<std::filesystem::path> chooseDownloadDestination(const std::filesystem::path& folder,
                                                              std::string_view suggested,
                                                              const DownloadFolderAccess& access) noexcept
{
    try {
        // The steps run in this order, so a missing folder is reported before an unwritable one,
        // and names are probed only in a folder that can be used.
        if (!access.ensureFolder(folder))
            return base::fail("Der Download-Ordner " + folder.string() + " fehlt und lässt sich nicht anlegen.");
        // Checked here, where the reason is known: the web view reports a file
        // it cannot create only as a cancelled load.
        if (!access.writable(folder))
            return base::fail(unwritableFolderReason(folder));
        auto destination = uniqueDownloadPath(folder, suggested, access.taken);
        // The failure text of uniqueDownloadPath is replaced by a reason in German that the user
        // reads.
        if (!destination)
            return base::fail("Im Ordner " + folder.string() + " ist kein freier Dateiname mehr.");
        return destination;
    } catch (...) {
        // Exceptions from the callbacks or from allocation end here as the general reason.
        return base::fail(NoDestinationReason);
    }
}

} // namespace kistenbote::platform
