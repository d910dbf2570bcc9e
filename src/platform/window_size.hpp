// The size and place a top-level window opens at: the size asked for, made to
// fit the monitor's work area, so no part of the page lies off a small screen.
#pragma once

#include <optional>

namespace kistenbote::platform {

struct WindowSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// wanted, shrunk to the work area where it is larger, but never below the
// window's minimum (a screen smaller than that gets the minimum). Without a
// known work area the wanted size stands.
WindowSize firstWindowSize(WindowSize wanted, WindowSize minimum, std::optional<WindowSize> workArea);

// A window the page opens (a print document): fitted to the work area, at its
// top right corner. There it covers the least of a centred main window, and of
// one that fills the screen it leaves the left column, the app's navigation,
// uncovered; without a window manager nobody can move it away.
WindowRect pageWindowPlace(WindowSize wanted, WindowRect workArea);

} // namespace kistenbote::platform
