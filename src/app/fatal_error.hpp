// The one place where a failed start is reported: a line on standard error
// naming the thread, the source location and the message, and exit code 101.
#pragma once

#include "base/result.hpp"

#include <cstdio>
#include <string>
#include <string_view>

namespace kistenbote::app {

inline constexpr int ExitCodeWindowClosed = 0;
inline constexpr int ExitCodeStartFailed = 101;

std::string formatFatalReport(const base::Failure& failure, std::string_view threadName);

// Writes the report for the main thread and returns ExitCodeStartFailed.
int reportFatalError(const base::Failure& failure, std::FILE* stream = stderr) noexcept;

} // namespace kistenbote::app
