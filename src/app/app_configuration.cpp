// The compiled-in configuration values and buildAppContext.
#include "app/app_configuration.hpp"

#include <new>
#include <utility>

namespace kistenbote::app {
namespace {

// Version is parsed into the package metadata's semantic version and also copied as text into the
// configuration. A string that fails the strict parse makes buildAppContext fail, and so every
// start fails.
constexpr std::string_view Version = "0.1.0";

// Sets only the one window's label, page path, title, size, minimum size and centring. runShell
// later joins the page path to the app origin, or to devUrl with ".html" dropped.
base::WindowSettings mainWindowSettings()
{
    base::WindowSettings w;
    w.label = "main";
    w.url = "dashboard.html";
    w.title = "Kistenbote \u2013 Lager & Inventur";
    w.width = 1280;
    w.height = 820;
    w.minWidth = 900;
    w.minHeight = 600;
    w.center = true;
    return w; // every other field keeps its default above
}

} // namespace

// Takes no input and builds a fresh copy on each call, with exactly one window.
AppConfiguration makeAppConfiguration()
{
    AppConfiguration c;
    c.productName = "Kistenbote";
    c.version = Version;
    c.identifier = Identifier;
    c.windows = {mainWindowSettings()};
    c.devUrl = "http://localhost:3010/";
    c.frontendDist = "../.next-export";
    c.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                     "icons/icon.ico"};
    return c;
}

// The asset table is taken by value and moved into the context, so the caller's table is consumed.
base::Result<AppContext> buildAppContext(core::EmbeddedAssetTable assets)
{
    try {
        // The version is parsed first, so an invalid version returns before the configuration or
        // metadata is built.
        auto version = base::parseSemanticVersion(Version);
        if (!version)
            return std::move(version).failure();
        // The parsed version is moved out of its Result here, which leaves `version` unusable
        // after this statement.
        return AppContext{
            .configuration = makeAppConfiguration(),
            .packageMetadata =
                PackageMetadata{
                    .name = "Kistenbote",
                    .version = std::move(version).value(),
                    .authors = "Quendelhof",
                    .description = "Kistenwart \u2013 Lagerverwaltung & Inventur",
                    .packageName = "kistenwart",
                },
            .windowIcon = compiledWindowIcon(),
            .assets = std::move(assets),
            .permissions = {},
        };
    } catch (const std::bad_alloc&) {
        // Only std::bad_alloc is turned into a Failure; any other exception propagates to the
        // caller.
        return base::fail("out of memory while building the application context");
    }
}

} // namespace kistenbote::app
