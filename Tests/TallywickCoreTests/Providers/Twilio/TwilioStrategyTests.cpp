// Twilio balance: Basic credentials, the SID checks and path segment, currency and unit, failures.
#include "Providers/Twilio/TwilioDescriptor.hpp"
#include "Providers/Twilio/TwilioStrategy.hpp"
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// Runs TwilioStrategy against scripted HTTP, where one fetch makes a single request for the
// balance. The account SID serves both as the user name of the Basic credentials and as a path
// segment, so its form is checked before anything is sent. The balance then becomes the remaining
// amount, and the currency decides the unit and the plan text. Most cases are tables of rows, each
// run on a new fixture so that queues and request counts do not mix.
const std::string provider = "Twilio";

// The SID comes first and the token second. The default token has blanks at its ends and one
// inside, to show that trimming leaves the inner one alone.
test::ProviderFixture fixture(std::optional<std::string> sid = "AC9f2",
                              std::optional<std::string> token = "\ntok en \n") {
    return test::ProviderFixture({"api.twilio.com"}, std::move(sid), std::move(token));
}

TEST(TwilioStrategy, readsTheBalanceWithBasicCredentials) {
    auto f = fixture();
    f.http->enqueue(Reply::json(test::providerFixture("Twilio/balance.json")));
    const UsageSnapshot snapshot = TwilioStrategy().fetch(f.context);

    const test::RecordedRequest sent = f.http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    EXPECT_EQ(sent.url(), "https://api.twilio.com/2010-04-01/Accounts/AC9f2/Balance.json");
    // "AC9f2:tok en": the token trimmed at its ends only.
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                        {"Authorization", "Basic QUM5ZjI6dG9rIGVu"}}));
    EXPECT_EQ(sent.request.timeout, 15);

    EXPECT_EQ(snapshot.providerID, ProviderID::twilio);
    // The reply gives only a balance, so used stays 0 and the amount goes into remaining with no
    // limit beside it.
    EXPECT_EQ(snapshot.used, 0);
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, 0.05);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.resetsAt, std::nullopt);
    EXPECT_EQ(snapshot.sourceLabel, "twilio.balance");
    // The currency code fills the third member, which the table in the next test calls plan.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, "USD"}));
}

TEST(TwilioStrategy, aCurrencyOtherThanDollarsGivesCredits) {
    struct Row {
        const char* body;
        double remaining;
        UsageUnit unit;
        const char* plan;
    };
    // The code is compared without regard to case and shown in capitals, so "gbp" gives "GBP". A
    // missing currency, or one that is not a string, counts as USD. It is not trimmed: " USD"
    // differs from "USD", so it becomes credits and keeps its blank. A negative balance is passed
    // on as it is and not raised to 0.
    const Row rows[] = {
        {R"({"balance":"12.5","currency":"usd"})", 12.5, UsageUnit::usd, "USD"},
        {R"({"balance":-3,"currency":"EUR"})", -3, UsageUnit::credits, "EUR"},
        {R"({"balance":3,"currency":"gbp"})", 3, UsageUnit::credits, "GBP"},
        {R"({"balance":3})", 3, UsageUnit::usd, "USD"},
        {R"({"balance":3,"currency":840})", 3, UsageUnit::usd, "USD"},
        {R"({"balance":3,"currency":null})", 3, UsageUnit::usd, "USD"},
        {R"({"balance":3,"currency":" USD"})", 3, UsageUnit::credits, " USD"},
        {R"({"balance":1e300,"currency":"USD"})", 1e300, UsageUnit::usd, "USD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        auto f = fixture();
        f.http->enqueue(Reply::json(row.body));
        const UsageSnapshot snapshot = TwilioStrategy().fetch(f.context);
        EXPECT_EQ(snapshot.remaining, row.remaining);
        EXPECT_EQ(snapshot.unit, row.unit);
        EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, row.plan}));
    }
}

