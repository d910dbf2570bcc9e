// The app's origin and the addresses that stay inside it.
#include "platform/app_address.hpp"

namespace kistenbote::platform {
namespace {

bool under(std::string_view address, std::string_view origin)
{
    // An empty origin, which originOf returns for a URL without a host, matches no address.
    if (origin.empty() || !address.starts_with(origin))
        return false;
    // "kistenwart://localhost.example" or ":8080" after the host is another origin.
    const std::string_view rest = address.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// The scheme of an absolute address, lower-cased; empty when it has none.
std::string schemeOf(std::string_view address)
{
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return {};
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

} // namespace

std::string originOf(std::string_view url)
{
    const auto separator = url.find("://");
    if (separator == std::string_view::npos || separator == 0)
        return {};
    const auto end = url.find_first_of("/?#", separator + 3);
    if (end == separator + 3)
        return {};
    return std::string(url.substr(0, end));
}

bool staysInApp(std::string_view address, std::string_view origin)
{
    // These prefixes are compared with letter case. A blob: URL counts only when the address
    // inside it is under origin.
    if (address.empty() || address.starts_with("about:") || address.starts_with("data:"))
        return true;
    if (address.starts_with("blob:"))
        return under(address.substr(5), origin);
    return under(address, origin);
}

OutsideAddress judgeOutsideAddress(std::string_view address, bool userAction)
{
    const std::string scheme = schemeOf(address);
    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return OutsideAddress::SchemeRefused;
    return userAction ? OutsideAddress::HandOver : OutsideAddress::NotAUserAction;
}

OutsideAddress judgeOutsideAddress(std::string_view address, bool pageSaysUser, UserGestures& gestures)
{
    // Only an address that would leave uses the gesture up.
    const OutsideAddress outcome = judgeOutsideAddress(address, pageSaysUser);
    // A refused scheme or a navigation the page made by itself is answered without taking a
    // gesture from gestures.
    if (outcome != OutsideAddress::HandOver)
        return outcome;
    return gestures.takeOne() ? OutsideAddress::HandOver : OutsideAddress::GestureSpent;
}

} // namespace kistenbote::platform
