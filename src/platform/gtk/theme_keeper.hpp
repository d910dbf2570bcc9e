// The page's theme on its way to the theme file. The page reports every
// switch, and a burst of them (a user trying both, a script) must not become
// a burst of synchronous writes on the main loop: a theme is written once the
// page has kept it for a short quiet time, and a theme still waiting is
// written when the keeper is flushed or ends. GLib only.
#pragma once

#include "platform/page_theme.hpp"

#include <glib.h>

#include <chrono>
#include <functional>
#include <optional>

namespace kistenbote::platform::gtk {

class ThemeKeeper {
public:
    using Writer = std::function<bool(PageTheme)>; // true: the file holds it now

    // onDisk: the theme the file holds now; write: puts a theme into the file
    // (and says itself what went wrong); a failed one is tried again with the
    // next switch. The quiet time runs on context.
    ThemeKeeper(PageTheme onDisk, std::chrono::milliseconds quiet, GMainContext* context, Writer write);
    ~ThemeKeeper(); // writes a theme still waiting
    ThemeKeeper(const ThemeKeeper&) = delete;
    ThemeKeeper& operator=(const ThemeKeeper&) = delete;

    void keep(PageTheme theme);
    void flush() noexcept;

private:
    static gboolean onQuiet(gpointer self) noexcept;
    void stopTimer() noexcept;

    PageTheme onDisk_;
    std::chrono::milliseconds quiet_;
    GMainContext* context_;
    Writer write_;
    std::optional<PageTheme> waiting_;
    GSource* timer_ = nullptr;
};

} // namespace kistenbote::platform::gtk
