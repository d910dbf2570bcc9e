// The settings of one top-level window as the configuration states them, and
// the page's colours, which the window shows before the page's first paint and
// around the page (the download bar).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kistenbote::base {

enum class WindowTheme { Light, Dark };

// Field names follow the keys of the window settings. Sizes are logical units.
struct WindowSettings {
    std::string label;
    std::string url; // a path inside the web application, resolved against the app origin
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t minWidth = 0;
    std::uint32_t minHeight = 0;
    std::optional<std::uint32_t> maxWidth;
    std::optional<std::uint32_t> maxHeight;
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool fullscreen = false;
    bool maximized = false;
    bool alwaysOnTop = false;
    bool transparent = false;
    std::optional<WindowTheme> theme; // none: the frame follows the system setting
};

struct RgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// The page's colour tokens of one theme that the window draws with.
struct PageColours {
    RgbColor bg0;  // page background
    RgbColor bg1;  // cards
    RgbColor bg2;  // raised controls
    RgbColor line; // borders
    RgbColor ink;  // text
    RgbColor bad;  // failures
};

struct PagePalette {
    PageColours dark; // the default theme
    PageColours light;
};

} // namespace kistenbote::base
