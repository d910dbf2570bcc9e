// The theme the window keeps between starts comes from a file anyone could
// have written, and decides the first colour a start shows; the download bar
// must stay readable in both themes.
#include "platform/page_theme.hpp"

#include "app/app_configuration.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kistenbote::platform {
namespace {

TEST(PageTheme, ThemeFileIsLightOnlyWhenItSaysSo)
{
    using enum PageTheme;
    const struct {
        std::string content;
        PageTheme theme;
    } cases[] = {
        {"light\n", Light},
        {"light", Light},
        {"dark\n", Dark},
        {"", Dark},
        {"\n", Dark},
        {"Light\n", Dark},
        {"light\n\n", Dark},
        {"light\r\n", Dark},
        {" light", Dark},
        {"lightish", Dark},
        {std::string("light\0\n", 7), Dark},
        {"\xff\xfe", Dark},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseThemeFile(c.content), c.theme) << '"' << c.content << '"';
    for (const auto theme : {Light, Dark})
        EXPECT_EQ(parseThemeFile(themeFileContent(theme)), theme) << "written and read back";
}

// The file is read before the first paint: whatever lies there, the start
// goes on, dark unless the file says "light".
TEST(PageTheme, ThemeFileOnDisk)
{
    char pattern[] = "/tmp/kistenbote-theme-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path root(pattern), file = root / ThemeFileName;
    const auto put = [&](const std::string& content) { std::ofstream(file, std::ios::binary) << content; };

    EXPECT_EQ(readThemeFile(file), PageTheme::Dark) << "no file yet";
    ASSERT_TRUE(writeThemeFile(file, PageTheme::Light));
    EXPECT_EQ(readThemeFile(file), PageTheme::Light);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(writeThemeFile(file, PageTheme::Dark));
    EXPECT_EQ(readThemeFile(file), PageTheme::Dark);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1) << "no temporary file left";

    put("light" + std::string(ThemeFileMaxBytes, '\n'));
    EXPECT_EQ(readThemeFile(file), PageTheme::Dark) << "longer than a theme file";
    std::filesystem::remove(file);
    std::ofstream(root / "elsewhere") << "light\n";
    std::filesystem::create_symlink(root / "elsewhere", file);
    EXPECT_EQ(readThemeFile(file), PageTheme::Dark) << "a link is not followed";
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(readThemeFile(file), PageTheme::Dark) << "a folder in its place";
    EXPECT_FALSE(writeThemeFile(file, PageTheme::Light)) << "a folder in its place is not replaced";
    EXPECT_FALSE(writeThemeFile(root / "missing" / ThemeFileName, PageTheme::Light));
    std::filesystem::remove_all(root);
}

// A file that may grow by 3 bytes only: the first write is short, the next
// fails with EFBIG. The message names that cause, never an older errno.
TEST(PageTheme, AFailedWriteNamesItsOwnCause)
{
    char pattern[] = "/tmp/kistenbote-theme-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path root(pattern), file = root / ThemeFileName;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 3;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    errno = ENOTTY; // what some earlier call left behind
    const auto written = writeThemeFile(file, PageTheme::Light);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_FALSE(written);
    EXPECT_NE(written.failure().message.find(std::strerror(EFBIG)), std::string::npos) << written.failure().message;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 0) << "no temporary file left";
    std::filesystem::remove_all(root);
}

TEST(PageTheme, OnlyTheTwoThemesChangeTheKeptOne)
{
    EXPECT_EQ(themeFromPage("light"), PageTheme::Light);
    EXPECT_EQ(themeFromPage("dark"), PageTheme::Dark);
    for (const char* other : {"", "Light", "light ", "blue", "light\n"})
        EXPECT_EQ(themeFromPage(other), std::nullopt) << '"' << other << '"';
}

TEST(PageTheme, ContrastRatio)
{
    const base::RgbColor black{0, 0, 0}, white{255, 255, 255};
    EXPECT_NEAR(contrastRatio(black, white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(white, black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio({0x77, 0x77, 0x77}, {0x77, 0x77, 0x77}), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio({0x76, 0x76, 0x76}, white), 4.54, 0.01);
    // The toolkit's own label colour on the page's raised dark background.
    EXPECT_LT(contrastRatio({0x2e, 0x34, 0x36}, {0x16, 0x1d, 0x28}), 1.5);
}

// Normal text needs 4.5:1; every text the bar shows, in both themes.
TEST(PageTheme, DownloadBarReadsInBothThemes)
{
    for (const auto theme : {PageTheme::Dark, PageTheme::Light}) {
        const auto bar = barColours(coloursOf(app::PageColourTokens, theme));
        const char* name = theme == PageTheme::Dark ? "dark" : "light";
        EXPECT_GE(contrastRatio(bar.infoText, bar.infoBackground), 4.5) << name << ": a saved file";
        EXPECT_GE(contrastRatio(bar.errorText, bar.errorBackground), 4.5) << name << ": a failure";
        EXPECT_GE(contrastRatio(bar.infoText, bar.buttonBackground), 4.5) << name << ": the button";
    }
    EXPECT_EQ(barColours(app::PageColourTokens.light).errorText, app::PageColourTokens.light.bg1)
        << "white reads best on the light theme's red";
    EXPECT_EQ(barColours(app::PageColourTokens.dark).errorText, app::PageColourTokens.dark.bg0);
}

} // namespace
} // namespace kistenbote::platform
