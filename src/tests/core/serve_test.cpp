// serveAppRequest over the fixture tables: every resolution and content-type
// case in one table, the exact two headers, 404 and 500.
#include "core/origin.hpp"
#include "core/resolve.hpp"
#include "core/serve.hpp"
#include "fixture_tables.hpp"
#include "table_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kistenbote::core {
namespace {

using testing::text;

// Requests are built as the app origin followed by the path.
std::string url(std::string_view path) { return std::string{AppOrigin} + std::string{path}; }

// The method defaults to GET; serveAppRequest sees only the method and the full URL.
HttpResponse get(const EmbeddedAssetTable& table, std::string_view fullUrl, std::string_view method = "GET")
{
    return serveAppRequest(table, HttpRequest{method, fullUrl});
}

// The ASSERT leaves the helper before headers[0] and headers[1] are read when there are fewer than
// two. The header order is fixed: the origin header first, then the content type.
void expectExactlyTwoHeaders(const HttpResponse& response, std::string_view contentType, std::string_view context)
{
    ASSERT_EQ(response.headers.size(), 2U) << context;
    EXPECT_EQ(response.headers[0].name, "Access-Control-Allow-Origin") << context;
    EXPECT_EQ(response.headers[0].value, "kistenwart://localhost") << context;
    EXPECT_EQ(response.headers[1].name, "Content-Type") << context;
    EXPECT_EQ(response.headers[1].value, contentType) << context;
}

const std::string Dashboard = R"(<!DOCTYPE html><html lang="de"><body>dashboard document</body></html>)";
const std::string StartPage = R"(<!DOCTYPE html><html lang="de"><body>start page</body></html>)";

// body "" means different things by status: the not-found document on 404, the empty file for
// "/leer.txt", and elsewhere only that some body came back.
struct ServeCase {
    std::string target; // appended to the origin unless it holds "://"
    int status;
    std::string contentType;
    std::string body; // "" for the not-found document on 404
};

TEST(ServeAppRequest, ResolutionAndContentTypeCases)
{
    const std::string notFound = text(*loadAsset(fixtures::siteTable(), "/404.html"));
    // As one trace, "/%2e/dashboard.html" percent-decodes to "./dashboard.html", and tableKey
    // drops the "./" (as "./a/../b/" gives "/a/../b" below), which leaves the stored
    // "/dashboard.html".
    const std::vector<ServeCase> cases{
        // the origin alone and the root
        {"kistenwart://localhost", 200, "text/html", StartPage},
        {"/", 200, "text/html", StartPage},
        {"//", 200, "text/html", StartPage}, // through the "/index.html" try
        {"/?x=1", 200, "text/html", StartPage},
        {"/index", 200, "text/html", StartPage},
        // one document under several spellings
        {"/dashboard", 200, "text/html", Dashboard},
        {"/dashboard/", 200, "text/html", Dashboard},
        {"/dashboard.html", 200, "text/html", Dashboard},
        {"/dashboard.html?x=1#top", 200, "text/html", Dashboard},
        {"/dashboard#top?x=1", 200, "text/html", Dashboard},
        {"/dashboard.html/", 200, "text/html", Dashboard},
        {"/%64ashboard.html", 200, "text/html", Dashboard},
        {"/%2e/dashboard.html", 200, "text/html", Dashboard},
        {"//dashboard.html", 200, "text/html", Dashboard},
        {"/.\\dashboard.html", 200, "text/html", Dashboard},
        {"kistenwart://localhost/dashboard?_rsc=1", 200, "text/html", Dashboard},
        // only one trailing "/" is dropped; ".." is kept and matches nothing
        {"/dashboard//", 404, "text/html", ""},
        {"/x/../dashboard.html", 404, "text/html", ""},
        // route payloads, whatever the query
        {"/artikel.txt?_rsc=abc", 200, "text/plain", "0:{\"b\":\"artikel payload\"}\n"},
        {"/dashboard.txt", 200, "text/plain", "1:\"$Sreact.fragment\"\n0:{\"b\":\"dashboard payload\"}\n"},
        {"/leer.txt", 200, "text/plain", ""},
        // misses
        {"/Dashboard.html", 404, "text/html", ""},
        {"/api/ai", 404, "text/html", ""},
        {"/nix", 404, "text/html", ""},
        {"/100%", 404, "text/html", ""},
        {"/%FCber.html", 404, "text/html", ""}, // not UTF-8: becomes U+FFFD
        // folders with an index document
        {"/hilfe", 200, "text/html", "<html><body>hilfe index</body></html>"},
        {"/hilfe/", 200, "text/html", "<html><body>hilfe index</body></html>"},
        // percent-decoding of route-group folders and non-ASCII names
        {"/_next/static/chunks/app/%28app%29/dashboard/page-abc123.js", 200, "text/javascript",
         "self.__next_f=self.__next_f||[];console.log(\"dashboard chunk\");\n"},
        {"/_next/static/chunks/app/(app)/dashboard/page-abc123.js", 200, "text/javascript",
         "self.__next_f=self.__next_f||[];console.log(\"dashboard chunk\");\n"},
        {"/%C3%BCber", 200, "text/html", "<!DOCTYPE html><html><body>umlaut</body></html>"},
        {"/_next\\static/css/abc.css", 200, "text/css", ":root{--bg:#0f141c}body{margin:0}\n"},
        // content types: signatures first, then the ending
        {"/icon.svg", 200, "image/svg+xml", ""}, // not sniffed, although it starts with "<?xml"
        {"/icon-192.png", 200, "image/png", ""},
        {"/manifest.webmanifest", 200, "text/html", ""}, // no signature, ending not in the table
        {"/downloads/Kistenbote-Setup.exe", 200, "application/vnd.microsoft.portable-executable", ""},
        {"/downloads/Kistenwart-Setup.exe", 200, "application/vnd.microsoft.portable-executable", ""},
        {"/seite.txt", 200, "text/html", ""},    // the HTML signature wins over ".txt"
        {"/feed.txt", 200, "text/xml", ""},      // so does XML
        {"/v1.2/notes", 200, "text/html", ""},   // ending after the last "." anywhere: "2/notes"
        {"/liesmich.TXT", 200, "text/html", ""}, // endings compare exactly
        {"/daten.json", 200, "application/json", "{\"a\":1}"},
    };
    for (const ServeCase& c : cases) {
        // A target holding "://" is a whole URL, so its own origin is kept; any other target is a
        // path added to the app origin.
        const std::string full = c.target.find("://") != std::string::npos ? c.target : url(c.target);
        const HttpResponse response = get(fixtures::siteTable(), full);
        EXPECT_EQ(response.status, c.status) << full;
        EXPECT_EQ(response.reason, c.status == 200 ? "OK" : "Not Found") << full;
        expectExactlyTwoHeaders(response, c.contentType, full);
        // A 404 always carries the not-found document's bytes. Files whose bytes the case does not
        // spell out, such as images and installers, are only checked for a non-empty body.
        if (c.status == 404) {
            EXPECT_EQ(text(response.body), notFound) << full;
        } else if (!c.body.empty() || c.target == "/leer.txt") {
            EXPECT_EQ(text(response.body), c.body) << full;
        } else {
            EXPECT_FALSE(response.body.empty()) << full;
        }
    }
}

TEST(ServeAppRequest, EveryMethodIsAnsweredAlike)
{
    // One hit and one miss, each compared with its GET answer; every method, even an empty one,
    // gets the same status, type and body.
    for (const char* path : {"/dashboard", "/api/ai"}) {
        const HttpResponse reference = get(fixtures::siteTable(), url(path));
        for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "HEAD", ""}) {
            const HttpResponse response = get(fixtures::siteTable(), url(path), method);
            EXPECT_EQ(response.status, reference.status) << method << ' ' << path;
            EXPECT_EQ(response.headers[1].value, reference.headers[1].value) << method << ' ' << path;
            EXPECT_EQ(response.body, reference.body) << method << ' ' << path;
        }
    }
}

