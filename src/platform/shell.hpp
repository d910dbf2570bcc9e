// The small interface between start-up and a platform's window layer: an event
// loop, one web context whose app scheme is answered by a request handler, and
// top-level windows holding a web view. One backend per platform implements it
// (platform/gtk for WebKitGTK); start-up never sees a toolkit type.
#pragma once

#include "base/result.hpp"
#include "base/semantic_version.hpp"
#include "base/window_icon.hpp"
#include "base/window_settings.hpp"
#include "platform/request_answer.hpp"

#include <functional>
#include <memory>
#include <string>

namespace kistenbote::platform {

struct ShellOptions {
    std::string identifier; // names the profile folder and the one running instance
    std::string productName;
    base::SemanticVersion version;
    std::string appScheme;         // e.g. "kistenwart": registered as a secure, CORS-enabled scheme
    RequestHandler requestHandler; // empty: no scheme is registered (development build)
};

struct WindowSpec {
    base::WindowSettings settings;
    base::WindowIcon icon;
    std::string startUrl;
    base::PagePalette palette; // the page's colours: shown before its first paint, and around it
};

class Shell {
public:
    using SetupHook = std::function<base::Result<void>(Shell&)>;

    virtual ~Shell() = default;

    // Runs the event loop on the calling (main) thread. setup runs once, as soon
    // as the loop has started; its failure ends the loop and is returned.
    // Returns success when the main window has been closed. When another
    // process of the program already runs, its window is brought to the front
    // instead, and run() returns success without running setup. When that
    // process cannot be reached (no session bus) but holds the profile, run()
    // says "<product> läuft bereits." in a message and returns success once
    // the user closed it, without running setup or opening the profile.
    virtual base::Result<void> run(SetupHook setup) = 0;

    // Opens a top-level window whose web view starts at spec.startUrl. The first
    // window opened is the main window: closing it ends run(). Main thread only.
    virtual base::Result<void> openWindow(const WindowSpec& spec) = 0;

protected:
    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
};

// Builds the platform's shell: toolkit, event loop, web context with the
// profile folder and the app-scheme handler. Opens no window. Main thread only.
// A second start finds the first one here (on the session bus, or by the
// profile folder's lock) and builds no web context.
base::Result<std::unique_ptr<Shell>> buildShell(ShellOptions options);

} // namespace kistenbote::platform
