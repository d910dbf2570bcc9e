// Semantic-version parsing: accepted forms and the malformed ones it refuses.
#include "base/semantic_version.hpp"

#include <gtest/gtest.h>

namespace kistenbote::base {
namespace {

struct Valid {
    const char* text;
    SemanticVersion expected;
};

TEST(SemanticVersion, ParsesValidVersions)
{
    // Each text must parse to the listed parts and print back unchanged, so pre-release and build
    // text are kept as written.
    const Valid cases[] = {
        {"0.1.0", {0, 1, 0, "", ""}},
        {"1.2.3", {1, 2, 3, "", ""}},
        {"10.20.30", {10, 20, 30, "", ""}},
        {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
        {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
        {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
        {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
        {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
        {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
        {"1.0.0+001", {1, 0, 0, "", "001"}}, // leading zeros are fine in build identifiers
        {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parseSemanticVersion(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed.value(), expected) << text;
        EXPECT_EQ(toString(parsed.value()), text);
    }
}

TEST(SemanticVersion, RefusesMalformedVersions)
{
    // Refused: other than three numeric parts, leading zeros in numbers or numeric pre-release
    // identifiers, empty identifiers, stray characters, a second '+', surrounding blanks, signs
    // and overflow.
    const char* cases[] = {
        "",
        "0",
        "0.1",
        "0.1.0.0",
        "01.1.0",
        "0.01.0",
        "0.1.00",
        "v0.1.0",
        "0.1.0-",
        "0.1.0+",
        "0.1.0-a..b",
        "0.1.0-01",
        "0.1.0-a$",
        "0.1.0+a+b",
        " 0.1.0",
        "0.1.0 ",
        "-1.0.0",
        "1.-0.0",
        "18446744073709551616.0.0",
        "1..0",
    };
    for (const char* text : cases) {
        auto parsed = parseSemanticVersion(text);
        EXPECT_FALSE(parsed) << '"' << text << '"';
        if (!parsed) {
            // Each failure message quotes the refused text.
            EXPECT_NE(parsed.failure().message.find(text), std::string::npos);
        }
    }
}

} // namespace
} // namespace kistenbote::base
