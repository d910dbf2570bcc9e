// The first window size decides whether the whole page can be reached on a
// small screen: it fits the work area, but the minimum size holds.
#include "platform/window_size.hpp"

#include <gtest/gtest.h>

namespace kistenbote::platform {
namespace {

TEST(WindowSize, FitsTheWorkAreaDownToTheMinimum)
{
    const WindowSize main{1280, 820}, mainMinimum{900, 600};
    const struct {
        const char* screen;
        WindowSize wanted;
        WindowSize minimum;
        std::optional<WindowSize> workArea;
        WindowSize first;
    } cases[] = {
        {"full HD", main, mainMinimum, WindowSize{1920, 1080}, main},
        {"exactly the size", main, mainMinimum, WindowSize{1280, 820}, main},
        {"1024 x 768 without a panel", main, mainMinimum, WindowSize{1024, 768}, {1024, 768}},
        {"1366 x 768 with a panel", main, mainMinimum, WindowSize{1366, 740}, {1280, 740}},
        {"narrow and tall", main, mainMinimum, WindowSize{1000, 1200}, {1000, 820}},
        {"smaller than the minimum", main, mainMinimum, WindowSize{800, 500}, mainMinimum},
        {"work area unknown", main, mainMinimum, std::nullopt, main},
        {"work area empty", main, mainMinimum, WindowSize{0, 0}, main},
        {"print window without a minimum", {820, 900}, {}, WindowSize{1024, 768}, {820, 768}},
        {"label window", {420, 560}, {}, WindowSize{1024, 768}, {420, 560}},
    };
    for (const auto& c : cases) {
        const WindowSize first = firstWindowSize(c.wanted, c.minimum, c.workArea);
        EXPECT_EQ(first, c.first) << c.screen << ": " << first.width << " x " << first.height;
    }
}

// A print window must leave as much of the main window reachable as it can,
// and all of itself inside the work area, whatever panels take part of it.
TEST(WindowSize, PageWindowsOpenAtTheTopRightOfTheWorkArea)
{
    const WindowSize list{820, 900}, label{420, 560};
    const struct {
        const char* screen;
        WindowSize wanted;
        WindowRect workArea;
        WindowRect place;
    } cases[] = {
        {"1024 x 768: the list", list, {0, 0, 1024, 768}, {204, 0, 820, 768}},
        {"1024 x 768: a label", label, {0, 0, 1024, 768}, {604, 0, 420, 560}},
        {"full HD", list, {0, 0, 1920, 1080}, {1100, 0, 820, 900}},
        {"panels at the left and the top", list, {60, 27, 1306, 741}, {546, 27, 820, 741}},
        {"a second monitor to the right", label, {1920, 0, 1280, 1024}, {2780, 0, 420, 560}},
        {"narrower than the window", list, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {"work area unknown", list, {0, 0, 0, 0}, {0, 0, 820, 900}},
    };
    for (const auto& c : cases) {
        const WindowRect place = pageWindowPlace(c.wanted, c.workArea);
        EXPECT_EQ(place, c.place) << c.screen << ": " << place.width << " x " << place.height << " at " << place.x
                                  << ", " << place.y;
    }
}

} // namespace
} // namespace kistenbote::platform
