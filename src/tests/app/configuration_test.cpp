// The compiled-in configuration: these values name the profile folder and the
// window, so a changed constant would lose user data or break the window.
#include "app/app_configuration.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace kistenbote::app {
namespace {

TEST(AppContext, CarriesTheConfiguredIdentity)
{
    auto context = buildAppContext(core::EmbeddedAssetTable{});
    ASSERT_TRUE(context) << context.failure().message;
    const auto& c = context.value().configuration;

    EXPECT_EQ(c.productName, "Kistenbote");
    EXPECT_EQ(c.version, "0.1.0");
    EXPECT_EQ(c.identifier, "de.quendelhof.kistenwart");
    EXPECT_EQ(c.devUrl, "http://localhost:3010/");
    EXPECT_EQ(c.frontendDist, "../.next-export");
    EXPECT_EQ(c.bundleIcons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                       "icons/icon.icns", "icons/icon.ico"}));
    EXPECT_TRUE(context.value().permissions.empty()) << "the page must be granted no command";
}

TEST(AppContext, HasExactlyTheMainWindow)
{
    auto context = buildAppContext(core::EmbeddedAssetTable{});
    ASSERT_TRUE(context);
    const auto& windows = context.value().configuration.windows;
    ASSERT_EQ(windows.size(), 1u);
    const auto& w = windows.front();

    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "dashboard.html");
    EXPECT_EQ(w.title, "Kistenbote \xE2\x80\x93 Lager & Inventur"); // U+2013 as UTF-8
    EXPECT_EQ(std::pair(w.width, w.height), std::pair(1280u, 820u));
    EXPECT_EQ(std::pair(w.minWidth, w.minHeight), std::pair(900u, 600u));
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
    EXPECT_EQ(m.version, (base::SemanticVersion{0, 1, 0, "", ""}));
    EXPECT_EQ(m.authors, "Quendelhof");
    EXPECT_EQ(m.description, "Kistenwart \xE2\x80\x93 Lagerverwaltung & Inventur");
    EXPECT_EQ(m.packageName, "kistenwart");
}

TEST(AppContext, KeepsTheAssetDescriptorItWasGiven)
{
    core::EmbeddedAssetTable assets;
    assets.hashKey = 0x1234'5678'9abc'def0;
    auto context = buildAppContext(assets);
    ASSERT_TRUE(context);
    EXPECT_EQ(context.value().assets.hashKey, assets.hashKey);
}

// The web view's colour before the first paint must be the page's own dark
// background, or every start flashes another colour: the first --color-bg0
// of the style sheet is the default (dark) theme's.
TEST(PageBackground, IsTheDefaultThemesBackground)
{
    std::ifstream sheet(KISTENBOTE_SOURCE_DIR "/app/globals.css");
    ASSERT_TRUE(sheet) << "app/globals.css not found";
    std::stringstream text;
    text << sheet.rdbuf();
    const std::string css = text.str();
    const auto at = css.find("--color-bg0:");
    ASSERT_NE(at, std::string::npos);
    unsigned red = 0, green = 0, blue = 0;
    ASSERT_EQ(std::sscanf(css.c_str() + at, "--color-bg0: #%2x%2x%2x", &red, &green, &blue), 3) << css.substr(at, 40);
    EXPECT_EQ(PageBackground, (base::RgbColor{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                              static_cast<std::uint8_t>(blue)}));
}

} // namespace
} // namespace kistenbote::app
