// Mapping a request URL to an embedded file.
#pragma once

#include "core/asset_table.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kistenbote::core {

struct Resolution {
    std::string path;                               // the request path, also when nothing was found
    std::optional<std::vector<std::uint8_t>> bytes; // decompressed file, or none when not found
};

// Query and fragment cut off, origin removed, one trailing "/" dropped,
// percent-decoded (invalid UTF-8 becomes U+FFFD), "" made "index.html",
// one leading "/" dropped.
std::string requestPath(std::string_view url);

// Splits at "/" and "\", drops empty and "." segments, keeps "..", and joins
// behind one leading "/".
std::string tableKey(std::string_view path);

// Decodes %XX escapes (invalid escapes stay as they are), then replaces byte
// sequences that are not UTF-8 with U+FFFD.
std::string percentDecode(std::string_view text);

// Tries the path, the path + ".html", the path + "/index.html".
// Throws only std::bad_alloc.
Resolution resolveAsset(const EmbeddedAssetTable& table, std::string_view url);

} // namespace kistenbote::core
