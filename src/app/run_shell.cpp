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

// serveAppRequest never throws; anything else failing while answering (memory)
// still gets an answer: 500 with the error's text.
platform::RequestHandler appRequestHandler(const core::EmbeddedAssetTable& assets)
{
    return [assets](const core::HttpRequest& request) -> core::HttpResponse {
        try {
            return core::serveAppRequest(assets, request);
        } catch (const std::exception& e) {
            const std::string_view text = e.what();
            return core::HttpResponse{
                .status = 500,
                .reason = "Internal Server Error",
                .headers = {{"Access-Control-Allow-Origin", std::string(core::AppOrigin)},
                            {"Content-Type", "text/plain"}},
                .body = {text.begin(), text.end()},
            };
        }
    };
}

std::string startUrlFor(const AppConfiguration& configuration, const WindowSettings& window)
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
Result<void> openConfiguredWindows(platform::Shell& shell, const AppContext& context)
{
    for (const auto& window : context.configuration.windows) {
        auto opened = shell.openWindow(platform::WindowSpec{
            .settings = window,
            .icon = context.windowIcon,
            .startUrl = startUrlFor(context.configuration, window),
        });
        if (!opened)
            return fail("Failed to setup app: " + opened.failure().message);
    }
    return {};
}

Result<void> startAndRun()
{
    auto assets = compiledAssetTable();

    auto context = runOnStackThread(StartupStackBytes, [assets = std::move(assets)]() mutable {
        return contextThreadBody(std::move(assets));
    });
    if (!context)
        return std::move(context).failure();

    auto shell = platform::buildShell(shellOptionsFor(context.value()));
    if (!shell)
        return fail("Fehler beim Starten von Kistenwart: " + shell.failure().message);

    const AppContext& app = context.value();
    return shell.value()->run([&app](platform::Shell& s) { return openConfiguredWindows(s, app); });
}

} // namespace

Result<AppContext> contextThreadBody(core::EmbeddedAssetTable assets)
{
    auto context = buildAppContext(std::move(assets));
    if (!context)
        return fail("creating the application context failed: " + context.failure().message);
    return context;
}

int runShell() noexcept
{
    try {
        auto ran = startAndRun();
        return ran ? ExitCodeWindowClosed : reportFatalError(ran.failure());
    } catch (const std::exception& e) {
        return reportFatalError(fail(e.what()));
    } catch (...) {
        return reportFatalError(fail("unknown failure"));
    }
}

} // namespace kistenbote::app
