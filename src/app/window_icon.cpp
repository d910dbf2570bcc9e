// Holds the window icon's pixels. window_icon_rgba.inc is written by the
// kistenbote-icons tool from renderIconRgba(32); a unit test keeps them equal.
#include "app/window_icon.hpp"

#include <array>

namespace kistenbote::app {
namespace {

constexpr std::array<std::uint8_t, base::WindowIconBytes> Rgba{
#include "app/window_icon_rgba.inc"
};

} // namespace

base::WindowIcon compiledWindowIcon() noexcept { return base::WindowIcon{Rgba}; }

} // namespace kistenbote::app
