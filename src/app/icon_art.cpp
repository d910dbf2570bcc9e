// Rasterises the icon design with 8 × 8 supersampling. The design lives in a
// 64 × 64 box: a square with corner radius 14 filled #0f141c, and a stroke of
// width 4 with round joins in #ffb224 along a hexagon and three inner edges.
#include "app/icon_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kistenbote::app {
namespace {

struct Point {
    double x, y;
};
struct Segment {
    Point a, b;
};

constexpr double DesignSize = 64.0;
constexpr double CornerRadius = 14.0;
constexpr double StrokeHalfWidth = 2.0;
constexpr std::array<std::uint8_t, 3> Dark{0x0f, 0x14, 0x1c};
constexpr std::array<std::uint8_t, 3> Amber{0xff, 0xb2, 0x24};

constexpr std::array<Segment, 9> Outline{{
    {{32, 12}, {14, 21}}, {{14, 21}, {14, 43}}, {{14, 43}, {32, 52}},
    {{32, 52}, {50, 43}}, {{50, 43}, {50, 21}}, {{50, 21}, {32, 12}},
    {{14, 21}, {32, 30}}, {{32, 30}, {50, 21}}, {{32, 30}, {32, 52}},
}};

bool insideRoundedSquare(Point p)
{
    if (p.x < 0 || p.y < 0 || p.x > DesignSize || p.y > DesignSize)
        return false;
    // Distance from the inner square that the corner arcs are centred on.
    const double dx = std::max({CornerRadius - p.x, 0.0, p.x - (DesignSize - CornerRadius)});
    const double dy = std::max({CornerRadius - p.y, 0.0, p.y - (DesignSize - CornerRadius)});
    return dx * dx + dy * dy <= CornerRadius * CornerRadius;
}

double distanceSquared(Point p, const Segment& s)
{
    const double vx = s.b.x - s.a.x, vy = s.b.y - s.a.y;
    const double wx = p.x - s.a.x, wy = p.y - s.a.y;
    const double t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    const double ex = wx - t * vx, ey = wy - t * vy;
    return ex * ex + ey * ey;
}

bool onStroke(Point p)
{
    return std::ranges::any_of(Outline, [p](const Segment& s) {
        return distanceSquared(p, s) <= StrokeHalfWidth * StrokeHalfWidth;
    });
}

} // namespace

std::vector<std::uint8_t> renderIconRgba(int size)
{
    constexpr int Samples = 8;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    const double scale = DesignSize / size;

    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Premultiplied sums over the samples, so edges between amber and
            // dark blend correctly and transparent samples add nothing.
            std::array<double, 3> colour{};
            int covered = 0;
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const Point p{(px + (sx + 0.5) / Samples) * scale, (py + (sy + 0.5) / Samples) * scale};
                    if (!insideRoundedSquare(p))
                        continue;
                    const auto& c = onStroke(p) ? Amber : Dark;
                    for (int i = 0; i < 3; ++i)
                        colour[i] += c[i];
                    ++covered;
                }
            }
            auto* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            if (covered == 0)
                continue; // fully transparent: stays 0,0,0,0
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<std::uint8_t>(std::lround(colour[i] / covered));
            out[3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (Samples * Samples)));
        }
    }
    return rgba;
}

} // namespace kistenbote::app
