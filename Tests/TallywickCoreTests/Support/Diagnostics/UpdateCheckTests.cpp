// The update check: which builds are offered and from where.
#include "Support/Diagnostics/UpdateCheck.hpp"

#include "Support/ScriptedHTTP.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tw {
namespace {

using test::Reply;
using test::ScriptedHTTP;

URL url(std::string_view text) {
    return URL::make(text).value();
}

const URL site = url("https://updates.example.com");

TEST(UpdateCheck, acceptsOnlyANewerBuildWithADownloadOnTheSiteOverHttps) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> download; // absent: no offer
    };
    const Case cases[] = {
        {"newer build, absolute address",
         R"({"build":21,"version":"0.2.0","downloadUrl":"https://updates.example.com/Tallywick-0.2.0.tar.gz"})",
         "https://updates.example.com/Tallywick-0.2.0.tar.gz"},
        {"relative address lands on the site", R"({"build":21,"version":"0.2.0","downloadUrl":"/files/t.tar.gz"})",
         "https://updates.example.com/files/t.tar.gz"},
        {"whole number written with a fraction part of zero", R"({"build":21.0,"version":"0.2.0","downloadUrl":"/t"})",
         "https://updates.example.com/t"},
        {"extra keys are ignored", R"({"notes":"x","build":21,"channel":[1],"version":"0.2.0","downloadUrl":"/t"})",
         "https://updates.example.com/t"},
        {"same build", R"({"build":20,"version":"0.1.0","downloadUrl":"/t"})", std::nullopt},
        {"older build", R"({"build":3,"version":"0.0.3","downloadUrl":"/t"})", std::nullopt},
        {"build as a string of digits", R"({"build":"21","version":"0.2.0","downloadUrl":"/t"})", std::nullopt},
        {"build with a fraction", R"({"build":21.5,"version":"0.2.0","downloadUrl":"/t"})", std::nullopt},
        {"build beyond 64 bits", R"({"build":18446744073709551615,"version":"0.2.0","downloadUrl":"/t"})",
         std::nullopt},
        {"build missing", R"({"version":"0.2.0","downloadUrl":"/t"})", std::nullopt},
        {"version not a string", R"({"build":21,"version":2,"downloadUrl":"/t"})", std::nullopt},
        {"download address missing", R"({"build":21,"version":"0.2.0"})", std::nullopt},
        {"download not a URL", R"({"build":21,"version":"0.2.0","downloadUrl":"https://a b"})", std::nullopt},
        {"another host over https", R"({"build":21,"version":"0.2.0","downloadUrl":"https://downloads.example.net/t"})",
         std::nullopt},
        {"a subdomain of the site is another host",
         R"({"build":21,"version":"0.2.0","downloadUrl":"https://cdn.updates.example.com/t"})", std::nullopt},
        {"plain http on the site's host",
         R"({"build":21,"version":"0.2.0","downloadUrl":"http://updates.example.com/t"})", std::nullopt},
        {"scheme written in capitals",
         R"({"build":21,"version":"0.2.0","downloadUrl":"HTTPS://updates.example.com/t"})", std::nullopt},
        {"protocol-relative address to another host",
         R"({"build":21,"version":"0.2.0","downloadUrl":"//evil.example.org/t"})", std::nullopt},
        {"array at the top level", R"([{"build":21,"version":"0.2.0","downloadUrl":"/t"}])", std::nullopt},
        {"not JSON", R"({"build":21,)", std::nullopt},
        {"empty body", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<AvailableUpdate> update = UpdateCheck::parse(c.body, 20, site);
        ASSERT_EQ(update.has_value(), c.download.has_value());
        if (update) {
            EXPECT_EQ(update->version, "0.2.0");
            EXPECT_EQ(update->build, 21);
            EXPECT_EQ(update->downloadURL.absoluteString(), *c.download);
        }
    }
}

TEST(UpdateCheck, asksTheFeedUnderTheSiteWithOnlyItsHostAllowed) {
    ScriptedHTTP http;
    http.enqueue(Reply::json(R"({"build":21,"version":"0.2.0","downloadUrl":"/t.tar.gz"})"));

    const std::optional<AvailableUpdate> update = UpdateCheck::fetch(site, http, 20);

    ASSERT_TRUE(update);
    EXPECT_EQ(*update, (AvailableUpdate{"0.2.0", 21, url("https://updates.example.com/t.tar.gz")}));
    const test::RecordedRequest request = http.lastRequest();
    EXPECT_EQ(request.url(), "https://updates.example.com/latest.json");
    EXPECT_EQ(request.method(), "GET");
    EXPECT_TRUE(request.request.headers.empty());
    EXPECT_FALSE(request.request.body);
    EXPECT_EQ(request.request.timeout, 15);
    EXPECT_EQ(request.allowedHosts, std::vector<std::string>{"updates.example.com"});
}

TEST(UpdateCheck, appendsTheFeedNameAsAPathComponent) {
    const struct {
        const char* site;
        const char* feed;
    } cases[] = {
        {"https://updates.example.com", "https://updates.example.com/latest.json"},
        {"https://updates.example.com/", "https://updates.example.com/latest.json"},
        {"https://example.com/tallywick", "https://example.com/tallywick/latest.json"},
        {"https://example.com/tallywick/", "https://example.com/tallywick/latest.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(UpdateCheck::feedURL(url(c.site))->absoluteString(), c.feed);
    }
}

TEST(UpdateCheck, everyFailureMeansNoOffer) {
    const std::string good = R"({"build":21,"version":"0.2.0","downloadUrl":"/t"})";
    const struct {
        const char* name;
        Reply reply;
    } cases[] = {
        {"not found", Reply::status(404, good)},
        {"server error", Reply::status(503, good)},
        {"a redirect status", Reply::status(302, good, {{"Location", "https://updates.example.com/x"}})},
        {"timed out", Reply::error(HTTPAPIError::timedOut())},
        {"transport", Reply::error(HTTPAPIError::transport("connection reset"))},
        {"cancelled", Reply::error(HTTPAPIError::cancelled())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHTTP http;
        http.enqueue(c.reply);
        EXPECT_FALSE(UpdateCheck::fetch(site, http, 20));
        EXPECT_EQ(http.requestCount(), 1u);
    }
}

TEST(UpdateCheck, aSiteThatIsNotHttpsOrHasNoHostIsRefusedBeforeAnyAnswer) {
    for (const char* text : {"http://updates.example.com", "file:///tmp/feed"}) {
        SCOPED_TRACE(text);
        ScriptedHTTP http;
        http.always("", Reply::json(R"({"build":21,"version":"0.2.0","downloadUrl":"/t"})"));
        EXPECT_FALSE(UpdateCheck::fetch(url(text), http, 20));
        ASSERT_EQ(http.requestCount(), 1u);
        EXPECT_TRUE(http.lastRequest().refused);
    }
}

} // namespace
} // namespace tw
