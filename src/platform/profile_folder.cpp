// Profile folder from the XDG base-directory rules.
#include "platform/profile_folder.hpp"

namespace kistenbote::platform {
namespace {

std::optional<std::filesystem::path> absoluteFrom(const EnvironmentLookup& environment, std::string_view name)
{
    auto value = environment(name);
    if (!value || value->empty())
        return std::nullopt;
    std::filesystem::path path(*value);
    // Relative values are invalid by the base-directory rules and are ignored.
    return path.is_absolute() ? std::optional(path) : std::nullopt;
}

} // namespace

app::Result<ProfileFolder> profileFolderFor(std::string_view identifier, const EnvironmentLookup& environment)
{
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find('/') != std::string_view::npos)
        return app::fail("invalid application identifier \"" + std::string(identifier) + "\"");

    const auto home = absoluteFrom(environment, "HOME");
    const auto base = [&](std::string_view variable, const char* belowHome) -> std::optional<std::filesystem::path> {
        if (auto explicitPath = absoluteFrom(environment, variable))
            return explicitPath;
        if (home)
            return *home / belowHome;
        return std::nullopt;
    };

    const auto data = base("XDG_DATA_HOME", ".local/share");
    const auto cache = base("XDG_CACHE_HOME", ".cache");
    if (!data || !cache)
        return app::fail("cannot find the user's home folder for the profile");
    return ProfileFolder{(*data / identifier).lexically_normal(), (*cache / identifier).lexically_normal()};
}

} // namespace kistenbote::platform
