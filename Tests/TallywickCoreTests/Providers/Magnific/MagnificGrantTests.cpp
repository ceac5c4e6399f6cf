// The stored Magnific grant: its JSON form, how strictly it is read, the expiry boundary, its server
// metadata and the test that tells a grant from an API key.
#include "Providers/Magnific/MagnificGrant.hpp"
#include "TallywickCoreTests/Providers/Magnific/MagnificTesting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace tw {
namespace {

// A grant with all its members survives a round trip, and the expiry is counted from the start of
// 2001: 1750000000.25 - 978307200 is stored as 771692800.25. The quarter second is exact in
// binary, so the doubles can be compared for equality.
TEST(MagnificGrant, storedAsCompactJSONWithTheExpiryInSecondsSince2001) {
    MagnificGrant full = test::magnificGrant("access-0", Date::fromTimeIntervalSince1970(1'750'000'000.25));
    full.clientSecret = "secret-1";
    const std::string text = test::grantText(full);
    // No value in this grant contains a space, so one could come from the formatting alone.
    EXPECT_EQ(text.find(' '), std::string::npos) << text;
    const nlohmann::json stored = nlohmann::json::parse(text);
    EXPECT_EQ(stored["expiresAt"], 1'750'000'000.25 - 978'307'200);
    // The five required texts plus client secret, refresh token, expiry and resource.
    EXPECT_EQ(stored.size(), 9u);
    EXPECT_EQ(JSONDecoder{}.decode<MagnificGrant>(text), full);

    // Members without a value are left out of the JSON, not written as null. The comparison is
    // between parsed objects, so the order of the keys plays no part.
    MagnificGrant bare = test::magnificGrant("a");
    bare.clientID = "c";
    bare.refreshToken.reset();
    bare.resource.reset();
    EXPECT_EQ(nlohmann::json::parse(test::grantText(bare)),
              (nlohmann::json{{"clientID", "c"},
                              {"accessToken", "a"},
                              {"tokenEndpoint", std::string(test::magnificToken)},
                              {"authorizationEndpoint", "https://auth.magnific.ai/authorize"},
                              {"issuer", "https://auth.magnific.ai"}}));
}

// The five texts must be there and be strings. The other members may be missing or null but not of
// a wrong type: an expiry as a date string or a numeric client secret spoils the whole grant.
// Unknown members are ignored.
TEST(MagnificGrant, readingNeedsTheFiveTexts) {
    // Kept without its braces so that a row can append further members.
    const std::string required =
        R"("clientID":"c","accessToken":"a","tokenEndpoint":"t","authorizationEndpoint":"z","issuer":"i")";
    const struct {
        const char* name;
        std::string text;
        bool reads;
    } cases[] = {
        {"the five texts", "{" + required + "}", true},
        {"nulls and unknown members", "{" + required + R"(,"refreshToken":null,"expiresAt":null,"scope":"x"})", true},
        {"no issuer", R"({"clientID":"c","accessToken":"a","tokenEndpoint":"t","authorizationEndpoint":"z"})", false},
        {"an access token that is a number",
         R"({"clientID":"c","accessToken":5,"tokenEndpoint":"t","authorizationEndpoint":"z","issuer":"i"})", false},
        {"a client secret that is a number", "{" + required + R"(,"clientSecret":7})", false},
        {"an expiry written as text", "{" + required + R"(,"expiresAt":"2025-06-01T12:00:00Z"})", false},
        {"an API key", "mg_key", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool read = true;
        try {
            (void)JSONDecoder{}.decode<MagnificGrant>(c.text);
        } catch (const DecodingError&) {
            // Another exception type is not caught here and fails the test, so DecodingError is
            // the one way to report an unreadable grant.
            read = false;
        }
        EXPECT_EQ(read, c.reads);
    }
}

// This looks at the text without parsing it: after leading blanks comes a brace, and a quoted
// member name such as "accessToken" follows. Broken JSON can pass, and so does an object that
// lacks the other required texts, so a true answer does not mean that decoding will succeed.
TEST(MagnificGrant, tellsAGrantFromAnAPIKey) {
    const struct {
        const char* text;
        bool grant;
    } cases[] = {
        {R"({"accessToken":"a"})", true},
        {" \n\t{\"clientID\":\"c\", \"accessToken\" : 1}\n", true},
        {R"({ broken json but "accessToken" named)", true},
        {R"({"access_token":"a"})", false},
        {R"({accessToken})", false},
        {R"(x{"accessToken":"a"})", false},
        {"mg_live_123", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MagnificGrant::looksLikeGrant(c.text), c.grant);
    }
}

// The grant counts as expired from its expiry less the leeway, that moment included: with a leeway
// of 60, 61 seconds before is still valid and 60 is not.
TEST(MagnificGrant, expiresFromTheLeewayBeforeItsTime) {
    const Date expiry = Date::fromTimeIntervalSince1970(1'750'000'000);
    const MagnificGrant grant = test::magnificGrant("a", expiry);
    const struct {
        // Seconds before the expiry at which the question is asked; it is negated below, so -3600
        // means an hour after.
        double before;
        double leeway;
        bool expired;
    } cases[] = {{61, 60, false}, {60, 60, true}, {0, 0, true}, {1, 0, false}, {-3600, 60, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(grant.isExpired(expiry.addingTimeInterval(-c.before), c.leeway), c.expired);
    }
    EXPECT_FALSE(test::magnificGrant("a").isExpired(Date::distantFuture(), 60)) << "no lifetime, no expiry";
}

TEST(MagnificGrant, namesItsServerWithTheThreeTexts) {
    const auto server = test::magnificGrant().serverMetadata();
    // Stops the test here if there is no metadata, since the result is dereferenced below.
    ASSERT_TRUE(server);
    MCPOAuth::ServerMetadata expected;
    expected.issuer = "https://auth.magnific.ai";
    expected.authorizationEndpoint = "https://auth.magnific.ai/authorize";
    expected.tokenEndpoint = std::string(test::magnificToken);
    // The comparison takes in the whole structure, so members other than these three must keep
    // their defaults.
    EXPECT_EQ(*server, expected);
}

} // namespace
} // namespace tw
