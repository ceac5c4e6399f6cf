// Mailchimp: the data centre taken from the key decides the host, so only a short ASCII label may
// pass; Basic credentials with the key as password; the account's identity.
#include "Providers/Mailchimp/MailchimpDescriptor.hpp"
#include "Providers/Mailchimp/MailchimpStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

const std::string provider = "Mailchimp";
const ProviderError noDataCentre = ProviderError::missingCredentials(
    provider, "That key has no data centre suffix. A Mailchimp key ends in a dash and something like us14; copy the "
              "whole thing.");

HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

class MailchimpFetch : public ::testing::Test {
protected:
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-09-18T12:00:00Z");
    FetchContext context = test::providerContext(MailchimpDescriptor::descriptor(), http, now, " 0123abcdef-us14\n");

    void answer(Reply reply) {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        http->enqueue(std::move(reply));
    }
    UsageSnapshot fetch() const { return MailchimpStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

TEST_F(MailchimpFetch, readsTheAudienceOnTheKeysDataCentre) {
    answer(Reply::json(test::providerFixture("Mailchimp", "root.json")));
    const UsageSnapshot snapshot = fetch();

    const test::RecordedRequest sent = http->lastRequest();
    EXPECT_FALSE(sent.refused);
    EXPECT_EQ(sent.method(), "GET");
    EXPECT_EQ(sent.url(), "https://us14.api.mailchimp.com/3.0/");
    EXPECT_EQ(sent.request.url.host(), "us14.api.mailchimp.com");
    // "tallywick:0123abcdef-us14": the trimmed key, suffix included, is the password.
    EXPECT_EQ(sent.request.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                  {"Authorization", "Basic dGFsbHl3aWNrOjAxMjNhYmNkZWYtdXMxNA=="}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);
    EXPECT_EQ(sent.allowedHosts, (std::vector<std::string>{"api.mailchimp.com"}));

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::mailchimp);
    EXPECT_EQ(snapshot.used, 4821);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.spendSummary);
    EXPECT_TRUE(snapshot.extraWindows.empty());
    EXPECT_EQ(snapshot.unit, UsageUnit::contacts);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "mailchimp.audience-size");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{"owner@acme.example", "Acme Shop", "Monthly"}));
}

TEST(MailchimpDataCentre, isAShortASCIILabelAfterTheLastDash) {
    struct Row {
        const char* name;
        const char* key;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"the usual form", "0123abcdef-us14", "us14"},
        {"only the text after the last dash", "a-b-c-us21", "us21"},
        {"one character", "key-1", "1"},
        {"six characters", "key-abcdef", "abcdef"},
        {"a dash and nothing", "key-", std::nullopt},
        {"no dash at all", "0123abcdefus14", std::nullopt},
        {"seven characters", "key-us14567", std::nullopt},
        {"capitals", "key-US14", std::nullopt},
        {"one capital", "key-uS14", std::nullopt},
        {"a dot", "key-us.14", std::nullopt},
        {"a dot that would add a label", "key-evil.", std::nullopt},
        {"a blank", "key-us 1", std::nullopt},
        {"an underscore", "key-us_1", std::nullopt},
        {"a slash", "key-us/1", std::nullopt},
        {"an at sign", "key-a@b", std::nullopt},
        {"a colon", "key-us:1", std::nullopt},
        {"a percent sign", "key-us%41", std::nullopt},
        {"a hash", "key-us#", std::nullopt},
        {"a line break", "key-us\n", std::nullopt},
        {"a non-ASCII lower-case letter",
         "key-\xC3\x9F"
         "1",
         std::nullopt},
        {"a dotless i", "key-\xC4\xB1", std::nullopt},
        {"superscript two", "key-\xC2\xB2", std::nullopt},
        {"Arabic-Indic digits", "key-\xD9\xA1\xD9\xA2", std::nullopt},
        {"a Roman numeral", "key-\xE2\x85\xB3", std::nullopt},
        {"wide letters", "key-\xEF\xBD\x95\xEF\xBD\x93", std::nullopt},
        {"a combining accent", "key-use\xCC\x81", std::nullopt},
        {"bytes that are not UTF-8", "key-us\xff", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MailchimpDescriptor::dataCentre(row.key), row.expected);
    }
}

TEST(MailchimpDataCentre, theBuiltHostIsExactlyTheLabelUnderTheAPIDomain) {
    ASSERT_TRUE(MailchimpDescriptor::rootURL("us14").has_value());
    EXPECT_EQ(MailchimpDescriptor::rootURL("us14")->absoluteString(), "https://us14.api.mailchimp.com/3.0/");
    // Texts that would move the request elsewhere never give an address.
    for (const char* text : {"evil.com/", "evil.com#", "user@evil.com/x", "evil.com?", "us14:443"}) {
        SCOPED_TRACE(text);
        const std::optional<URL> url = MailchimpDescriptor::rootURL(text);
        EXPECT_FALSE(url.has_value()) << url->absoluteString();
    }
}

