// The web version's icons under public/ are the drawing the window icon comes
// from: icon.svg is its SVG form, and the PNGs decode to its raster pixels.
// A stale file means kistenbote-icons was not re-run after a design change.
#include "app/icon_art.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kistenbote::app {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A missing file gives no bytes, and decodePng then returns zero sizes, which fail the checks
// below.
Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

// Reads four bytes from at on, most significant first, e.g. 00 00 00 C0 gives 192; at + 3 must be
// inside b.
std::uint32_t bigEndian32(const Bytes& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}

// All zeros until an IHDR chunk is read; rgba stays empty whenever decoding stops early.
struct Decoded {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    Bytes rgba;
};

// Just enough PNG for what kistenbote-icons writes: 8-bit RGBA, rows with filter 0.
Decoded decodePng(const Bytes& png)
{
    Decoded out;
    const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 || !std::equal(signature.begin(), signature.end(), png.begin()))
        return out;
    Bytes packed;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12 bytes
    // around the data; the loop stops once fewer than 12 bytes remain.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto length = bigEndian32(png, at);
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                               png.begin() + static_cast<std::ptrdiff_t>(at) + 8);
        const auto data = png.begin() + static_cast<std::ptrdiff_t>(at) + 8;
        if (type == "IHDR") {
            out.width = bigEndian32(png, at + 8);
            out.height = bigEndian32(png, at + 12);
            out.bitDepth = png[at + 16];
            out.colourType = png[at + 17];
        } else if (type == "IDAT") {
            // IDAT data is appended in order, because one zlib stream may be split over several
            // chunks.
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    // Each row has one filter byte before its 4 bytes per pixel: 192 pixels give 769 bytes a row.
    const std::size_t stride = std::size_t{out.width} * 4 + 1;
    Bytes raw(stride * out.height);
    uLongf rawSize = raw.size();
    // The data must inflate to exactly the expected size, otherwise out keeps its header with no
    // pixels, and the pixel comparison fails.
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return out;
    for (std::uint32_t y = 0; y < out.height; ++y) {
        // Only filter 0 rows hold the pixels unchanged; any other filter returns the header with
        // empty pixels.
        if (raw[y * stride] != 0)
            return Decoded{out.width, out.height, out.bitDepth, out.colourType, {}};
        // Skips the filter byte and copies the rest of the row.
        out.rgba.insert(out.rgba.end(), raw.begin() + static_cast<std::ptrdiff_t>(y * stride + 1),
                        raw.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
    }
    return out;
}

const std::filesystem::path Public = std::filesystem::path{KISTENBOTE_SOURCE_DIR} / "public";

TEST(WebIcons, PngsAreTheDrawingAtTheirSize)
{
    for (const auto& [file, size] : {std::pair{"icon-192.png", 192}, {"icon-512.png", 512}}) {
        const auto decoded = decodePng(readFile(Public / file));
        EXPECT_EQ(decoded.width, static_cast<std::uint32_t>(size)) << file;
        EXPECT_EQ(decoded.height, static_cast<std::uint32_t>(size)) << file;
        EXPECT_EQ(decoded.bitDepth, 8) << file;
        // Colour type 6 is PNG's RGBA.
        EXPECT_EQ(decoded.colourType, 6) << file << " is not RGBA";
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing both pixel buffers.
        EXPECT_TRUE(decoded.rgba == renderIconRgba(size))
            << "public/" << file << " is stale: rebuild it with kistenbote-icons";
    }
}

TEST(WebIcons, SvgIsTheDrawing)
{
    const auto svg = readFile(Public / "icon.svg");
    // The SVG must match byte for byte, line endings included.
    EXPECT_EQ(std::string(svg.begin(), svg.end()), renderIconSvg())
        << "public/icon.svg is stale: rebuild it with kistenbote-icons";
}

} // namespace
} // namespace kistenbote::app
