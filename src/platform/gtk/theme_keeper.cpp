// Theme file writes after a quiet time.
#include "platform/gtk/theme_keeper.hpp"

#include <utility>

namespace kistenbote::platform::gtk {

ThemeKeeper::ThemeKeeper(PageTheme onDisk, std::chrono::milliseconds quiet, GMainContext* context, Writer write)
    : onDisk_(onDisk), quiet_(quiet), context_(context), write_(std::move(write))
{
}

ThemeKeeper::~ThemeKeeper() { flush(); }

void ThemeKeeper::stopTimer() noexcept
{
    if (timer_) {
        g_source_destroy(timer_);
        g_source_unref(timer_);
        timer_ = nullptr;
    }
}

void ThemeKeeper::keep(PageTheme theme)
{
    // Each switch starts the quiet time anew.
    stopTimer();
    waiting_ = theme;
    timer_ = g_timeout_source_new(static_cast<guint>(quiet_.count()));
    g_source_set_callback(timer_, onQuiet, this, nullptr);
    g_source_attach(timer_, context_);
}

void ThemeKeeper::flush() noexcept
{
    stopTimer();
    if (!waiting_)
        return;
    const PageTheme theme = *waiting_;
    waiting_.reset();
    if (theme == onDisk_)
        return; // switched there and back: the file already says so
    try {
        if (write_(theme))
            onDisk_ = theme;
    } catch (...) {
    }
}

gboolean ThemeKeeper::onQuiet(gpointer self) noexcept
{
    static_cast<ThemeKeeper*>(self)->flush();
    return G_SOURCE_REMOVE;
}

} // namespace kistenbote::platform::gtk
