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

// Only web and mail addresses leave the window, and only when the user asked:
// anything else would let a page start the user's other programs.
TEST(AppAddress, OnlyWebAndMailAddressesTheUserAskedForLeave)
{
    using enum OutsideAddress;
    const struct {
        const char* address;
        bool userAction;
        OutsideAddress outcome;
    } cases[] = {
        {"https://console.example.com/settings/keys", true, HandOver},
        {"http://example.com/", true, HandOver},
        {"mailto:kontakt@quendelhof.de?subject=Kistenbote", true, HandOver},
        {"HTTPS://EXAMPLE.COM/", true, HandOver},
        {"MailTo:a@b.de", true, HandOver},
        {"https://example.com/", false, NotAUserAction},
        {"mailto:a@b.de", false, NotAUserAction},
        {"file:///etc/passwd", true, SchemeRefused},
        {"smb://server/share", true, SchemeRefused},
        {"ftp://example.com/", true, SchemeRefused},
        {"tel:+4930123", true, SchemeRefused},
        {"kistenbote-nirgends:lager", true, SchemeRefused},
        {"javascript:alert(1)", true, SchemeRefused},
        {"https+x://example.com/", true, SchemeRefused},
        {"httpsx://example.com/", true, SchemeRefused},
        {"http", true, SchemeRefused},
        {" https://example.com/", true, SchemeRefused},
        {":https://example.com/", true, SchemeRefused},
        {"", true, SchemeRefused},
        {"file:///etc/passwd", false, SchemeRefused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judgeOutsideAddress(c.address, c.userAction), c.outcome) << c.address << " user " << c.userAction;
}

// Only an address that leaves uses the user's gesture up: a refused link or a
// page's own navigation before it must not cost the user's click its address.
TEST(AppAddress, OnlyALeavingAddressUsesTheGesture)
{
    using enum OutsideAddress;
    UserGestures gestures;
    gestures.buttonDown();
    const struct {
        const char* address;
        bool pageSaysUser;
        OutsideAddress outcome;
    } steps[] = {
        {"smb://server/share", true, SchemeRefused},      // refused: the gesture stays
        {"https://example.com/a", false, NotAUserAction}, // the page's own: the gesture stays
        {"https://example.com/b", true, HandOver},        // the click's one address
        {"mailto:a@b.de", true, GestureSpent},            // the click has sent its one
        {"https://example.com/c", true, GestureSpent},
        {"file:///etc/passwd", true, SchemeRefused},
    };
    for (const auto& s : steps)
        EXPECT_EQ(judgeOutsideAddress(s.address, s.pageSaysUser, gestures), s.outcome) << s.address;
}

} // namespace
} // namespace kistenbote::platform
