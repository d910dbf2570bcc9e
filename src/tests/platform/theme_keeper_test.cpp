// The theme file follows the page's switches without a write per switch: a
// burst writes once, after it, and an end of the program in the middle of the
// quiet time still leaves the last theme on disk.
#include "platform/gtk/theme_keeper.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace kistenbote::platform::gtk {
namespace {

using namespace std::chrono_literals;

struct Context {
    GMainContext* context = g_main_context_new();
    ~Context() { g_main_context_unref(context); }

    // Runs the context as the main loop would, until done or for at most time.
    void runFor(std::chrono::milliseconds time, const std::function<bool()>& done) const
    {
        const gint64 end = g_get_monotonic_time() + std::chrono::microseconds(time).count();
        while (!done() && g_get_monotonic_time() < end)
            if (!g_main_context_iteration(context, FALSE))
                g_usleep(1000);
    }
    void runFor(std::chrono::milliseconds time) const
    {
        runFor(time, [] { return false; });
    }
};

TEST(ThemeKeeper, ABurstOfSwitchesWritesTheLastOnceAfterIt)
{
    Context loop;
    std::vector<PageTheme> written;
    ThemeKeeper keeper(PageTheme::Dark, 50ms, loop.context, [&](PageTheme t) {
        written.push_back(t);
        return true;
    });
    for (int i = 0; i < 200; ++i)
        keeper.keep(i % 2 == 0 ? PageTheme::Light : PageTheme::Dark);
    keeper.keep(PageTheme::Light);
    EXPECT_TRUE(written.empty()) << "written before the quiet time";
    loop.runFor(10s, [&] { return !written.empty(); });
    loop.runFor(200ms);
    EXPECT_EQ(written, std::vector{PageTheme::Light});

    // There and back within the quiet time: the file already says so.
    keeper.keep(PageTheme::Dark);
    keeper.keep(PageTheme::Light);
    loop.runFor(200ms);
    keeper.flush();
    EXPECT_EQ(written, std::vector{PageTheme::Light});
}

TEST(ThemeKeeper, TheLastThemeIsWrittenAtTheEnd)
{
    Context loop;
    std::vector<PageTheme> written;
    {
        ThemeKeeper keeper(PageTheme::Dark, 10s, loop.context, [&](PageTheme t) {
            written.push_back(t);
            return true;
        });
        keeper.keep(PageTheme::Light);
        keeper.flush();
        EXPECT_EQ(written, std::vector{PageTheme::Light}) << "flushed";
        keeper.keep(PageTheme::Dark);
        loop.runFor(20ms);
        EXPECT_EQ(written.size(), 1U);
    }
    EXPECT_EQ(written, (std::vector{PageTheme::Light, PageTheme::Dark})) << "written when the keeper ends";
    loop.runFor(20ms); // no timer left behind to fire on a keeper that is gone
}

TEST(ThemeKeeper, AFailedWriteIsTriedAgain)
{
    Context loop;
    int tries = 0;
    bool works = false;
    ThemeKeeper keeper(PageTheme::Dark, 10ms, loop.context, [&](PageTheme) {
        ++tries;
        return works;
    });
    keeper.keep(PageTheme::Light);
    loop.runFor(10s, [&] { return tries == 1; });
    EXPECT_EQ(tries, 1);
    works = true;
    keeper.keep(PageTheme::Light);
    loop.runFor(10s, [&] { return tries == 2; });
    EXPECT_EQ(tries, 2) << "the file never held light";
    keeper.keep(PageTheme::Light);
    keeper.flush();
    EXPECT_EQ(tries, 2);
}

} // namespace
} // namespace kistenbote::platform::gtk
