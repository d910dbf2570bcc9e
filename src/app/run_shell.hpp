// The program's start: context on its own 8 MiB thread, then the shell and its
// event loop on the main thread.
#pragma once

#include "app/app_configuration.hpp"
#include "base/result.hpp"

namespace kistenbote::app {

// The program's main function: returns the process exit code (0 when the
// window was closed, 101 when the start failed). Reads no argument, no
// environment variable of its own and no configuration file.
int runShell() noexcept;

// Body of the context-creation thread.
base::Result<AppContext> contextThreadBody(core::EmbeddedAssetTable assets);

} // namespace kistenbote::app
