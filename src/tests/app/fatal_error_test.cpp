// Fatal reports name the thread, the source location and the message, and
// every failed start exits with 101.
#include "app/fatal_error.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace kistenbote::app {
namespace {

TEST(FatalError, ReportNamesThreadLocationAndMessage)
{
    // fail() records its call site in where, so the expected location is read back from the
    // failure rather than written out.
    const base::Failure failure =
        base::fail("unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)");
    const auto report = formatFatalReport(failure, "main");
    const auto location = std::string(failure.where.file_name()) + ':' + std::to_string(failure.where.line()) + ':' +
                          std::to_string(failure.where.column());
    EXPECT_EQ(report, "Kistenbote: fatal error in thread 'main' at " + location + ": " + failure.message + "\n");
    // rfind with position 0 finds the prefix only at the start, so the file name must begin with
    // the repository-relative folder.
    EXPECT_EQ(std::string(failure.where.file_name()).rfind("src/tests/app/", 0), 0u)
        << "locations are relative to the repository: " << failure.where.file_name();
}

TEST(FatalError, ReportGoesToTheStreamAndGivesExitCode101)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // No thread name is passed, and the report names 'main'.
    EXPECT_EQ(reportFatalError(base::fail("Failed to setup app: no display"), stream), 101);
    // The write left the position at the end, so rewind comes before reading.
    std::rewind(stream);
    char line[512] = {};
    // fgets reads one line, so the whole report, with its final newline, must fit on the first
    // line.
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    EXPECT_NE(std::string(line).find("thread 'main'"), std::string::npos);
    EXPECT_NE(std::string(line).find(": Failed to setup app: no display\n"), std::string::npos);
    std::fclose(stream);
}

} // namespace
} // namespace kistenbote::app
