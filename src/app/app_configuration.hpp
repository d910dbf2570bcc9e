// The host's whole configuration, compiled in: identity, the one window, the
// package metadata and the context that start-up assembles from them.
#pragma once

#include "app/window_icon.hpp"
#include "base/result.hpp"
#include "base/semantic_version.hpp"
#include "base/window_settings.hpp"
#include "core/asset_table.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kistenbote::app {

struct AppConfiguration {
    std::string productName;
    std::string version;
    std::string identifier; // names the profile folder: must never change between releases
    std::vector<base::WindowSettings> windows;
    std::string devUrl;
    std::string frontendDist;
    std::vector<std::string> bundleIcons;
};

struct PackageMetadata {
    std::string name;
    base::SemanticVersion version;
    std::string authors;
    std::string description;
    std::string packageName;
};

// A command the page could be allowed to call. The host grants none.
using CommandGrant = std::string;

struct AppContext {
    AppConfiguration configuration;
    PackageMetadata packageMetadata;
    base::WindowIcon windowIcon;
    core::EmbeddedAssetTable assets;
    std::set<CommandGrant> permissions; // empty: the page may call no command
};

// The application identifier: reverse-domain, chosen once. Changing it would
// move the profile folder and show the user an empty application.
inline constexpr std::string_view Identifier = "de.quendelhof.kistenwart";

// The page's colour tokens of both themes (app/globals.css): the window shows
// the stored theme's background until the page paints, so a start never
// flashes another colour, and draws its download bar in them.
inline constexpr base::PagePalette PageColourTokens{
    .dark = {.bg0 = {0x0a, 0x0e, 0x14},
             .bg1 = {0x0f, 0x14, 0x1c},
             .bg2 = {0x16, 0x1d, 0x28},
             .line = {0x1f, 0x29, 0x37},
             .ink = {0xe8, 0xed, 0xf3},
             .bad = {0xf8, 0x71, 0x71}},
    .light = {.bg0 = {0xf4, 0xf5, 0xf7},
              .bg1 = {0xff, 0xff, 0xff},
              .bg2 = {0xea, 0xed, 0xf1},
              .line = {0xd8, 0xde, 0xe6},
              .ink = {0x17, 0x21, 0x2c},
              .bad = {0xdc, 0x26, 0x26}},
};

AppConfiguration makeAppConfiguration();

// Assembles the context from the compiled-in values and the asset descriptor.
// No input besides the descriptor and no side effect.
base::Result<AppContext> buildAppContext(core::EmbeddedAssetTable assets);

} // namespace kistenbote::app
