// The page's light or dark theme as the window keeps it: the small file in
// the profile folder that remembers the page's last theme for the next start
// (read before the first paint), the page's reports of its theme, and the
// colours the download bar takes from the page's tokens.
#pragma once

#include "base/result.hpp"
#include "base/window_settings.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kistenbote::platform {

enum class PageTheme { Dark, Light };

inline constexpr const char* ThemeFileName = "kistenbote.theme";
inline constexpr std::size_t ThemeFileMaxBytes = 64; // more than that is no theme file of ours

// The theme file's content: "light" or "dark" with an optional line end.
// Anything else (empty, other words, other case, binary) is the default,
// dark, as the page itself treats a stored value it does not know.
PageTheme parseThemeFile(std::string_view content);
std::string themeFileContent(PageTheme theme);

// The theme in file: dark when it is missing, unreadable, a link, or longer
// than ThemeFileMaxBytes. Never fails: the file is outside input.
PageTheme readThemeFile(const std::filesystem::path& file);

// Replaces file whole (a temporary beside it, then a rename), readable by
// its user alone.
base::Result<void> writeThemeFile(const std::filesystem::path& file, PageTheme theme);

// A report of the page's script: exactly "light" or "dark"; nothing else
// changes the kept theme.
std::optional<PageTheme> themeFromPage(std::string_view reported);

const base::PageColours& coloursOf(const base::PagePalette& palette, PageTheme theme);

// WCAG contrast ratio of two colours, 1 to 21.
double contrastRatio(base::RgbColor a, base::RgbColor b);

// The download bar in the page's colours: a report on the raised background,
// a failure on the page's red with whichever background token reads best on it.
struct BarColours {
    base::RgbColor infoBackground;
    base::RgbColor infoText;
    base::RgbColor errorBackground;
    base::RgbColor errorText;
    base::RgbColor border;
    base::RgbColor buttonBackground;
};
BarColours barColours(const base::PageColours& colours);

} // namespace kistenbote::platform
