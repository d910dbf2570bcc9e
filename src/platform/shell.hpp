// The small interface between start-up and a platform's window layer: an event
// loop, one web context whose app scheme is answered by a request handler, and
// top-level windows holding a web view. One backend per platform implements it
// (platform/gtk for WebKitGTK); start-up never sees a toolkit type.
#pragma once

#include "app/app_configuration.hpp"
#include "app/result.hpp"
#include "app/semantic_version.hpp"
#include "app/window_icon.hpp"
#include "core/serve.hpp"

#include <functional>
#include <memory>
#include <string>

namespace kistenbote::platform {

// Answers one request of the app scheme. Called on worker threads, several at
// once, so it must be thread-safe; it never sees a toolkit object.
using RequestHandler = std::function<core::HttpResponse(const core::HttpRequest&)>;

struct ShellOptions {
    std::string identifier; // names the profile folder
    std::string productName;
    app::SemanticVersion version;
    std::string appScheme;         // e.g. "kistenwart": registered as a secure, CORS-enabled scheme
    RequestHandler requestHandler; // empty: no scheme is registered (development build)
};

struct WindowSpec {
    app::WindowSettings settings;
    app::WindowIcon icon;
    std::string startUrl;
};

class Shell {
public:
    using SetupHook = std::function<app::Result<void>(Shell&)>;

    virtual ~Shell() = default;

    // Runs the event loop on the calling (main) thread. setup runs once, as soon
    // as the loop has started; its failure ends the loop and is returned.
    // Returns success when the main window has been closed.
    virtual app::Result<void> run(SetupHook setup) = 0;

    // Opens a top-level window whose web view starts at spec.startUrl. The first
    // window opened is the main window: closing it ends run(). Main thread only.
    virtual app::Result<void> openWindow(const WindowSpec& spec) = 0;

protected:
    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
};

// Builds the platform's shell: toolkit, event loop, web context with the
// profile folder and the app-scheme handler. Opens no window. Main thread only.
app::Result<std::unique_ptr<Shell>> buildShell(ShellOptions options);

} // namespace kistenbote::platform
