// Accepted types → file chooser filter.
#include "platform/file_types.hpp"

#include <algorithm>

namespace kistenbote::platform {
namespace {

// At most MaxTokens comma-separated tokens are looked at, counting empty and skipped ones. A token
// longer than MaxTokenLength is skipped.
constexpr std::size_t MaxTokens = 32;
constexpr std::size_t MaxTokenLength = 64;

// Checks lower case only, because tokens are lower-cased before any check.
bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// ".csv", ".tar.gz": letters, digits and inner dots after the leading dot.
bool isExtension(std::string_view token)
{
    // Example: ".csv" and ".tar.gz" pass, while ".", ".csv." and "..csv" fail; the last fails
    // because a dot follows a dot. "-" and "_" are accepted as well.
    if (token.size() < 2 || token.front() != '.' || token.back() == '.')
        return false;
    for (std::size_t i = 1; i < token.size(); ++i)
        if (!isAlnum(token[i]) && !(token[i] == '.' && token[i - 1] != '.') && token[i] != '-' && token[i] != '_')
            return false;
    return true;
}

bool isMediaName(std::string_view part)
{
    return !part.empty() && isAlnum(part.front()) && std::all_of(part.begin(), part.end(), [](char c) {
        return isAlnum(c) || c == '.' || c == '+' || c == '-' || c == '_';
    });
}

// "text/csv", "image/*"; no parameters.
bool isMediaType(std::string_view token)
{
    const auto slash = token.find('/');
    if (slash == std::string_view::npos)
        return false;
    const auto type = token.substr(0, slash), subtype = token.substr(slash + 1);
    return isMediaName(type) && (subtype == "*" || isMediaName(subtype));
}

std::string anyCase(std::string_view extension)
{
    // Example: ".csv" gives "*.[cC][sS][vV]"; digits, dots, "-" and "_" are copied as they are.
    std::string pattern = "*";
    for (const char c : extension) {
        if (c >= 'a' && c <= 'z')
            pattern += std::string("[") + c + static_cast<char>(c - 'a' + 'A') + "]";
        else
            pattern += c;
    }
    return pattern;
}

} // namespace

std::optional<FileTypeFilter> filterForAccept(std::string_view accept)
{
    FileTypeFilter filter;
    std::vector<std::string> shown;
    std::size_t tokens = 0;
    // Duplicates are found after lower-casing, so ".CSV, .csv" gives one pattern. Tokens are
    // listed in the name in the order they first appear.
    while (!accept.empty() && tokens < MaxTokens) {
        const auto comma = accept.find(',');
        const std::string_view raw = trimmed(accept.substr(0, comma));
        accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
        ++tokens;
        if (raw.empty() || raw.size() > MaxTokenLength)
            continue;
        std::string token(raw);
        std::transform(token.begin(), token.end(), token.begin(), lower);
        if (isExtension(token)) {
            if (std::find(filter.patterns.begin(), filter.patterns.end(), anyCase(token)) == filter.patterns.end()) {
                filter.patterns.push_back(anyCase(token));
                // The name lists an extension as "*.csv", not as its letter-case pattern.
                shown.push_back("*" + token);
            }
        } else if (isMediaType(token)) {
            if (std::find(filter.mimeTypes.begin(), filter.mimeTypes.end(), token) == filter.mimeTypes.end()) {
                filter.mimeTypes.push_back(token);
                shown.push_back(token);
            }
        }
    }
    // When no token is usable the result is no filter at all, not an empty one.
    if (shown.empty())
        return std::nullopt;
    filter.name = "Passende Dateien (";
    // Example: ".csv, text/plain" gives "Passende Dateien (*.csv, text/plain)".
    for (std::size_t i = 0; i < shown.size(); ++i)
        filter.name += (i ? ", " : "") + shown[i];
    filter.name += ")";
    return filter;
}

} // namespace kistenbote::platform
