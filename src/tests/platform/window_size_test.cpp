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

} // namespace
} // namespace kistenbote::platform