TEST_F(MailchimpFetch, keysWithoutAUsableDataCentreSendNothing) {
    for (const char* key : {"0123abcdef", "0123abcdef-", "0123abcdef-US14", "0123abcdef-us14567", "0123abcdef-us.14",
                            "0123abcdef-us14.evil.example",
                            "0123abcdef-\xC3\x9F"
                            "1",
                            "0123abcdef-\xD9\xA1\xD9\xA2", "0123abcdef-us\xE2\x85\xB3"}) {
        SCOPED_TRACE(key);
        context.secret = key;
        EXPECT_EQ(failure(), noDataCentre);
    }
    EXPECT_EQ(http->requestCount(), 0u);

    // A key that is not text cannot be sent as the password.
    context.secret = "\xff\xfe-us14";
    EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "could not build the request"));
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(MailchimpFetch, theSuffixIsTakenAfterTrimming) {
    context.secret = "\t k-e-y-us21 \r\n";
    answer(Reply::json(R"({"total_subscribers":1})"));
    (void)fetch();
    EXPECT_EQ(http->lastRequest().url(), "https://us21.api.mailchimp.com/3.0/");
    EXPECT_EQ(http->lastRequest().header("Authorization"), "Basic dGFsbHl3aWNrOmstZS15LXVzMjE=");
}

TEST(MailchimpAccount, readsSubscribersAndIdentity) {
    using Account = MailchimpStrategy::Account;
    struct Row {
        const char* name;
        const char* body;
        Account expected;
    };
    const Row rows[] = {
        {"the plan name wins over the plan type",
         R"({"total_subscribers":3,"account_plan_name":"forever free","pricing_plan_type":"monthly"})",
         {3, std::nullopt, std::nullopt, "forever free"}},
        {"a plan type is capitalised",
         R"({"total_subscribers":3,"pricing_plan_type":"monthly"})",
         {3, std::nullopt, std::nullopt, "Monthly"}},
        {"each word of it",
         R"({"total_subscribers":3,"pricing_plan_type":"PAY as\tyou go"})",
         {3, std::nullopt, std::nullopt, "Pay As\tYou Go"}},
        {"a plan name that is no text gives way to the type",
         R"({"total_subscribers":3,"account_plan_name":7,"pricing_plan_type":"forever_free"})",
         {3, std::nullopt, std::nullopt, "Forever_free"}},
        {"the account address wins over the login address",
         R"({"total_subscribers":3,"account_email":"billing@acme.example","email":"owner@acme.example"})",
         {3, std::nullopt, "billing@acme.example", std::nullopt}},
        {"the login address when there is no account address",
         R"({"total_subscribers":3,"account_email":null,"email":"owner@acme.example"})",
         {3, std::nullopt, "owner@acme.example", std::nullopt}},
        {"mistyped optional fields are empty",
         R"({"total_subscribers":3,"account_name":["Acme"],"email":false,"pricing_plan_type":{}})",
         {3, std::nullopt, std::nullopt, std::nullopt}},
        {"subscribers as numeric text",
         R"({"total_subscribers":"4821","account_name":"Acme"})",
         {4821, "Acme", std::nullopt, std::nullopt}},
        {"very large but finite counts are kept",
         R"({"total_subscribers":1e300})",
         {1e300, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MailchimpStrategy::account(reply(row.body)), row.expected);
    }

    const ProviderError missing = ProviderError::parseFailed(provider, "total_subscribers was missing or not a number");
    for (const char* body : {R"({"account_name":"Acme","email":"a@b.example"})", R"({"total_subscribers":null})",
                             R"({"total_subscribers":"lots"})", R"({"total_subscribers":"1e999"})",
                             R"({"stats":{"total_subscribers":3}})"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(test::providerErrorOf([&] { (void)MailchimpStrategy::account(reply(body)); }), missing);
    }
}

TEST_F(MailchimpFetch, identityIsPresentEvenWhenEmpty) {
    answer(Reply::json(R"({"total_subscribers":0})"));
    EXPECT_EQ(fetch().identity, AccountIdentity{});
}

TEST_F(MailchimpFetch, unsuccessfulRepliesAndUnreadableBodies) {
    for (const test::StatusCase& row : test::statusCases(provider, now)) {
        SCOPED_TRACE(row.name);
        answer(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }

    auto bodies = test::unreadableBodies();
    bodies.insert(bodies.end(), {{"an array", R"([{"total_subscribers":1}])"}, {"a number", "4821"}});
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        answer(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the response was not a JSON object"));
    }
}

TEST_F(MailchimpFetch, blankKeysAndTransportErrors) {
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>(" \n")}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials(provider, "Paste a Mailchimp API key."));
    }
    EXPECT_EQ(http->requestCount(), 0u);

    context.secret = "0123abcdef-us14";
    answer(Reply::error(HTTPAPIError::cancelled()));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
