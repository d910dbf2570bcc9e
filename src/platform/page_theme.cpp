// Theme file, theme reports and the download bar's colours.
#include "platform/page_theme.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace kistenbote::platform {
namespace {

double channel(std::uint8_t value)
{
    const double c = value / 255.0;
    // Converts an sRGB channel to linear light: 0 gives 0, 255 gives 1.0; small values are scaled
    // linearly below the threshold.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(base::RgbColor colour)
{
    // The weights add up to 1, so white's luminance is 1 and black's 0.
    return 0.2126 * channel(colour.red) + 0.7152 * channel(colour.green) + 0.0722 * channel(colour.blue);
}

} // namespace

PageTheme parseThemeFile(std::string_view content)
{
    // Only one trailing '\n' is dropped: "light\n" is light, "light\n\n" dark.
    if (content.ends_with('\n'))
        content.remove_suffix(1);
    return content == "light" ? PageTheme::Light : PageTheme::Dark;
}

std::string themeFileContent(PageTheme theme) { return theme == PageTheme::Light ? "light\n" : "dark\n"; }

PageTheme readThemeFile(const std::filesystem::path& file)
{
    // O_NOFOLLOW makes a link fail to open, which reads as dark; O_NONBLOCK keeps a FIFO in that
    // place from blocking the read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return PageTheme::Dark;
    // One byte past the limit, so a longer file is detected: filled reaching 65 means more than 64
    // bytes.
    std::array<char, ThemeFileMaxBytes + 1> buffer{};
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        // Reads until the buffer is full, end of file or an error other than EINTR; after an
        // error, what was read so far is parsed.
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (filled > ThemeFileMaxBytes)
        return PageTheme::Dark;
    return parseThemeFile(std::string_view(buffer.data(), filled));
}

base::Result<void> writeThemeFile(const std::filesystem::path& file, PageTheme theme)
{
    // Each cause is taken from the call that failed: a later call (close,
    // unlink) may change errno, and a short write sets none.
    const auto failed = [&](const char* step, int cause) {
        return base::fail("cannot " + std::string(step) + " " + file.string() + ": " + std::strerror(cause));
    };
    std::string temporary = file.string() + ".XXXXXX";
    // mkstemp rewrites the XXXXXX in place, so temporary then names the real file used by unlink
    // and rename.
    const int fd = ::mkstemp(temporary.data()); // mode 0600
    if (fd < 0)
        return failed("write", errno);
    const std::string content = themeFileContent(theme);
    int cause = 0;
    for (std::size_t done = 0; done < content.size() && cause == 0;) {
        const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        if (put > 0)
            done += static_cast<std::size_t>(put);
        else if (put < 0 && errno != EINTR)
            cause = errno;
        else if (put == 0)
            cause = ENOSPC; // nothing more fits
    }
    // A failing close counts only when every write succeeded, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && cause == 0)
        cause = errno;
    if (cause != 0) {
        ::unlink(temporary.c_str());
        return failed("write", cause);
    }
    // The temporary sits in the same folder, so rename swaps the file whole and readers see the
    // old or the new content.
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int renameCause = errno;
        ::unlink(temporary.c_str());
        return failed("replace", renameCause);
    }
    return {};
}

std::optional<PageTheme> themeFromPage(std::string_view reported)
{
    if (reported == "light")
        return PageTheme::Light;
    if (reported == "dark")
        return PageTheme::Dark;
    return std::nullopt;
}

const base::PageColours& coloursOf(const base::PagePalette& palette, PageTheme theme)
{
    return theme == PageTheme::Light ? palette.light : palette.dark;
}

double contrastRatio(base::RgbColor a, base::RgbColor b)
{
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 terms keep the ratio finite: white on black gives 1.05 / 0.05 = 21, equal colours
    // give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

BarColours barColours(const base::PageColours& colours)
{
    // Starts from bg0 and switches only on a strictly higher ratio, so on a tie bg0 wins over bg1,
    // and bg1 over ink.
    base::RgbColor onBad = colours.bg0;
    for (const auto candidate : {colours.bg1, colours.ink})
        if (contrastRatio(candidate, colours.bad) > contrastRatio(onBad, colours.bad))
            onBad = candidate;
    return BarColours{
        .infoBackground = colours.bg2,
        .infoText = colours.ink,
        .errorBackground = colours.bad,
        .errorText = onBad,
        .border = colours.line,
        .buttonBackground = colours.bg1,
    };
}

} // namespace kistenbote::platform
