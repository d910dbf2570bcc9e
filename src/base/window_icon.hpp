// The window's title-bar and task-bar icon as pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kistenbote::base {

inline constexpr std::uint32_t WindowIconSize = 32;
inline constexpr std::size_t WindowIconBytes = WindowIconSize * WindowIconSize * 4;

struct WindowIcon {
    std::span<const std::uint8_t, WindowIconBytes> rgba; // rows top to bottom, RGBA, not premultiplied
    std::uint32_t width = WindowIconSize;
    std::uint32_t height = WindowIconSize;
};

} // namespace kistenbote::base
