#include "Foundation/URL.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Opt = std::optional<std::string>;

TEST(URL, parsesAndKeepsPartsAsWritten) {
    struct Case {
        const char* text;
        Opt scheme;
        Opt user;
        Opt password;
        Opt host;
        std::optional<int64_t> port;
        std::string path;
        Opt query;
        Opt fragment;
    };
    const Case cases[] = {
        {"https://example.com", "https", {}, {}, "example.com", {}, "", {}, {}},
        {"https://example.com/", "https", {}, {}, "example.com", {}, "/", {}, {}},
        {"https://us%65r:p%40ss@example.com:8443/a%20b/c/?x=1&y=%2B#top", "https", "user", "p@ss", "example.com", 8443,
         "/a b/c/", "x=1&y=%2B", "top"},
        {"https://token@h/", "https", "token", {}, "h", {}, "/", {}, {}},
        {"http://[::1]:8080/", "http", {}, {}, "::1", 8080, "/", {}, {}},
        {"http://[2001:DB8::7]/x", "http", {}, {}, "2001:DB8::7", {}, "/x", {}, {}},
        {"http://[::ffff:192.0.2.1]", "http", {}, {}, "::ffff:192.0.2.1", {}, "", {}, {}},
        {"http://127.0.0.1:0/", "http", {}, {}, "127.0.0.1", 0, "/", {}, {}},
        {"HTTPS://Example.COM/A", "HTTPS", {}, {}, "Example.COM", {}, "/A", {}, {}}, // no folding
        {"https://ex%41mple.com/", "https", {}, {}, "exAmple.com", {}, "/", {}, {}},
        {"https://h:/x", "https", {}, {}, "h", {}, "/x", {}, {}},
        {"https://h?", "https", {}, {}, "h", {}, "", "", {}},
        {"https://h#", "https", {}, {}, "h", {}, "", {}, ""},
        {"https://h/a/./../b", "https", {}, {}, "h", {}, "/a/./../b", {}, {}}, // no normalisation
        {"localhost:8000", "localhost", {}, {}, {}, {}, "8000", {}, {}},
        {"mailto:ann@example.com", "mailto", {}, {}, {}, {}, "ann@example.com", {}, {}},
        {"/api/v1?q=1", {}, {}, {}, {}, {}, "/api/v1", "q=1", {}},
        {"relative/path", {}, {}, {}, {}, {}, "relative/path", {}, {}},
        {"//cdn.example/x", {}, {}, {}, "cdn.example", {}, "/x", {}, {}},
        {"file:///etc/hosts", "file", {}, {}, {}, {}, "/etc/hosts", {}, {}},
        {"", {}, {}, {}, {}, {}, "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = URL::make(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->user(), c.user);
        EXPECT_EQ(url->password(), c.password);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
}

TEST(URL, refusesTextThatIsNotAReference) {
    const char* cases[] = {
        "https://exa mple.com/", // space in the host
        "https://h/pinned id",   // space in the path
        " https://h/",           // leading blank
        "https://h/\t",          // control character
        "https://h/\x7F",
        "https://h/\xC3\xBC", // non-ASCII
        "https://h/%zz",      // bad escapes
        "https://h/%4",
        "https://h/a%",
        "https://h/?q=%G0",
        "https://h/<x>",
        "https://h/a|b",
        "https://h/a\\b",
        "https://h/\"",
        "https://h/[x]", // brackets only around a host
        "https://h#a#b",
        "http://[::1", // malformed authorities
        "http://[::1]x/",
        "http://[1:2:3:4:5:6:7:8:9]/",
        "http://[1:2:3:4:5:6:7]/",
        "http://[::1::2]/",
        "http://[12345::]/",
        "http://[:1]/",
        "http://[fe80::1%25en0]/", // zone identifiers are not accepted
        "http://h:80a/",
        "http://h:65536/",
        "http://h:-1/",
        "http://a@b@c/",
        "http://us er@h/",
        "http://h^/",
        "1http://h/", // ":" in the first segment without a valid scheme
        ":foo",
        "a b:c",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URL::make(text).has_value());
    }
}

TEST(URL, pathComponentsStartWithTheRoot) {
    struct Case {
        const char* text;
        std::vector<std::string> components;
        std::string last;
    };
    const Case cases[] = {
        {"https://h", {}, ""},
        {"https://h/", {"/"}, "/"},
        {"https://h/a/b", {"/", "a", "b"}, "b"},
        {"https://h/a/b/", {"/", "a", "b"}, "b"},
        {"https://h//a", {"/", "a"}, "a"},
        {"https://h/a%2Fb/c%20d?x=/y", {"/", "a/b", "c d"}, "c d"},
        {"a/b", {"a", "b"}, "b"},
        {"?q", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = URL::make(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->pathComponents(), c.components);
        EXPECT_EQ(url->lastPathComponent(), c.last);
    }
}

TEST(URL, resolvesReferencesAgainstABase) {
    const auto base = URL::make("http://a/b/c/d;p?q");
    ASSERT_TRUE(base.has_value());
    struct Case {
        const char* reference;
        const char* resolved;
    };
    const Case cases[] = {
        // Normal examples.
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // Abnormal examples.
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const auto resolved = base->resolving(c.reference);
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(resolved->absoluteString(), c.resolved);
    }
    // A redirect to another host, and one to a path on a host with an empty path.
    EXPECT_EQ(base->resolving("https://evil.example/x")->host(), "evil.example");
    EXPECT_EQ(URL::make("https://h")->resolving("x")->absoluteString(), "https://h/x");
    EXPECT_FALSE(base->resolving("/a b").has_value());
    EXPECT_FALSE(URL::make("/relative")->resolving("x").has_value());
}

TEST(URL, hostNameSyntaxIsLowerCaseLDH) {
    struct Case {
        std::string host;
        bool valid;
    };
    const Case cases[] = {
        {"example.com", true},
        {"shop-1.myshop.example", true},
        {"us5", true},
        {"1.2.3.4", true},
        {"xn--exmple-cua.com", true},
        {std::string(63, 'a') + ".com", true},
        {std::string(64, 'a') + ".com", false},
        {"Example.com", false}, // callers lower-case before checking
        {"", false},
        {"a..b", false},
        {".a", false},
        {"a.", false},
        {"-a.com", false},
        {"a-.com", false},
        {"exa_mple.com", false},
        {"ex\xC3\xA4mple.com", false},
        {"a.b/c", false},
        {"a.b:80", false},
        {"a b", false},
        {"evil.com#.good.com", false},
        {"user@evil.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(detail::isValidHostName(c.host), c.valid);
    }
}

} // namespace
} // namespace tw
