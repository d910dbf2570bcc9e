// The compiled-in window icon: its size, its design at the corners and centre,
// and that it still matches the drawing code it was generated from.
#include "app/icon_art.hpp"
#include "app/window_icon.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kistenbote::app {
namespace {

std::array<std::uint8_t, 4> pixel(const base::WindowIcon& icon, std::uint32_t x, std::uint32_t y)
{
    const auto* p = &icon.rgba[(y * icon.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIcon, Is32By32Rgba)
{
    const auto icon = compiledWindowIcon();
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    EXPECT_EQ(icon.rgba.size(), 4096u);
}

TEST(WindowIcon, HasTransparentRoundedCornersAndADarkSquare)
{
    const auto icon = compiledWindowIcon();
    for (auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}})
        EXPECT_EQ(pixel(icon, x, y)[3], 0) << x << "," << y;
    // Inside the square but away from the box outline: opaque #0f141c.
    for (auto [x, y] : {std::pair{16u, 2u}, {2u, 16u}, {29u, 16u}, {16u, 29u}})
        EXPECT_EQ(pixel(icon, x, y), (std::array<std::uint8_t, 4>{0x0f, 0x14, 0x1c, 0xff})) << x << "," << y;
}

TEST(WindowIcon, CarriesTheAmberBoxOutline)
{
    // The vertical inner edge runs down the middle from (32,30) to (32,52) in
    // the 64-unit design: pixels near x = 16, y = 20 are amber.
    const auto icon = compiledWindowIcon();
    const auto amber = pixel(icon, 15, 20);
    EXPECT_EQ(amber[3], 255);
    EXPECT_GT(amber[0], 0xc0);
    EXPECT_GT(amber[1], 0x80);
    EXPECT_LT(amber[2], 0x60);
}

TEST(WindowIcon, MatchesTheDrawingCode)
{
    const auto icon = compiledWindowIcon();
    const auto drawn = renderIconRgba(32);
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), icon.rgba.begin(), icon.rgba.end()))
        << "src/app/window_icon_rgba.inc is stale: rebuild it with kistenbote-icons";
}

} // namespace
} // namespace kistenbote::app
