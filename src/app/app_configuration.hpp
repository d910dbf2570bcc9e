// The host's whole configuration, compiled in: identity, the one window, the
// package metadata and the context that start-up assembles from them.
#pragma once

#include "app/result.hpp"
#include "app/semantic_version.hpp"
#include "app/window_icon.hpp"
#include "core/asset_table.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kistenbote::app {

enum class WindowTheme { Light, Dark };

// Field names follow the keys of the window settings. Sizes are logical units.
struct WindowSettings {
    std::string label;
    std::string url; // a path inside the web application, resolved against the app origin
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t minWidth = 0;
    std::uint32_t minHeight = 0;
    std::optional<std::uint32_t> maxWidth;
    std::optional<std::uint32_t> maxHeight;
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool fullscreen = false;
    bool maximized = false;
    bool alwaysOnTop = false;
    bool transparent = false;
    std::optional<WindowTheme> theme; // none: the frame follows the system setting
};

struct AppConfiguration {
    std::string productName;
    std::string version;
    std::string identifier; // names the profile folder: must never change between releases
    std::vector<WindowSettings> windows;
    std::string devUrl;
    std::string frontendDist;
    std::vector<std::string> bundleIcons;
};

struct PackageMetadata {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string packageName;
};

// A command the page could be allowed to call. The host grants none.
using CommandGrant = std::string;

struct AppContext {
    AppConfiguration configuration;
    PackageMetadata packageMetadata;
    WindowIcon windowIcon;
    core::EmbeddedAssetTable assets;
    std::set<CommandGrant> permissions; // empty: the page may call no command
};

// The application identifier: reverse-domain, chosen once. Changing it would
// move the profile folder and show the user an empty application.
inline constexpr std::string_view Identifier = "de.quendelhof.kistenwart";

AppConfiguration makeAppConfiguration();

// Assembles the context from the compiled-in values and the asset descriptor.
// No input besides the descriptor and no side effect.
Result<AppContext> buildAppContext(core::EmbeddedAssetTable assets);

} // namespace kistenbote::app
