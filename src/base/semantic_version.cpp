// Strict semantic-version parsing for the package metadata.
#include "base/semantic_version.hpp"

#include <algorithm>
#include <charconv>

namespace kistenbote::base {
namespace {

// Plain ASCII range tests, independent of the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierChar(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// An empty string is not numeric, so an empty part is rejected before from_chars runs.
bool isNumeric(std::string_view s) { return !s.empty() && std::ranges::all_of(s, isDigit); }

// A numeric part: digits only, no leading zero unless it is "0", fits 64 bits.
bool parseNumber(std::string_view s, std::uint64_t& out)
{
    // "007" is rejected and "0" is accepted. A value above 2^64−1 makes from_chars report out of
    // range, so it is rejected as well.
    if (!isNumeric(s) || (s.size() > 1 && s.front() == '0'))
        return false;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
    return error == std::errc{} && end == s.data() + s.size();
}

// A leading dot, a trailing dot, ".." or an empty list each produce an empty identifier and fail.
// The leading-zero test applies only to all-digit identifiers, so "0a" passes.
bool validIdentifiers(std::string_view list, bool rejectLeadingZeros)
{
    while (true) {
        const auto dot = list.find('.');
        const auto id = list.substr(0, dot);
        if (id.empty() || !std::ranges::all_of(id, isIdentifierChar))
            return false;
        if (rejectLeadingZeros && isNumeric(id) && id.size() > 1 && id.front() == '0')
            return false;
        if (dot == std::string_view::npos)
            return true;
        list.remove_prefix(dot + 1);
    }
}

} // namespace

// The build is split off first at the first '+', then the pre-release at the first '-' of what
// remains, then the three numbers. "1.2.3-rc.1+b-7" gives build "b-7", pre-release "rc.1", and 1,
// 2, 3.
Result<SemanticVersion> parseSemanticVersion(std::string_view text)
{
    const auto invalid = [&] { return fail("invalid semantic version \"" + std::string(text) + "\""); };

    SemanticVersion version;
    std::string_view rest = text;

    // A second '+' stays inside the build text and fails isIdentifierChar.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        const auto build = rest.substr(plus + 1);
        if (!validIdentifiers(build, false))
            return invalid();
        version.build = build;
        rest = rest.substr(0, plus);
    }
    // Later dashes belong to the pre-release, so "1.0.0-a-b" gives pre-release "a-b".
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        const auto pre = rest.substr(dash + 1);
        if (!validIdentifiers(pre, true))
            return invalid();
        version.preRelease = pre;
        rest = rest.substr(0, dash);
    }

    // The pointers let one loop fill major, minor and patch in order.
    std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = rest.find('.');
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos))
            return invalid();
        // For the last part, substr(0, npos) takes all of the remaining text.
        if (!parseNumber(rest.substr(0, dot), *parts[i]))
            return invalid();
        if (!last)
            rest.remove_prefix(dot + 1);
    }
    return version;
}

// Rebuilds the text form and omits the empty pre-release and build parts, so a parsed version's
// text is reproduced exactly.
std::string toString(const SemanticVersion& version)
{
    std::string text =
        std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' + std::to_string(version.patch);
    if (!version.preRelease.empty())
        text += '-' + version.preRelease;
    if (!version.build.empty())
        text += '+' + version.build;
    return text;
}

} // namespace kistenbote::base
