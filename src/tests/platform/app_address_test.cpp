// Which addresses the window follows itself and which go to the user's other
// programs: a mistake either way loses the app's page or opens a foreign one in it.
#include "platform/app_address.hpp"

#include <gtest/gtest.h>

namespace kistenbote::platform {
namespace {

TEST(AppAddress, OriginOfAnAddress)
{
    const struct {
        const char* url;
        const char* origin;
    } cases[] = {
        {"kistenwart://localhost/dashboard.html", "kistenwart://localhost"},
        {"http://localhost:3010/dashboard", "http://localhost:3010"},
        {"http://localhost:3010", "http://localhost:3010"},
        {"kistenwart://localhost?x#y", "kistenwart://localhost"},
        {"mailto:a@b.de", ""},
        {"kistenwart:///x", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(originOf(c.url), c.origin) << c.url;
}

TEST(AppAddress, OnlyTheAppsOwnAddressesStay)
{
    const std::string origin = "kistenwart://localhost";
    const struct {
        const char* address;
        bool stays;
    } cases[] = {
        {"kistenwart://localhost/impressum", true},
        {"kistenwart://localhost", true},
        {"kistenwart://localhost?q=1", true},
        {"kistenwart://localhost#top", true},
        {"about:blank", true},
        {"", true}, // window.open('') for a print document
        {"blob:kistenwart://localhost/5c1e-22", true},
        {"data:text/plain,x", true},
        {"mailto:kontakt@quendelhof.de?subject=Kistenbote", false},
        {"https://console.example.com/settings/keys", false},
        {"http://localhost/", false},
        {"kistenwart://localhost.example.com/", false},
        {"kistenwart://localhost:8080/", false},
        {"kistenwart://other/", false},
        {"blob:https://example.com/5c1e", false},
        {"tel:+4930123", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(staysInApp(c.address, origin), c.stays) << c.address;
    EXPECT_FALSE(staysInApp("kistenwart://localhost/", "")) << "no origin known: nothing is the app's";
}

} // namespace
} // namespace kistenbote::platform
