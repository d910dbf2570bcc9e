// URL → request path → table key, and the three lookup tries.
#include "core/resolve.hpp"

#include <array>

namespace kistenbote::core {
namespace {

// Value 0–15 of one hex digit in either case; nullopt makes percentDecode copy the escape text as
// it is.
std::optional<unsigned> hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `text`, or of the
// maximal ill-formed prefix as a negative number (each such prefix becomes one
// U+FFFD, the Unicode recommended practice).
int utf8Sequence(std::string_view text) noexcept
{
    // Bytes are read as unsigned char so that the comparisons against 0x80 and above hold where
    // char is signed. byte(0) is read unchecked, so the caller must pass non-empty text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80U) {
        return 1;
    }
    int length = 0;
    // low and high bound only the first continuation byte; later ones use 0x80–0xBF. Example: E0
    // 80 80 fails at 80 < A0 and returns -1, then each 80 fails as a lead, so the three bytes
    // become three U+FFFD.
    unsigned char low = 0x80U;
    unsigned char high = 0xBFU;
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        if (lead == 0xE0U) {
            low = 0xA0U;
        } else if (lead == 0xEDU) {
            high = 0x9FU; // no surrogates
        }
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        if (lead == 0xF0U) {
            low = 0x90U;
        } else if (lead == 0xF4U) {
            high = 0x8FU;
        }
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // A cut-off or broken sequence makes the lead and its good continuation bytes one
        // ill-formed prefix, and the offending byte starts the next sequence. Example: E2 82 at
        // the end returns -2 and becomes a single U+FFFD.
        if (index >= text.size()) {
            return -i;
        }
        const unsigned char next = byte(index);
        const unsigned char min = i == 1 ? low : 0x80U;
        const unsigned char max = i == 1 ? high : 0xBFU;
        if (next < min || next > max) {
            return -i;
        }
    }
    return length;
}

// utf8Sequence never returns 0, so each step removes at least one byte and the loop ends. The
// output can grow past the reserve, because one bad byte becomes three.
std::string toValidUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const int length = utf8Sequence(bytes);
        if (length > 0) {
            out.append(bytes.substr(0, static_cast<std::size_t>(length)));
            bytes.remove_prefix(static_cast<std::size_t>(length));
        } else {
            out.append(ReplacementCharacter);
            bytes.remove_prefix(static_cast<std::size_t>(-length));
        }
    }
    return out;
}

std::string_view stripOrigin(std::string_view url) noexcept
{
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return url;
    }
    const auto pathStart = url.find('/', scheme + 3U);
    return pathStart == std::string_view::npos ? std::string_view{} : url.substr(pathStart);
}

} // namespace

std::string percentDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape is decoded only when two hex digits follow, so "%4", "%zz" and a final "%" are
        // copied. Decoded bytes are not scanned again: "%2541" gives "%41", and "%2F" gives a "/"
        // that tableKey then splits at.
        if (text[i] == '%' && i + 2U < text.size()) {
            const auto high = hexValue(text[i + 1U]);
            const auto low = hexValue(text[i + 2U]);
            if (high && low) {
                decoded.push_back(static_cast<char>((*high << 4U) | *low));
                i += 2U;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return toValidUtf8(decoded);
}

std::string requestPath(std::string_view url)
{
    // The query and fragment are cut first, so a "/" inside them cannot be taken for the start of
    // the path.
    url = url.substr(0, url.find_first_of("?#"));
    std::string_view path = stripOrigin(url);
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    std::string decoded = percentDecode(path);
    if (decoded.empty()) {
        return "index.html";
    }
    if (decoded.front() == '/') {
        decoded.erase(0, 1);
    }
    return decoded;
}

std::string tableKey(std::string_view path)
{
    std::string key;
    key.reserve(path.size() + 1U);
    // Example: "docs\./a//b.html" gives "/docs/a/b.html". An empty path, or one made only of
    // separators and "." segments, gives "/".
    while (!path.empty()) {
        const auto end = path.find_first_of("/\\");
        const std::string_view segment = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1U);
        if (segment.empty() || segment == ".") {
            continue;
        }
        key.push_back('/');
        key.append(segment);
    }
    if (key.empty()) {
        key.push_back('/');
    }
    return key;
}

Resolution resolveAsset(const EmbeddedAssetTable& table, std::string_view url)
{
    Resolution resolution{requestPath(url), std::nullopt};
    // Example: the request path "docs" tries the keys "/docs", "/docs.html" and
    // "/docs/index.html", and the first hit wins. resolution.path keeps the request path, not the
    // try that matched.
    const std::array<std::string, 3> tries{resolution.path, resolution.path + ".html", resolution.path + "/index.html"};
    for (const std::string& attempt : tries) {
        if (auto bytes = loadAsset(table, tableKey(attempt))) {
            resolution.bytes = std::move(bytes);
            break;
        }
    }
    return resolution;
}

} // namespace kistenbote::core
