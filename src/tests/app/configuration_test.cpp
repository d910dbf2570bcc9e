// The compiled-in configuration: these values name the profile folder and the
// window, so a changed constant would lose user data or break the window.
#include "app/app_configuration.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace kistenbote::app {
namespace {

// The context is built from an empty asset table, so nothing checked here can come from an
// embedded file.
TEST(AppContext, CarriesTheConfiguredIdentity)
{
    auto context = buildAppContext(core::EmbeddedAssetTable{});
    // ASSERT ends the test when the build fails, so value() is never read from a failure, and the
    // message shows why it failed.
    ASSERT_TRUE(context) << context.failure().message;
    const auto& c = context.value().configuration;

    EXPECT_EQ(c.productName, "Kistenbote");
    EXPECT_EQ(c.version, "0.1.0");
    EXPECT_EQ(c.identifier, "de.quendelhof.kistenwart");
    EXPECT_EQ(c.devUrl, "http://localhost:3010/");
    EXPECT_EQ(c.frontendDist, "../.next-export");
    // The icon list is compared as one ordered vector, so a reordered list fails just as a changed
    // path does.
    EXPECT_EQ(c.bundleIcons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                       "icons/icon.icns", "icons/icon.ico"}));
    // An empty permission list is what leaves the page unable to invoke any command.
    EXPECT_TRUE(context.value().permissions.empty()) << "the page must be granted no command";
}

TEST(AppContext, HasExactlyTheMainWindow)
{
    auto context = buildAppContext(core::EmbeddedAssetTable{});
    ASSERT_TRUE(context);
    const auto& windows = context.value().configuration.windows;
    // Size is asserted before front(), so front() is never called on an empty list.
    ASSERT_EQ(windows.size(), 1u);
    const auto& w = windows.front();

    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "dashboard.html");
    // Comparing against escaped bytes keeps the check independent of how this source file is
    // encoded.
    EXPECT_EQ(w.title, "Kistenbote \xE2\x80\x93 Lager & Inventur"); // U+2013 as UTF-8
    // Comparing pairs reports width and height together when either of them differs.
    EXPECT_EQ(std::pair(w.width, w.height), std::pair(1280u, 820u));
    EXPECT_EQ(std::pair(w.minWidth, w.minHeight), std::pair(900u, 600u));
    // Each of these must be unset or zero: no size cap, no fixed position and no forced theme.
    EXPECT_FALSE(w.maxWidth || w.maxHeight || w.x || w.y || w.theme);
    EXPECT_TRUE(w.center && w.resizable && w.maximizable && w.minimizable && w.closable && w.decorations && w.visible &&
                w.focus);
    EXPECT_FALSE(w.fullscreen || w.maximized || w.alwaysOnTop || w.transparent);
}

TEST(AppContext, PackageMetadataHasTheParsedVersion)
{
    auto context = buildAppContext(core::EmbeddedAssetTable{});
    ASSERT_TRUE(context);
    const auto& m = context.value().packageMetadata;

    EXPECT_EQ(m.name, "Kistenbote");
    // The version text is parsed, so "0.1.0" appears here as three numbers with empty pre-release
    // and build parts.
    EXPECT_EQ(m.version, (base::SemanticVersion{0, 1, 0, "", ""}));
    EXPECT_EQ(m.authors, "Quendelhof");
    EXPECT_EQ(m.description, "Kistenwart \xE2\x80\x93 Lagerverwaltung & Inventur");
    EXPECT_EQ(m.packageName, "kistenwart");
}

TEST(AppContext, KeepsTheAssetDescriptorItWasGiven)
{
    core::EmbeddedAssetTable assets;
    // A distinctive hash key, so a context that ignored its argument and kept a default table
    // would fail.
    assets.hashKey = 0x1234'5678'9abc'def0;
    auto context = buildAppContext(assets);
    ASSERT_TRUE(context);
    EXPECT_EQ(context.value().assets.hashKey, assets.hashKey);
}

std::string styleSheet()
{
    // The path comes from the source-directory macro, so the working directory does not matter; a
    // missing file leaves an empty string, which the test catches.
    std::ifstream sheet(KISTENBOTE_SOURCE_DIR "/app/globals.css");
    std::stringstream text;
    text << sheet.rdbuf();
    return text.str();
}

// The colour of one token in a block of the style sheet: "#rgb" or "#rrggbb".
std::optional<base::RgbColor> token(std::string_view block, std::string_view name)
{
    // The key ends in ':', so "bg1" cannot match a longer name such as "--color-bg10:".
    const std::string key = "--color-" + std::string(name) + ":";
    // Only the first occurrence of the key in the block counts.
    const auto at = block.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto hash = block.find('#', at);
    const auto end = block.find(';', at);
    // The '#' must come before the ';', so a token without a colour literal cannot borrow the next
    // token's '#'.
    if (hash == std::string_view::npos || end == std::string_view::npos || hash > end)
        return std::nullopt;
    // The digits between '#' and ';', e.g. "#e6e;" gives "e6e", which becomes "ee66ee"; a blank
    // before ';' makes the length neither 3 nor 6 and so gives nullopt.
    std::string digits(block.substr(hash + 1, end - hash - 1));
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    unsigned red = 0, green = 0, blue = 0;
    // The length check comes first, so a longer value such as eight digits is refused instead of
    // read in part; "ee66ee" scans as 238, 102, 238.
    if (digits.size() != 6 || std::sscanf(digits.c_str(), "%2x%2x%2x", &red, &green, &blue) != 3)
        return std::nullopt;
    return base::RgbColor{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                          static_cast<std::uint8_t>(blue)};
}

// The window draws with the page's own tokens: the background before the
// first paint (another colour would flash at every start) and the download
// bar. A token changed in the style sheet must change here too.
TEST(PageColourTokens, AreTheStyleSheetsTokensOfBothThemes)
{
    const std::string css = styleSheet();
    ASSERT_FALSE(css.empty()) << "app/globals.css not found";
    // Everything before the light selector counts as the dark block and everything from it on as
    // the light one, so dark tokens must be defined before that selector.
    const auto light = css.find("html[data-theme=\"light\"]");
    ASSERT_NE(light, std::string::npos);
    const std::string_view dark(css.data(), light), lightBlock(css.data() + light, css.size() - light);
    // Each token name is paired with a pointer to its member, so one loop checks all six tokens in
    // both themes.
    const struct {
        const char* name;
        base::RgbColor base::PageColours::*field;
    } tokens[] = {
        {"bg0", &base::PageColours::bg0},   {"bg1", &base::PageColours::bg1}, {"bg2", &base::PageColours::bg2},
        {"line", &base::PageColours::line}, {"ink", &base::PageColours::ink}, {"bad", &base::PageColours::bad},
    };
    for (const auto& t : tokens) {
        // A nullopt from token() never equals a colour, so a missing or malformed token fails too.
        EXPECT_EQ(token(dark, t.name), PageColourTokens.dark.*t.field) << "dark --color-" << t.name;
        EXPECT_EQ(token(lightBlock, t.name), PageColourTokens.light.*t.field) << "light --color-" << t.name;
    }
}

} // namespace
} // namespace kistenbote::app
