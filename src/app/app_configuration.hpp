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

// The dark page background of the default theme (--color-bg0 in
// app/globals.css): the web view shows it until the page paints, so a start
// never flashes another colour. A stored light theme paints its own first frame.
inline constexpr base::RgbColor PageBackground{0x0a, 0x0e, 0x14};

AppConfiguration makeAppConfiguration();

// Assembles the context from the compiled-in values and the asset descriptor.
// No input besides the descriptor and no side effect.
base::Result<AppContext> buildAppContext(core::EmbeddedAssetTable assets);

} // namespace kistenbote::app