TEST(ServeAppRequest, MissingNotFoundDocumentGives500)
{
    const struct {
        std::string target;
        std::string body;
    } cases[] = {
        {"/nix?x=1#y", "asset not found: nix"},
        {"/a%2Fb/", "asset not found: a/b"},
        {"/Index.html", "asset not found: Index.html"},
    };
    for (const auto& c : cases) {
        // This table has no "/404.html", so a miss has nothing to send with its 404 and becomes a
        // 500 instead.
        const HttpResponse response = get(fixtures::no404Table(), url(c.target));
        EXPECT_EQ(response.status, 500) << c.target;
        EXPECT_EQ(response.reason, "Internal Server Error");
        expectExactlyTwoHeaders(response, "text/plain", c.target);
        // The text is "asset not found: " plus the decoded request path, without its leading
        // slash, query, fragment or one trailing slash: "/a%2Fb/" gives "a/b".
        EXPECT_EQ(text(response.body), c.body);
    }
    // The root still works because this table keeps its index document.
    EXPECT_EQ(get(fixtures::no404Table(), url("/")).status, 200);
}

// The host's own failures (a worker that threw, a job no worker took) answer
// like the core's other errors.
TEST(ServerErrorResponse, Is500WithTheTwoHeadersAndTheText)
{
    // An empty message still gets both headers, with an empty body.
    for (std::string_view message : {"worker failed", ""}) {
        const HttpResponse response = serverErrorResponse(message);
        EXPECT_EQ(response.status, 500);
        EXPECT_EQ(response.reason, "Internal Server Error");
        expectExactlyTwoHeaders(response, "text/plain", message);
        EXPECT_EQ(text(response.body), message);
    }
}

