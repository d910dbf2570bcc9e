// The window's title-bar and task-bar icon, compiled into the executable.
#pragma once

#include "base/window_icon.hpp"

namespace kistenbote::app {

// The compiled-in 32 × 32 icon (static data; the span never dangles).
base::WindowIcon compiledWindowIcon() noexcept;

} // namespace kistenbote::app
