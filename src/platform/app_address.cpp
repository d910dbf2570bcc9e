// The app's origin and the addresses that stay inside it.
#include "platform/app_address.hpp"

namespace kistenbote::platform {
namespace {

bool under(std::string_view address, std::string_view origin)
{
    if (origin.empty() || !address.starts_with(origin))
        return false;
    // "kistenwart://localhost.example" or ":8080" after the host is another origin.
    const std::string_view rest = address.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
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
    if (address.empty() || address.starts_with("about:") || address.starts_with("data:"))
        return true;
    if (address.starts_with("blob:"))
        return under(address.substr(5), origin);
    return under(address, origin);
}

} // namespace kistenbote::platform
