// The icon design, rasterised with 8 × 8 supersampling or written as SVG. It
// lives in a 64 × 64 box: a square with corner radius 14 filled #0f141c, and a
// stroke of width 4 with round joins in #ffb224 along a hexagon and three inner
// edges. Both forms read the same shapes below.
#include "app/icon_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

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

// The box seen from above at an angle: its outline (closed), the two top
// edges meeting at the near corner, and the near vertical edge.
constexpr std::array<Point, 6> Hexagon{{{32, 12}, {14, 21}, {14, 43}, {32, 52}, {50, 43}, {50, 21}}};
constexpr std::array<Point, 3> TopEdges{{{14, 21}, {32, 30}, {50, 21}}};
constexpr std::array<Point, 2> NearEdge{{{32, 30}, {32, 52}}};

struct Line {
    std::span<const Point> points;
    bool closed;
};
constexpr std::array<Line, 3> Lines{{{Hexagon, true}, {TopEdges, false}, {NearEdge, false}}};

constexpr std::array<Segment, 9> Outline = [] {
    std::array<Segment, 9> segments{};
    std::size_t n = 0;
    for (const Line& line : Lines) {
        for (std::size_t i = 0; i + 1 < line.points.size(); ++i)
            segments[n++] = {line.points[i], line.points[i + 1]};
        if (line.closed)
            segments[n++] = {line.points.back(), line.points.front()};
    }
    return segments;
}();

std::string hex(const std::array<std::uint8_t, 3>& c)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text = "#";
    for (const auto v : c) {
        text += Digits[v >> 4];
        text += Digits[v & 15];
    }
    return text;
}

std::string number(double v) { return std::to_string(std::lround(v)); }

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
    return std::ranges::any_of(
        Outline, [p](const Segment& s) { return distanceSquared(p, s) <= StrokeHalfWidth * StrokeHalfWidth; });
}

} // namespace

std::string renderIconSvg()
{
    std::string path;
    for (const Line& line : Lines) {
        for (std::size_t i = 0; i < line.points.size(); ++i)
            path += (i == 0 ? (path.empty() ? "M" : " M") : "L") + number(line.points[i].x) + " " +
                    number(line.points[i].y);
        if (line.closed)
            path += "Z";
    }
    const std::string size = number(DesignSize);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + size + " " + size + "\">" + "<rect width=\"" +
           size + "\" height=\"" + size + "\" rx=\"" + number(CornerRadius) + "\" fill=\"" + hex(Dark) + "\"/>" +
           "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + hex(Amber) + "\" stroke-width=\"" +
           number(2 * StrokeHalfWidth) + "\" stroke-linejoin=\"round\"/></svg>\n";
}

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
