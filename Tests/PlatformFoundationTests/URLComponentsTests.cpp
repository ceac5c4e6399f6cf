#include "Foundation/URLComponents.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

URLComponents apiBase() {
    URLComponents c;
    c.scheme = "https";
    c.host = "api.example.com";
    c.setPath("/v1/projects");
    return c;
}

TEST(URLComponents, pathSegmentsEncodeEverythingOutsideUnreserved) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    const Case cases[] = {
        {"prj_123", "prj_123"},       {"a-._~z", "a-._~z"},       {"a/b", "a%2Fb"},
        {"../admin", "..%2Fadmin"},   {"a?b", "a%3Fb"},           {"a#b", "a%23b"},
        {"100%", "100%25"},           {"a+b", "a%2Bb"},           {"a b", "a%20b"},
        {";@:=&", "%3B%40%3A%3D%26"}, {"caf\u00E9", "caf%C3%A9"}, {"...", "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        URLComponents components = apiBase();
        ASSERT_TRUE(components.appendPathSegment(c.value));
        ASSERT_TRUE(components.appendPathSegment("usage"));
        const auto url = components.url();
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->absoluteString(), "https://api.example.com/v1/projects/" + c.encoded + "/usage");
        // The value stays one segment whatever it holds.
        const auto parts = url->pathComponents();
        ASSERT_EQ(parts.size(), 5U);
        EXPECT_EQ(parts[3], c.value);
        EXPECT_EQ(url->host(), "api.example.com");
    }
}

TEST(URLComponents, refusesSegmentsThatDropOrClimb) {
    for (const char* value : {"", ".", ".."}) {
        SCOPED_TRACE(value);
        URLComponents components = apiBase();
        EXPECT_FALSE(components.appendPathSegment(value));
        EXPECT_EQ(components.percentEncodedPath(), "/v1/projects");
    }
    // A trailing "/" of the base is not doubled; an empty path gains its root.
    URLComponents withSlash = apiBase();
    withSlash.setPath("/api/v0/users/");
    ASSERT_TRUE(withSlash.appendPathSegment("me"));
    EXPECT_EQ(withSlash.percentEncodedPath(), "/api/v0/users/me");
    URLComponents bare;
    bare.scheme = "https";
    bare.host = "h";
    ASSERT_TRUE(bare.appendPathSegment("x"));
    EXPECT_EQ(bare.url()->absoluteString(), "https://h/x");
}

TEST(URLComponents, queryItemsEncodeValuesAndKeepOrder) {
    const std::vector<URLQueryItem> items{
        {"q", "a b"},         {"plus", "1+1"},        {"amp", "a&b=c"}, {"hash", "#x"},  {"pct", "100%"},
        {"\u00E9", "\u00FC"}, {"flag", std::nullopt}, {"empty", ""},    {"q", "second"},
    };
    URLComponents components = apiBase();
    components.queryItems = items;
    const auto url = components.url();
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->query(), "q=a%20b&plus=1%2B1&amp=a%26b%3Dc&hash=%23x&pct=100%25&%C3%A9=%C3%BC&flag&empty=&q=second");
    EXPECT_EQ(URLComponents(*url).queryItems, items);

    components.queryItems = std::vector<URLQueryItem>{};
    EXPECT_EQ(components.url()->absoluteString(), "https://api.example.com/v1/projects?");
    components.queryItems.reset();
    EXPECT_EQ(components.url()->absoluteString(), "https://api.example.com/v1/projects");
}

TEST(URLComponents, readsQueryItemsDecodingEscapesOnly) {
    const auto components = URLComponents::make("https://h/cb?code=a+b%2Bc&state=x%20y&flag&=v#frag");
    ASSERT_TRUE(components.has_value());
    const std::vector<URLQueryItem> expected{{"code", "a+b+c"}, {"state", "x y"}, {"flag", std::nullopt}, {"", "v"}};
    EXPECT_EQ(components->queryItems, expected);
    EXPECT_EQ(components->host, "h");
    EXPECT_EQ(components->path(), "/cb");
    EXPECT_EQ(components->percentEncodedFragment, "frag");
    EXPECT_FALSE(URLComponents::make("https://h/a b").has_value());
}

TEST(URLComponents, buildsOnlyWellFormedURLs) {
    URLComponents loopback;
    loopback.scheme = "http";
    loopback.host = "::1";
    loopback.port = 8080;
    loopback.setPath("/callback");
    EXPECT_EQ(loopback.string(), "http://[::1]:8080/callback");
    EXPECT_EQ(loopback.url()->host(), "::1");

    URLComponents decodedPath = apiBase();
    decodedPath.setPath("/a b/\u00FC/%");
    EXPECT_EQ(decodedPath.percentEncodedPath(), "/a%20b/%C3%BC/%25");
    EXPECT_EQ(decodedPath.url()->path(), "/a b/\u00FC/%");

    struct Case {
        const char* why;
        URLComponents components;
    };
    std::vector<Case> refused;
    {
        URLComponents c = apiBase();
        c.setPath("relative");
        refused.push_back({"a host needs an absolute path", c});
    }
    {
        URLComponents c;
        c.setPath("//evil.example/x");
        refused.push_back({"a path may not pose as an authority", c});
    }
    {
        URLComponents c = apiBase();
        c.scheme = "ht/tp";
        refused.push_back({"not a scheme", c});
    }
    {
        URLComponents c = apiBase();
        c.host = "[::1";
        refused.push_back({"not an IPv6 literal", c});
    }
    {
        URLComponents c;
        c.port = 80;
        refused.push_back({"a port without a host", c});
    }
    {
        URLComponents c = apiBase();
        c.port = 70000;
        refused.push_back({"port out of range", c});
    }
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(c.components.url().has_value());
    }

    URLComponents odd = apiBase();
    EXPECT_FALSE(odd.setPercentEncodedPath("/a b"));
    EXPECT_FALSE(odd.setPercentEncodedPath("/a%2"));
    EXPECT_EQ(odd.percentEncodedPath(), "/v1/projects");
    EXPECT_TRUE(odd.setPercentEncodedPath("/a%2Fb"));
    EXPECT_EQ(odd.url()->pathComponents(), (std::vector<std::string>{"/", "a/b"}));
}

} // namespace
} // namespace tw
