// The size a top-level window opens at: the size asked for, made to fit the
// monitor's work area, so no part of the page lies off a small screen.
#pragma once

#include <optional>

namespace kistenbote::platform {

struct WindowSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// wanted, shrunk to the work area where it is larger, but never below the
// window's minimum (a screen smaller than that gets the minimum). Without a
// known work area the wanted size stands.
WindowSize firstWindowSize(WindowSize wanted, WindowSize minimum, std::optional<WindowSize> workArea);

} // namespace kistenbote::platform
