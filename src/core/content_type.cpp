// Signature list (fixed order: programs and libraries, e-books, images, video,
// audio, fonts, office documents, archives and other binary formats, and last
// HTML, XML and shell scripts) and the ending table.
#include "core/content_type.hpp"

#include <algorithm>
#include <array>

namespace kistenbote::core {
namespace {

using Bytes = std::span<const std::uint8_t>;

// True when `magic` occurs byte for byte starting at `offset`. A buffer too short to hold the
// whole pattern there never matches, so the signatures can probe fixed offsets without bounds
// checks of their own.
bool at(Bytes bytes, std::size_t offset, std::string_view magic) noexcept
{
    // The size test comes first so the subtraction cannot wrap. With 10 bytes, offset 12 fails the
    // first test, and offset 8 with a 4-byte magic fails the second because 2 < 4.
    if (bytes.size() < offset || bytes.size() - offset < magic.size()) {
        return false;
    }
    // Both sides are compared as unsigned bytes, so a magic character above 0x7f still equals its
    // stored byte where char is signed.
    return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

bool starts(Bytes bytes, std::string_view magic) noexcept { return at(bytes, 0, magic); }

// Whether `needle` occurs within the first `limit` bytes.
bool within(Bytes bytes, std::size_t limit, std::string_view needle) noexcept
{
    // The search window is clamped to the buffer, so a file shorter than `limit` is searched
    // whole.
    const Bytes head = bytes.first(std::min(limit, bytes.size()));
    const auto found = std::search(head.begin(), head.end(), needle.begin(), needle.end(),
                                   [](std::uint8_t b, char n) { return b == static_cast<std::uint8_t>(n); });
    return found != head.end();
}

// Needs "ftyp" at offset 4 and `brand` at offset 8. A three-character brand such as "3gp" matches
// whatever the fourth brand byte is.
bool ftyp(Bytes bytes, std::string_view brand) noexcept { return at(bytes, 4, "ftyp") && at(bytes, 8, brand); }

// Bytes 4..7, between the two tags, are not checked.
bool riff(Bytes bytes, std::string_view form) noexcept { return starts(bytes, "RIFF") && at(bytes, 8, form); }

bool zipEntryNamed(Bytes bytes, std::string_view name) noexcept
{
    // Only the name at offset 30 is checked. A `name` that is a prefix of that entry's name, as in
    // the ODF test, matches whatever follows it.
    return starts(bytes, "PK\x03\x04") && at(bytes, 30, name);
}

bool ooxml(Bytes bytes, std::string_view folder) noexcept
{
    // The first entry's name alone is shared by all three OOXML types, so the folder name found
    // anywhere in the first 4096 bytes decides between them. The list tries "word/" first, then
    // "xl/", then "ppt/".
    return zipEntryNamed(bytes, "[Content_Types].xml") && within(bytes, 4096, folder);
}

bool odf(Bytes bytes, std::string_view kind) noexcept
{
    // The prefix is 43 bytes long, so its match ends at offset 30 + 43 = 73, where `kind` must
    // begin. That is what separates text documents from spreadsheets and presentations.
    return zipEntryNamed(bytes, "mimetypeapplication/vnd.oasis.opendocument.") && at(bytes, 73, kind);
}

// Space, tab, newline, form feed and carriage return count as leading space; vertical tab does
// not.
bool isLeadingSpace(std::uint8_t b) noexcept { return b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r'; }

Bytes skipLeadingSpace(Bytes bytes) noexcept
{
    const auto first = std::find_if_not(bytes.begin(), bytes.end(), isLeadingSpace);
    // An all-space buffer yields an empty span, which the later text tests never match.
    return bytes.subspan(static_cast<std::size_t>(first - bytes.begin()));
}

// Compares `prefix` with the start of `bytes` ignoring ASCII case, so "<html", "<Html" and "<HTML"
// all match the upper-case tags.
bool startsIgnoringCase(Bytes bytes, std::string_view prefix) noexcept
{
    if (bytes.size() < prefix.size()) {
        return false;
    }
    // Only ASCII letters are folded. Bytes at or above 0x80 compare unchanged.
    const auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [&](char p, std::uint8_t b) { return lower(static_cast<unsigned char>(p)) == lower(b); });
}

bool html(Bytes bytes) noexcept
{
    // Each tag must be followed by a space or '>'. This keeps "<A" from matching "<ARTICLE>" and
    // "<B" from matching "<BUTTON>", and it means "<!--" also needs a space or '>' right after it.
    static constexpr std::array<std::string_view, 17> tags{
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
    // Tags are tried after leading space is dropped, so "\n  <div>" counts as HTML.
    const Bytes text = skipLeadingSpace(bytes);
    return std::any_of(tags.begin(), tags.end(), [&](std::string_view tag) {
        // A text that ends right after the tag has no following byte to test and does not count.
        // For example, the 5 bytes "<HTML" alone are not HTML.
        if (!startsIgnoringCase(text, tag) || text.size() == tag.size()) {
            return false;
        }
        const std::uint8_t next = text[tag.size()];
        return next == ' ' || next == '>';
    });
}

// A MIME type paired with a capture-less test function, which lets the whole list be a constexpr
// array of plain function pointers.
struct Signature {
    std::string_view type;
    bool (*matches)(Bytes) noexcept;
};

// clang-format off
constexpr std::array signatures{
    // programs and libraries
    Signature{"application/wasm", [](Bytes b) noexcept { return starts(b, std::string_view{"\0asm", 4}); }},
    Signature{"application/x-executable", [](Bytes b) noexcept { return starts(b, "\x7f" "ELF"); }},
    Signature{"application/vnd.microsoft.portable-executable", [](Bytes b) noexcept { return starts(b, "MZ"); }},
    Signature{"application/x-mach-binary", [](Bytes b) noexcept {
        return starts(b, "\xfe\xed\xfa\xce") || starts(b, "\xce\xfa\xed\xfe") || starts(b, "\xfe\xed\xfa\xcf") ||
               starts(b, "\xcf\xfa\xed\xfe");
    }},
    Signature{"application/vnd.android.dex", [](Bytes b) noexcept { return starts(b, "dex\n"); }},
    Signature{"application/vnd.android.dey", [](Bytes b) noexcept { return starts(b, "dey\n"); }},
    Signature{"application/x-llvm-bitcode", [](Bytes b) noexcept { return starts(b, "BC\xc0\xde"); }},
    // e-books
    Signature{"application/epub+zip", [](Bytes b) noexcept { return zipEntryNamed(b, "mimetypeapplication/epub+zip"); }},
    Signature{"application/x-mobipocket-ebook", [](Bytes b) noexcept { return at(b, 60, "BOOKMOBI"); }},
    // images
    Signature{"image/jpeg", [](Bytes b) noexcept { return starts(b, "\xff\xd8\xff"); }},
    Signature{"image/jp2", [](Bytes b) noexcept { return starts(b, std::string_view{"\0\0\0\x0cjP  \r\n\x87\n", 12}); }},
    Signature{"image/jxl", [](Bytes b) noexcept {
        // Either prefix alone is enough. The 12-byte one differs from the image/jp2 prefix above
        // at byte 4, so the two types never overlap.
        return starts(b, "\xff\x0a") || starts(b, std::string_view{"\0\0\0\x0cJXL \r\n\x87\n", 12});
    }},
    Signature{"image/png", [](Bytes b) noexcept { return starts(b, "\x89PNG\r\n\x1a\n"); }},
    Signature{"image/gif", [](Bytes b) noexcept { return starts(b, "GIF87a") || starts(b, "GIF89a"); }},
    Signature{"image/webp", [](Bytes b) noexcept { return riff(b, "WEBP"); }},
    Signature{"image/x-canon-cr2", [](Bytes b) noexcept { return starts(b, std::string_view{"II*\0", 4}) && at(b, 8, "CR"); }},
    Signature{"image/tiff", [](Bytes b) noexcept {
        // This comes after image/x-canon-cr2, which starts with the same four bytes. A file with
        // "CR" at offset 8 is therefore reported as CR2, and only the rest as TIFF.
        return starts(b, std::string_view{"II*\0", 4}) || starts(b, std::string_view{"MM\0*", 4});
    }},
    Signature{"image/bmp", [](Bytes b) noexcept { return starts(b, "BM") && at(b, 6, std::string_view{"\0\0\0\0", 4}); }},
    Signature{"image/vnd.microsoft.icon", [](Bytes b) noexcept { return starts(b, std::string_view{"\0\0\1\0", 4}); }},
    Signature{"image/vnd.ms-photo", [](Bytes b) noexcept { return starts(b, "II\xbc"); }},
    Signature{"image/vnd.adobe.photoshop", [](Bytes b) noexcept { return starts(b, "8BPS"); }},
    Signature{"image/avif", [](Bytes b) noexcept { return ftyp(b, "avif") || ftyp(b, "avis"); }},
    Signature{"image/heif", [](Bytes b) noexcept {
        // Each brand is compared as four full bytes. A file branded "avif" or "avis" has already
        // been claimed by image/avif above.
        return ftyp(b, "heic") || ftyp(b, "heix") || ftyp(b, "mif1") || ftyp(b, "msf1");
    }},
    Signature{"image/vnd.djvu", [](Bytes b) noexcept { return starts(b, "AT&TFORM") && at(b, 12, "DJV"); }},
    // video
    Signature{"video/webm", [](Bytes b) noexcept { return starts(b, "\x1a\x45\xdf\xa3") && within(b, 64, "webm"); }},
    Signature{"video/x-matroska", [](Bytes b) noexcept { return starts(b, "\x1a\x45\xdf\xa3"); }},
    Signature{"video/quicktime", [](Bytes b) noexcept { return ftyp(b, "qt  "); }},
    Signature{"video/3gpp", [](Bytes b) noexcept { return ftyp(b, "3gp"); }},
    Signature{"audio/mp4", [](Bytes b) noexcept { return ftyp(b, "M4A ") || ftyp(b, "M4B "); }},
    Signature{"video/mp4", [](Bytes b) noexcept {
        // Listed after quicktime, 3gpp and audio/mp4, so only these brands reach video/mp4. An
        // ftyp file with any other brand matches no signature and falls back to its ending.
        return ftyp(b, "isom") || ftyp(b, "iso2") || ftyp(b, "mp41") || ftyp(b, "mp42") || ftyp(b, "avc1") ||
               ftyp(b, "dash") || ftyp(b, "M4V ");
    }},
    Signature{"video/x-msvideo", [](Bytes b) noexcept { return riff(b, "AVI "); }},
    Signature{"video/mpeg", [](Bytes b) noexcept {
        return starts(b, std::string_view{"\0\0\1\xba", 4}) || starts(b, std::string_view{"\0\0\1\xb3", 4});
    }},
    Signature{"video/x-flv", [](Bytes b) noexcept { return starts(b, "FLV\x01"); }},
    Signature{"video/x-ms-asf", [](Bytes b) noexcept { return starts(b, "\x30\x26\xb2\x75\x8e\x66\xcf\x11"); }},
    // audio
    Signature{"audio/midi", [](Bytes b) noexcept { return starts(b, "MThd"); }},
    Signature{"audio/mpeg", [](Bytes b) noexcept {
        // Any one of these prefixes decides on its own. Three of them are only two bytes long, so
        // any file starting with those bytes is reported as audio/mpeg.
        return starts(b, "ID3") || starts(b, "\xff\xfb") || starts(b, "\xff\xf3") || starts(b, "\xff\xf2");
    }},
    Signature{"audio/opus", [](Bytes b) noexcept { return starts(b, "OggS") && at(b, 28, "OpusHead"); }},
    Signature{"audio/ogg", [](Bytes b) noexcept { return starts(b, "OggS"); }},
    Signature{"audio/x-flac", [](Bytes b) noexcept { return starts(b, "fLaC"); }},
    Signature{"audio/x-wav", [](Bytes b) noexcept { return riff(b, "WAVE"); }},
    Signature{"audio/amr", [](Bytes b) noexcept { return starts(b, "#!AMR\n"); }},
    Signature{"audio/aiff", [](Bytes b) noexcept { return starts(b, "FORM") && at(b, 8, "AIFF"); }},
    Signature{"audio/x-dsf", [](Bytes b) noexcept { return starts(b, "DSD "); }},
    Signature{"audio/x-ape", [](Bytes b) noexcept { return starts(b, "MAC "); }},
    // fonts
    Signature{"font/woff", [](Bytes b) noexcept { return starts(b, "wOFF"); }},
    Signature{"font/woff2", [](Bytes b) noexcept { return starts(b, "wOF2"); }},
    Signature{"font/ttf", [](Bytes b) noexcept { return starts(b, std::string_view{"\0\1\0\0\0", 5}); }},
    Signature{"font/otf", [](Bytes b) noexcept { return starts(b, std::string_view{"OTTO\0", 5}); }},
    // office documents
    Signature{"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
              [](Bytes b) noexcept { return ooxml(b, "word/"); }},
    Signature{"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
              [](Bytes b) noexcept { return ooxml(b, "xl/"); }},
    Signature{"application/vnd.openxmlformats-officedocument.presentationml.presentation",
              [](Bytes b) noexcept { return ooxml(b, "ppt/"); }},
    Signature{"application/vnd.oasis.opendocument.text", [](Bytes b) noexcept { return odf(b, "text"); }},
    Signature{"application/vnd.oasis.opendocument.spreadsheet", [](Bytes b) noexcept { return odf(b, "spreadsheet"); }},
    Signature{"application/vnd.oasis.opendocument.presentation", [](Bytes b) noexcept { return odf(b, "presentation"); }},
    Signature{"application/x-ole-storage", [](Bytes b) noexcept { return starts(b, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"); }},
    Signature{"application/rtf", [](Bytes b) noexcept { return starts(b, "{\\rtf"); }},
    // archives and other binary formats
    Signature{"application/zip", [](Bytes b) noexcept {
        // Any of three four-byte starts. ZIP-based files that the epub, OOXML and ODF entries
        // above did not claim end up here.
        return starts(b, "PK\x03\x04") || starts(b, "PK\x05\x06") || starts(b, "PK\x07\x08");
    }},
    Signature{"application/x-tar", [](Bytes b) noexcept { return at(b, 257, "ustar"); }},
    Signature{"application/vnd.rar", [](Bytes b) noexcept { return starts(b, "Rar!\x1a\x07"); }},
    Signature{"application/gzip", [](Bytes b) noexcept { return starts(b, "\x1f\x8b\x08"); }},
    Signature{"application/x-bzip2", [](Bytes b) noexcept { return starts(b, "BZh"); }},
    Signature{"application/x-7z-compressed", [](Bytes b) noexcept { return starts(b, "7z\xbc\xaf\x27\x1c"); }},
    Signature{"application/x-xz", [](Bytes b) noexcept { return starts(b, std::string_view{"\xfd" "7zXZ\0", 6}); }},
    Signature{"application/zstd", [](Bytes b) noexcept { return starts(b, "\x28\xb5\x2f\xfd"); }},
    Signature{"application/x-lz4", [](Bytes b) noexcept { return starts(b, "\x04\x22\x4d\x18"); }},
    Signature{"application/x-lzip", [](Bytes b) noexcept { return starts(b, "LZIP"); }},
    Signature{"application/x-compress", [](Bytes b) noexcept { return starts(b, "\x1f\xa0") || starts(b, "\x1f\x9d"); }},
    Signature{"application/vnd.ms-cab-compressed", [](Bytes b) noexcept { return starts(b, "MSCF"); }},
    Signature{"application/vnd.debian.binary-package", [](Bytes b) noexcept { return starts(b, "!<arch>\ndebian-binary"); }},
    Signature{"application/x-unix-archive", [](Bytes b) noexcept { return starts(b, "!<arch>\n"); }},
    Signature{"application/x-rpm", [](Bytes b) noexcept { return starts(b, "\xed\xab\xee\xdb"); }},
    Signature{"application/pdf", [](Bytes b) noexcept { return starts(b, "%PDF"); }},
    Signature{"application/postscript", [](Bytes b) noexcept { return starts(b, "%!"); }},
    Signature{"application/x-shockwave-flash", [](Bytes b) noexcept { return starts(b, "FWS") || starts(b, "CWS"); }},
    Signature{"application/x-google-chrome-extension", [](Bytes b) noexcept { return starts(b, "Cr24"); }},
    Signature{"application/vnd.sqlite3", [](Bytes b) noexcept { return starts(b, std::string_view{"SQLite format 3\0", 16}); }},
    Signature{"application/dicom", [](Bytes b) noexcept { return at(b, 128, "DICM"); }},
    Signature{"application/vnd.apache.parquet", [](Bytes b) noexcept { return starts(b, "PAR1"); }},
    Signature{"application/x-nintendo-nes-rom", [](Bytes b) noexcept { return starts(b, "NES\x1a"); }},
    // text formats last, so a binary format that happens to start with text wins
    Signature{"text/html", [](Bytes b) noexcept { return html(b); }},
    Signature{"text/xml", [](Bytes b) noexcept { return starts(skipLeadingSpace(b), "<?xml"); }},
    Signature{"text/x-shellscript", [](Bytes b) noexcept { return starts(b, "#!"); }},
};
// clang-format on

struct Ending {
    // Stored without the dot and compared exactly, so "CSS" or "Js" match nothing.
    std::string_view ending;
    std::string_view type;
};

// Consulted only when sniffing is skipped or finds nothing. Each ending appears once, so scan
// order does not matter here.
constexpr std::array endings{
    Ending{"css", "text/css"},
    Ending{"less", "text/css"},
    Ending{"sass", "text/css"},
    Ending{"styl", "text/css"},
    Ending{"csv", "text/csv"},
    Ending{"html", "text/html"},
    Ending{"ico", "image/vnd.microsoft.icon"},
    Ending{"js", "text/javascript"},
    Ending{"mjs", "text/javascript"},
    Ending{"json", "application/json"},
    Ending{"jsonld", "application/ld+json"},
    Ending{"mp4", "video/mp4"},
    Ending{"bin", "application/octet-stream"},
    Ending{"rtf", "application/rtf"},
    Ending{"svg", "image/svg+xml"},
    Ending{"txt", "text/plain"},
};

} // namespace

// Returns the first match in list order, so order decides between overlapping entries: webm before
// x-matroska, opus before ogg, and the Debian package before x-unix-archive. Every test needs at
// least one byte, so an empty buffer always gives none.
std::optional<std::string_view> signatureType(std::span<const std::uint8_t> bytes) noexcept
{
    for (const Signature& signature : signatures) {
        if (signature.matches(bytes)) {
            return signature.type;
        }
    }
    return std::nullopt;
}

std::string_view contentTypeFor(std::span<const std::uint8_t> bytes, std::string_view path) noexcept
{
    // Files ending in ".svg" skip sniffing, since their text could otherwise be reported as
    // text/xml or text/html. For example, "/logo.svg" goes straight to the ending table and gets
    // image/svg+xml. The test is case-sensitive, so ".SVG" is still sniffed.
    if (!path.ends_with(".svg")) {
        if (const auto type = signatureType(bytes); type && *type != "text/plain") {
            return *type;
        }
    }
    // The ending is whatever follows the last dot, and with no dot the whole path is compared. For
    // example, "/app.min.js" gives "js" and text/javascript, while "/v1.2/data" gives "2/data" and
    // matches nothing.
    const auto dot = path.rfind('.');
    const std::string_view ending = dot == std::string_view::npos ? path : path.substr(dot + 1U);
    for (const Ending& entry : endings) {
        if (entry.ending == ending) {
            return entry.type;
        }
    }
    // The fallback for unknown endings and for dot-less paths such as "/" or "/settings", as well
    // as for an empty path.
    return "text/html";
}

} // namespace kistenbote::core