TEST(TwilioStrategy, credentialChecksComeFirstAndTheSIDStaysOneSegment) {
    const ProviderError noSID = ProviderError::missingCredentials(provider, "Paste the Account SID.");
    const ProviderError noToken =
        ProviderError::missingCredentials(provider, "Add the auth token that goes with this SID.");
    const ProviderError badForm =
        ProviderError::missingCredentials(provider, "That does not look like an Account SID.");
    struct Row {
        const char* name;
        std::optional<std::string> sid;
        std::optional<std::string> token;
        ProviderError expected;
    };
    // With both values absent the SID is the one reported, so it is asked for first. A token made
    // only of blanks counts as absent. The last four rows have a token, so that the form of the
    // SID is the only thing left to refuse.
    const Row rows[] = {
        {"neither value", std::nullopt, std::nullopt, noSID},
        {"the SID alone, as an account may be saved", "AC1", std::nullopt, noToken},
        {"a blank token", "AC1", " ", noToken},
        {"a hyphen", "AC-1", "tok", badForm},
        {"an inner blank", "AC 1", "tok", badForm},
        {"a path", "AC1/../../x", "tok", badForm},
        {"a dot", "Balance.json", "tok", badForm},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture(row.sid, row.token);
        EXPECT_EQ(test::fetchError(TwilioStrategy(), f.context), row.expected);
        // No reply was queued either: each of these errors must be raised before the client is
        // used.
        EXPECT_EQ(f.http->requestCount(), 0u);
    }

    // Letters that do not start with AC, or are not ASCII, pass and are encoded inside their segment.
    for (const auto& [sid, url] :
         {std::pair<std::string, std::string>{"XY12", "https://api.twilio.com/2010-04-01/Accounts/XY12/Balance.json"},
          {"AC\xC3\x9F", "https://api.twilio.com/2010-04-01/Accounts/AC%C3%9F/Balance.json"}}) {
        SCOPED_TRACE(url);
        // The SID "ACß" holds the UTF-8 bytes C3 and 9F for its last letter, and each byte is
        // escaped by itself, giving "AC%C3%9F". The check looks at the kind of character, not at a
        // prefix or a fixed length.
        auto f = fixture(sid, "tok");
        f.http->enqueue(Reply::json(R"({"balance":1})"));
        (void)TwilioStrategy().fetch(f.context);
        EXPECT_EQ(f.http->lastRequest().url(), url);
    }
}

TEST(TwilioStrategy, failuresGiveTheirOwnErrors) {
    struct Row {
        std::string name;
        Reply reply;
        ProviderError expected;
    };
    // A vector, because the shared cases are added to it below. Text is accepted as a balance when
    // it is a finite number, as "12.5" is above; "-inf" is turned down with the same error as a
    // missing balance, so that no infinite amount reaches a snapshot.
    std::vector<Row> rows = {
        {"balance missing", Reply::json(R"({"currency":"USD"})"),
         ProviderError::parseFailed(provider, "balance was missing or not a number")},
        {"balance as words", Reply::json(R"({"balance":"none"})"),
         ProviderError::parseFailed(provider, "balance was missing or not a number")},
        {"balance that is not finite", Reply::json(R"({"balance":"-inf"})"),
         ProviderError::parseFailed(provider, "balance was missing or not a number")},
    };
    // These bodies fail one step earlier, before the balance is looked up, and therefore have a
    // different message.
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back(
            {name, Reply::json(body), ProviderError::parseFailed(provider, "the response was not a JSON object")});
    }
    // The helper is given the fixture's own now, so that an expected error that depends on the
    // time is worked out from the clock the fetch uses.
    for (test::StatusCase& row : test::unsuccessfulStatusRows(provider, fixture().context.now)) {
        rows.push_back({row.name, row.reply, row.expected});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built again for each row, so that the single queued reply is the one this fetch
        // receives.
        auto f = fixture();
        f.http->enqueue(row.reply);
        EXPECT_EQ(test::fetchError(TwilioStrategy(), f.context), row.expected);
    }
}

} // namespace
} // namespace tw
