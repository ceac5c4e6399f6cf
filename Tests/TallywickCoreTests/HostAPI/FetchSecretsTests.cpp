// The record of a fetch's own secret values: what a request contributes, the encodings a server may
// echo them in, and the thread scope that makes every scrub of the fetch use them.
#include "CryptoKit/Base64.hpp"
#include "HostAPI/BodyExcerpt.hpp"
#include "HostAPI/FetchSecrets.hpp"
#include "HostAPI/Redaction.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw {
namespace {

using detail::FetchSecrets;

// Dereferences the URL unchecked, so callers must pass text that parses. A non-empty body turns
// the request into a POST; an empty one leaves it a GET with the body absent rather than present
// and empty.
HTTPRequest request(std::string url, std::map<std::string, std::string> headers = {}, std::string body = "") {
    HTTPRequest made(*URL::make(url), body.empty() ? "GET" : "POST", std::move(headers));
    if (!body.empty()) {
        made.body = std::vector<uint8_t>(body.begin(), body.end());
    }
    return made;
}

TEST(FetchSecrets, replacesEveryEncodingOfANotedValue) {
    FetchSecrets secrets;
    // The padding and the newline are not part of what gets matched: the rows echo the value
    // without them and expect the blanks around it to survive.
    secrets.add("  k3y/with space+plus\n");
    secrets.add("short"); // below the minimum: ordinary words must survive
    // One row for each spelling of the same value: raw, percent-encoded with upper-case or
    // lower-case hex, form-encoded (a blank turns into +, so the real + has to be %2B) and JSON
    // with an escaped slash. Two copies back to back give two marks, so scrubbing continues right
    // after a match.
    const struct {
        const char* echoed;
        const char* expected;
    } rows[] = {
        {"raw k3y/with space+plus end", "raw <redacted> end"},
        {"pct k3y%2Fwith%20space%2Bplus", "pct <redacted>"},
        {"lower k3y%2fwith%20space%2bplus", "lower <redacted>"},
        {"form k3y%2Fwith+space%2Bplus", "form <redacted>"},
        {R"(json "k3y\/with space+plus")", R"(json "<redacted>")"},
        {"twice k3y/with space+plusk3y/with space+plus", "twice <redacted><redacted>"},
        {"a short word stays", "a short word stays"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(secrets.scrub(row.echoed), row.expected) << row.echoed;
    }
}

TEST(FetchSecrets, notesTheCredentialsARequestCarriesAndNotItsDescriptiveParts) {
    // Basic credentials count three times: the encoded pair as sent, and the parts before and
    // after the colon, since a server may echo just one of them.
    const std::string basic = Base64::encode("AC0123456789:tok-secret-42");
    FetchSecrets secrets;
    // The query is judged by parameter: api_key contributes its value, start_date does not.
    secrets.addRequest(request("https://api.example.com/v1?api_key=query-secret-1&start_date=2025-06-01",
                               {{"Authorization", "Basic " + basic},
                                {"X-Auth-Token", "header-secret-2"},
                                {"Accept", "application/json"},
                                {"Notion-Version", "2022-06-28"}}));
    // The form value is noted decoded: form%2Bsecret-3 must be found as form+secret-3. The text
    // refresh_token is both a grant type and a field name here, and has to stay readable.
    secrets.addRequest(request("https://api.example.com/token", {{"Content-Type", "application/x-www-form-urlencoded"}},
                               "grant_type=refresh_token&refresh_token=form%2Bsecret-3&client_id=public-app"));
    // The token sits one object down, so the JSON body is searched below its top level, while its
    // plain page value is left alone.
    secrets.addRequest(request("https://api.example.com/graphql", {{"Content-Type", "application/json"}},
                               R"({"query":"{ me }","auth":{"accessToken":"json-secret-4"},"page":"second"})"));

    for (const std::string& noted :
         {basic, std::string("AC0123456789"), std::string("tok-secret-42"), std::string("query-secret-1"),
          std::string("header-secret-2"), std::string("form+secret-3"), std::string("json-secret-4")}) {
        EXPECT_EQ(secrets.scrub("x " + noted + " y"), "x <redacted> y") << noted;
    }
    for (const std::string_view kept :
         {"application/json", "2022-06-28", "2025-06-01", "public-app", "refresh_token", "second"}) {
        EXPECT_EQ(secrets.scrub(kept), std::string(kept));
    }
}

TEST(FetchSecrets, aScopeMakesRedactionUseTheValuesBeforeAnExcerptIsCut) {
    auto secrets = std::make_shared<FetchSecrets>();
    secrets->add("9b6cecf223f27a668617dd05da9a9912");
    // The key straddles the excerpt's cut: scrubbed afterwards, its first characters would remain.
    HTTPResponse response;
    response.statusCode = 400;
    // 190 fillers and a blank take 191 characters, so a cut at 200 leaves nine of the key, enough
    // for the eight searched for below.
    const std::string body = std::string(190, 'x') + " 9b6cecf223f27a668617dd05da9a9912";
    response.body.assign(body.begin(), body.end());

    // The control case: with no scope active the key's start does show, which proves that the cut
    // falls inside it.
    EXPECT_NE(detail::bodyExcerpt(response, 200)->find("9b1de44f"), std::string::npos);
    {
        const FetchSecrets::Scope scope(secrets);
        EXPECT_EQ(detail::bodyExcerpt(response, 200)->find("9b1de44f"), std::string::npos);
        {
            // A null set suspends the outer one instead of falling back to it; the outer set
            // applies again once this scope ends.
            const FetchSecrets::Scope inner(nullptr);
            EXPECT_EQ(Redaction::scrub("9b6cecf223f27a668617dd05da9a9912"), "9b6cecf223f27a668617dd05da9a9912");
        }
        EXPECT_EQ(Redaction::scrub("id 9b6cecf223f27a668617dd05da9a9912"), "id <redacted>");
    }
    EXPECT_EQ(Redaction::scrub("9b6cecf223f27a668617dd05da9a9912"), "9b6cecf223f27a668617dd05da9a9912");
}

// A write inside a fetch blanks the value it hands over without letting the fetch's own through.
TEST(FetchSecrets, aScopeExtendingTheAmbientSetBlanksBothAndEndsWithIt) {
    auto fetch = std::make_shared<FetchSecrets>();
    fetch->add("outer-fetch-value42");
    const std::string both = "outer-fetch-value42 and written-token-abcdef";
    {
        const FetchSecrets::Scope outer(fetch);
        {
            // The ambient set is read when extendingAmbient is called, so the call must come while
            // the outer scope is alive. The minimum length holds here too, which is why "short"
            // survives.
            const FetchSecrets::Scope inner(FetchSecrets::extendingAmbient({"written-token-abcdef", "short"}));
            EXPECT_EQ(Redaction::scrub(both), "<redacted> and <redacted>");
            EXPECT_EQ(Redaction::scrub("short"), "short");
        }
        // The written value shows again, so the extension did not add it to the fetch's own set.
        EXPECT_EQ(Redaction::scrub(both), "<redacted> and written-token-abcdef");
    }
    // Outside any scope the new set holds only its own values.
    const FetchSecrets::Scope alone(FetchSecrets::extendingAmbient({"written-token-abcdef"}));
    EXPECT_EQ(Redaction::scrub(both), "outer-fetch-value42 and <redacted>");
}

} // namespace
} // namespace tw
