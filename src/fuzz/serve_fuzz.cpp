// libFuzzer target: arbitrary request URLs (with and without the origin) through
// resolveAsset and serveAppRequest over the fixture table. Checks the answer's
// invariants; the sanitizers catch memory and undefined-behaviour faults.
#include "core/origin.hpp"
#include "core/resolve.hpp"
#include "core/serve.hpp"
#include "fixture_tables.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    // abort is used instead of assert so that the checks stay on in builds with NDEBUG.
    if (!condition) {
        std::abort();
    }
}

void serveAndCheck(std::string_view url)
{
    const kistenbote::core::EmbeddedAssetTable& table = kistenbote::fixtures::siteTable();
    const kistenbote::core::HttpResponse response = kistenbote::core::serveAppRequest(table, {"GET", url});
    // A 500 aborts, so every input must either resolve or reach the fixture's not-found document.
    check(response.status == 200 || response.status == 404);
    check(response.headers.size() == 2);
    check(response.headers[0].name == "Access-Control-Allow-Origin");
    check(response.headers[0].value == kistenbote::core::AppOrigin);
    check(response.headers[1].name == "Content-Type");
    // Only a 200 may have an empty body, which is an empty file.
    check(!response.body.empty() || response.status == 200);

    // A second, separate lookup must agree with the answer: it finds the file exactly when the
    // answer is 200, and its bytes equal the body.
    const kistenbote::core::Resolution resolution = kistenbote::core::resolveAsset(table, url);
    check(resolution.bytes.has_value() == (response.status == 200));
    check(!resolution.bytes || *resolution.bytes == response.body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input{reinterpret_cast<const char*>(data), size};
    serveAndCheck(input);
    // Each input runs twice, as written and behind the origin and a "/", so stripOrigin also sees
    // it with a known origin.
    std::string withOrigin{kistenbote::core::AppOrigin};
    withOrigin += '/';
    withOrigin += input;
    serveAndCheck(withOrigin);
    return 0;
}
