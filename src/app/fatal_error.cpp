// Fatal start-up reports.
#include "app/fatal_error.hpp"

namespace kistenbote::app {

std::string formatFatalReport(const base::Failure& failure, std::string_view threadName)
{
    return "Kistenbote: fatal error in thread '" + std::string(threadName) + "' at " + failure.where.file_name() + ':' +
           std::to_string(failure.where.line()) + ':' + std::to_string(failure.where.column()) + ": " +
           failure.message + '\n';
}

int reportFatalError(const base::Failure& failure, std::FILE* stream) noexcept
{
    // Formatting allocates and may throw. The catch path writes only fixed text and the existing
    // message, so it builds no new string.
    try {
        const auto report = formatFatalReport(failure, "main");
        std::fputs(report.c_str(), stream);
    } catch (...) {
        // Out of memory while formatting: the bare message still says what failed.
        std::fputs("Kistenbote: fatal error in thread 'main': ", stream);
        std::fputs(failure.message.c_str(), stream);
        std::fputc('\n', stream);
    }
    // The stream is flushed so the report is written out before the process exits with 101.
    std::fflush(stream);
    return ExitCodeStartFailed;
}

} // namespace kistenbote::app
