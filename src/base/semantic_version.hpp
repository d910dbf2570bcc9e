// Semantic versions (major.minor.patch[-pre-release][+build]) as the package
// metadata carries them.
#pragma once

#include "base/result.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace kistenbote::base {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string preRelease; // dot-separated identifiers, empty when none
    std::string build;      // dot-separated identifiers, empty when none

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Strict parse: numbers without leading zeros, identifiers of [0-9A-Za-z-],
// no empty identifier, numeric pre-release identifiers without leading zeros.
Result<SemanticVersion> parseSemanticVersion(std::string_view text);

std::string toString(const SemanticVersion& version);

} // namespace kistenbote::base
