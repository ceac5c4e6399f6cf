// The credential scrubber: each rule in order, the boundaries that keep harmless text, the
// fingerprint tag, and the fail-closed behaviour of a rule list that does not compile.
#include "HostAPI/Redaction.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tw {
namespace {

struct ScrubCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(Redaction, scrubAppliesEachRule) {
    const std::vector<ScrubCase> cases{
        // Authorization header: name, colon and spacing kept; scheme word and token gone.
        {"bearer", "Authorization:  Bearer abc.DEF-123_~+/=", "Authorization:  <redacted>"},
        {"basic lower case", "authorization: basic dXNlcjpwYXNz rest", "authorization: <redacted> rest"},
        {"token scheme", "AUTHORIZATION : Token t0k3n", "AUTHORIZATION : <redacted>"},
        // API-key headers: ":" or "=" both come out as ": ".
        {"api-key header", "x-api-key: abcdef123456", "x-api-key: <redacted>"},
        {"api-key with equals", "XI-API-KEY=abc123", "XI-API-KEY: <redacted>"},
        {"freepik header", "x-freepik-api-key :  FPSXabcdef12", "x-freepik-api-key: <redacted>"},
        // Model-API keys.
        {"anthropic key", "key sk-ant-api03-AbC_d.e-f9 used", "key <redacted> used"},
        {"openrouter key", "sk-or-v1-0123456789abcdef", "<redacted>"},
        {"secret-key form", "using sk-ABCDEFGHIJKLMNOP now", "using <redacted> now"},
        {"secret-key form too short", "sk-ABCDEFGHIJKLMNO", "sk-ABCDEFGHIJKLMNO"},
        {"capital prefix not a key", "SK-ABCDEFGHIJKLMNOPQRST", "SK-ABCDEFGHIJKLMNOPQRST"},
        // Other vendor tokens.
        {"replicate token", "r8_abcdEFGH1234", "<redacted>"},
        {"key hyphen", "key-abcd1234 and key_ABCD5678", "<redacted> and <redacted>"},
        {"key too short", "key-abc1234", "key-abc1234"},
        {"freepik key", "FPSXabcd1234", "<redacted>"},
        {"replicate prefix in capitals", "R8_abcdEFGH1234", "R8_abcdEFGH1234"},
        {"shop token", "shop shpat_0123456789abcdef is", "shop <redacted> is"},
        {"payment secret key", "sk_live_51HqLyjWDarjtT1zdp7dc", "<redacted>"},
        {"restricted key", "rk_test_51HqLyjWDarjtT1zdp7dc", "<redacted>"},
        {"code-host token", "token ghp_16C7e42F292c6912E7710c838347Ae178B4a", "token <redacted>"},
        {"store key", "ck_4f1e0c3a9b7d5e2f8a6c4b1d3e5f7a9c0b2d4e6f", "<redacted>"},
        {"prefix alone is a word", "the sk_ and ghp_ prefixes", "the sk_ and ghp_ prefixes"},
        {"prefix with a short tail", "sk_live_short", "sk_live_short"},
        // Query strings: name kept, value ends at "&", the next parameters survive.
        {"query key", "GET /v1/usage?API_KEY=s3cr3t&day=2", "GET /v1/usage?API_KEY=<redacted>&day=2"},
        {"query token after &", "/p?a=1&access_token=xyz \"next\"", "/p?a=1&access_token=<redacted> \"next\""},
        {"query value stops at quote", "href='/x?secret=abc'", "href='/x?secret=<redacted>'"},
        {"not a query parameter", "the token=abc is fine", "the token=abc is fine"},
        // JSON fields.
        {"json password", R"({"user":"a","Password" : "hunter2"})", R"({"user":"a","Password" : "<redacted>"})"},
        {"json empty string", R"({"password":""})", R"({"password":"<redacted>"})"},
        {"json number left alone", R"({"api_key": 12345})", R"({"api_key": 12345})"},
        {"json refresh token", R"({"refresh_token":"r-1","x":1})", R"({"refresh_token":"<redacted>","x":1})"},
        // Nothing to do.
        {"plain text", "fetched 3 accounts in 120 ms", "fetched 3 accounts in 120 ms"},
        {"empty", "", ""},
        {"ill-formed bytes without a credential", "abc\xFF\xFEz", "abc\xFF\xFEz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Redaction::scrub(c.input), c.expected);
    }
}

// A typed value is taken for a key by the same shapes that scrub keys, and only by them: a header or
// parameter name around a value says where a key was sent, not that the value is one.
TEST(Redaction, aValueLooksLikeAKeyByTheKeyShapesAlone) {
    struct Row {
        const char* value;
        bool key;
    };
    const Row rows[] = {
        {" shpat_0123456789abcdef ", true},
        {"sk_live_51HqLyjWDarjtT1zdp7dc", true},
        {"ghp_16C7e42F292c6912E7710c838347Ae", true},
        {"sk-ant-api03-AbC_d.e-f9", true},
        {"acme.myshopify.com", false},
        {"shop.example.com/a-folder", false},
        {"us3.datadoghq.com", false},
        {"3f2c-A_b.c~", false},
        {"?token=abc", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(Redaction::looksLikeKey(row.value), row.key);
    }
}

TEST(Redaction, laterRulesSeeTheOutputOfEarlierOnes) {
    // Rule 1 removes the bearer token first, so the key rule has nothing left to match; the
    // query rule then blanks the parameter, and the JSON rule the field.
    EXPECT_EQ(Redaction::scrub("Authorization: Bearer sk-ABCDEFGHIJKLMNOPQRST"), "Authorization: <redacted>");
    EXPECT_EQ(Redaction::scrub(R"(url=/v?key=sk-ABCDEFGHIJKLMNOPQRST body={"secret":"x"} Authorization: Token a)"),
              R"(url=/v?key=<redacted> body={"secret":"<redacted>"} Authorization: <redacted>)");
    // Every match of a rule is replaced, not just the first.
    EXPECT_EQ(Redaction::scrub("?key=a&token=b&apikey=c"), "?key=<redacted>&token=<redacted>&apikey=<redacted>");
}

TEST(Redaction, standardRulesAllCompile) {
    EXPECT_EQ(detail::RedactionRules::standardSources().size(), 6u);
    EXPECT_EQ(detail::RedactionRules::standard().failure(), std::nullopt);
}

TEST(Redaction, aRuleThatDoesNotCompileWithholdsEveryText) {
    const std::array<detail::RedactionRules::Source, 2> sources{{
        {"(?i)(secret=)\\w+", "$1<redacted>"},
        {"(unclosed", "<redacted>"},
    }};
    const detail::RedactionRules rules(sources);
    ASSERT_TRUE(rules.failure().has_value());
    EXPECT_NE(rules.failure()->find("rule 2"), std::string::npos);
    for (const std::string text : {"plain words", "secret=abc", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(rules.scrub(text), "<redacted>");
    }
}

TEST(Redaction, fingerprint) {
    struct Case {
        std::string secret;
        std::string tag;
    };
    const std::vector<Case> cases{
        {"abc", "len3-e5c5"},
        {"  abc\n", "len3-e5c5"},
        {"", "empty"},
        {" \t\n ", "empty"},
        // Characters, not bytes: "é" is one character of two bytes, a flag one of eight.
        {"\xC3\xA9", "len1-f6e2"},
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "len1-63dd"},
        {"a", "len1-fe3e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secret);
        EXPECT_EQ(Redaction::fingerprint(c.secret), c.tag);
    }
    // The tag never contains the secret.
    EXPECT_EQ(Redaction::fingerprint("sk-live-1234567890").find("1234567890"), std::string::npos);
}

} // namespace
} // namespace tw
