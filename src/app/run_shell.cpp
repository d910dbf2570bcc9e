// runShell: the start-up sequence and its failure reports.
#include "app/run_shell.hpp"

#include "app/build_flavour.hpp"
#include "app/fatal_error.hpp"
#include "app/stack_thread.hpp"
#include "core/origin.hpp"
#include "core/serve.hpp"
#include "platform/shell.hpp"

#if !defined(KISTENBOTE_DEVELOPMENT_BUILD)
#include "core/embedded_assets.hpp"
#endif

#include <exception>
#include <string>

namespace kistenbote::app {
namespace {

core::EmbeddedAssetTable compiledAssetTable()
{
#if defined(KISTENBOTE_DEVELOPMENT_BUILD)
    return {}; // the development build carries no table
#else
    return core::embeddedAssetTable();
#endif
}

// The core builds every answer, errors included; the platform layer turns a
// handler that fails anyway into the core's 500.
platform::RequestHandler appRequestHandler(const core::EmbeddedAssetTable& assets)
{
    return [assets](const core::HttpRequest& request) { return core::serveAppRequest(assets, request); };
}

std::string startUrlFor(const AppConfiguration& configuration, const base::WindowSettings& window)
{
    if constexpr (ServesEmbeddedTable) {
        return std::string(core::AppOrigin) + "/" + window.url;
    } else {
        // The development server serves routes without ".html" (it answers
        // "dashboard.html" with 404), so the route itself is loaded.
        std::string_view route = window.url;
        if (route.ends_with(".html"))
            route.remove_suffix(5);
        return configuration.devUrl + std::string(route);
    }
}

// The shell's options before the application is built: identity, and the app
// scheme answered from the table. No commands, plug-ins, menus or hooks exist.
platform::ShellOptions shellOptionsFor(const AppContext& context)
{
    platform::ShellOptions options{
        .identifier = context.configuration.identifier,
        .productName = context.configuration.productName,
        .version = context.packageMetadata.version,
        .appScheme = std::string(core::AppScheme),
        .requestHandler = {},
    };
    if constexpr (ServesEmbeddedTable)
        options.requestHandler = appRequestHandler(context.assets);
    return options;
}

// Opens every window of the configuration once the loop runs.
base::Result<void> openConfiguredWindows(platform::Shell& shell, const AppContext& context)
{
    for (const auto& window : context.configuration.windows) {
        auto opened = shell.openWindow(platform::WindowSpec{
            .settings = window,
            .icon = context.windowIcon,
            .startUrl = startUrlFor(context.configuration, window),
            .palette = PageColourTokens,
        });
        if (!opened)
            return base::fail("Failed to setup app: " + opened.failure().message);
    }
    return {};
}

base::Result<void> startAndRun()
{
    auto assets = compiledAssetTable();

    auto context = runOnStackThread(
        StartupStackBytes, [assets = std::move(assets)]() mutable { return contextThreadBody(std::move(assets)); });
    if (!context)
        return std::move(context).failure();

    auto shell = platform::buildShell(shellOptionsFor(context.value()));
    if (!shell)
        return base::fail("Fehler beim Starten von Kistenwart: " + shell.failure().message);

    const AppContext& app = context.value();
    return shell.value()->run([&app](platform::Shell& s) { return openConfiguredWindows(s, app); });
}

} // namespace

base::Result<AppContext> contextThreadBody(core::EmbeddedAssetTable assets)
{
    auto context = buildAppContext(std::move(assets));
    if (!context)
        return base::fail("creating the application context failed: " + context.failure().message);
    return context;
}

int runShell() noexcept
{
    try {
        auto ran = startAndRun();
        return ran ? ExitCodeWindowClosed : reportFatalError(ran.failure());
    } catch (const std::exception& e) {
        return reportFatalError(base::fail(e.what()));
    } catch (...) {
        return reportFatalError(base::fail("unknown failure"));
    }
}

} // namespace kistenbote::app
