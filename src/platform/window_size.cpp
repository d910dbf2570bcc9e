// First window size and place from the work area.
#include "platform/window_size.hpp"

#include <algorithm>

namespace kistenbote::platform {

WindowSize firstWindowSize(WindowSize wanted, WindowSize minimum, std::optional<WindowSize> workArea)
{
    // A missing or non-positive room leaves wanted as it is; the minimum wins over the room, so
    // want 1200, room 1000, least 1100 gives 1100.
    const auto fit = [](int want, int least, std::optional<int> room) {
        int size = want;
        if (room && *room > 0)
            size = std::min(size, *room);
        return std::max(size, least);
    };
    return WindowSize{
        fit(wanted.width, minimum.width, workArea ? std::optional(workArea->width) : std::nullopt),
        fit(wanted.height, minimum.height, workArea ? std::optional(workArea->height) : std::nullopt),
    };
}

WindowRect pageWindowPlace(WindowSize wanted, WindowRect workArea)
{
    const WindowSize size = firstWindowSize(wanted, {}, WindowSize{workArea.width, workArea.height});
    // Right-aligned: area x 0, width 1920, size 800 gives x 1120; the max keeps the window at the
    // area's left edge when it is wider than the area.
    return WindowRect{workArea.x + std::max(workArea.width - size.width, 0), workArea.y, size.width, size.height};
}

} // namespace kistenbote::platform
