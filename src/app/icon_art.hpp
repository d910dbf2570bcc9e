// The application icon as a picture at any size: the web application's icon
// design (a dark rounded square with an amber isometric box outline), drawn in
// code so the window icon, the installer icons and the web icons come from one
// source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kistenbote::app {

// size × size pixels, rows top to bottom, RGBA one byte each, not premultiplied.
std::vector<std::uint8_t> renderIconRgba(int size);

// The same picture as SVG text (view box 0 0 64 64), for the web version.
std::string renderIconSvg();

} // namespace kistenbote::app