// Damaged stored bytes count as not found: a damaged document gives the
// not-found document, a damaged not-found document gives 500.
TEST(ServeAppRequest, DamagedStreamsCountAsNotFound)
{
    tools::TableImage image = testing::imageOf(testing::fixtureFolder("site"));
    const std::string notFound = text(*loadAsset(fixtures::siteTable(), "/404.html"));
    // Three stored bytes that do not decode to the dashboard document make the document count as
    // missing.
    testing::replaceStoredBytes(image, "/dashboard.html", {0x1b, 0x03, 0x00});
    {
        // This table is built from a copy, so image stays usable for the second damage below.
        const tools::OwnedTable owned{image};
        const HttpResponse response = get(owned.table(), url("/dashboard"));
        EXPECT_EQ(response.status, 404);
        expectExactlyTwoHeaders(response, "text/html", "damaged document");
        EXPECT_EQ(text(response.body), notFound);
    }
    // With "/404.html" damaged as well, a miss has no readable not-found document left and turns
    // into a 500.
    testing::replaceStoredBytes(image, "/404.html", {0xff, 0xff});
    const tools::OwnedTable owned{std::move(image)};
    const HttpResponse response = get(owned.table(), url("/dashboard"));
    EXPECT_EQ(response.status, 500);
    expectExactlyTwoHeaders(response, "text/plain", "damaged not-found document");
    // The message names the requested path "dashboard", not the "/dashboard.html" key it would
    // have resolved to.
    EXPECT_EQ(text(response.body), "asset not found: dashboard");
}

TEST(RequestPath, StepsBeforeTheLookup)
{
    const struct {
        std::string_view url;
        std::string_view path;
    } cases[] = {
        {"kistenwart://localhost", "index.html"},
        {"kistenwart://localhost/", "index.html"},
        {"kistenwart://localhost//", ""},
        {"kistenwart://localhost/a/b/?q#f", "a/b"},
        {"kistenwart://localhost/%41%zz%4", "A%zz%4"},
        {"kistenwart://localhost/%F0%9F%93%A6", "\xF0\x9F\x93\xA6"},
        {"kistenwart://localhost/%F0%9F%93", "\xEF\xBF\xBD"},                         // truncated sequence: one U+FFFD
        {"kistenwart://localhost/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                // overlong: one per byte
        {"kistenwart://localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"kistenwart://localhost/%2F", "/"},
    };
    for (const auto& c : cases) {
        // From these cases: the bare origin or "/" gives "index.html", one leading and one
        // trailing slash are dropped, the query and fragment are cut, and bad escapes such as
        // "%zz" stay literal. Bytes that are not valid UTF-8 become U+FFFD: one for a truncated
        // sequence, one per byte for overlong and surrogate forms. "%2F" becomes a real "/".
        EXPECT_EQ(requestPath(c.url), c.path) << c.url;
    }
    EXPECT_EQ(tableKey("artikel"), "/artikel");
    // tableKey adds the leading slash, turns backslashes into slashes and merges repeated slashes,
    // drops "./" and a trailing slash, keeps "..", and maps "" to "/".
    EXPECT_EQ(tableKey("a//b\\c"), "/a/b/c");
    EXPECT_EQ(tableKey("./a/../b/"), "/a/../b");
    EXPECT_EQ(tableKey(""), "/");
}

} // namespace
} // namespace kistenbote::core
