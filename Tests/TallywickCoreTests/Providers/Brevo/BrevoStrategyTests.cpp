// Brevo credits: e-mail and SMS pools from the plan list, last entry of each kind, and failures.
#include "Providers/Brevo/BrevoDescriptor.hpp"
#include "Providers/Brevo/BrevoStrategy.hpp"
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// The default key has a space before it and a newline after it, so the header check below also
// proves that the key is trimmed before it is sent.
test::ProviderFixture fixture(std::optional<std::string> key = " xkeysib-1\n") {
    return test::ProviderFixture({"api.brevo.com"}, std::move(key));
}

// Wraps a body as a 200 answer with no headers, so that the parser can be called directly, with no
// context, key or queued reply.
HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

TEST(BrevoStrategy, readsEmailCreditsWithSMSCreditsBesideThem) {
    auto f = fixture();
    f.http->enqueue(Reply::json(test::providerFixture("Brevo/account.json")));
    const UsageSnapshot snapshot = BrevoStrategy().fetch(f.context);

    const test::RecordedRequest sent = f.http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    EXPECT_EQ(sent.url(), "https://api.brevo.com/v3/account");
    EXPECT_EQ(sent.request.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"}, {"api-key", "xkeysib-1"}}));
    EXPECT_EQ(sent.request.timeout, 15);

    EXPECT_EQ(snapshot.providerID, ProviderID::brevo);
    // The answer tells what is left and not what was spent, so the figure goes into remaining
    // while used stays 0 and the limit is absent.
    EXPECT_EQ(snapshot.used, 0);
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, 300);
    EXPECT_EQ(snapshot.unit, UsageUnit::credits);
    EXPECT_EQ(snapshot.sourceLabel, "brevo.account");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{"jo@example.com", "Acme", "payAsYouGo"}));
    // SMS credits get a window of their own. The 20.5 is not added to the 300 e-mail credits, and
    // its fraction is kept.
    EXPECT_EQ(snapshot.extraWindows,
              (std::vector<NamedWindow>{{"sms", "SMS credits", 0, 20.5, UsageUnit::credits, std::nullopt}}));

    // An empty object: nothing known, but an identity all the same, and no window.
    auto g = fixture();
    g.http->enqueue(Reply::json("{}"));
    const UsageSnapshot empty = BrevoStrategy().fetch(g.context);
    EXPECT_EQ(empty.remaining, std::nullopt);
    // An absent identity would compare unequal to an empty one, so this check tells the two apart.
    EXPECT_EQ(empty.identity, AccountIdentity{});
    EXPECT_TRUE(empty.extraWindows.empty());
}

TEST(BrevoStrategy, theLastEntryOfEachKindWins) {
    using Account = BrevoStrategy::Account;
    struct Row {
        const char* name;
        // Raw JSON, pasted in as the value of "plan", so a row can also give something that is not
        // a list.
        const char* plan;
        std::optional<double> email;
        std::optional<double> sms;
        // The type of the last e-mail entry, absent when that entry has no type, even if an
        // earlier one had.
        std::optional<std::string> planName;
    };
    // Each entry overwrites what an earlier one of its kind gave, including with nothing: 100
    // followed by 50 gives 50 and not 150, and 100 followed by an entry without credits gives no
    // figure and not 100. The two kinds do not disturb each other.
    const Row rows[] = {
        {"e-mail then SMS", R"([{"type":"free","credits":300},{"type":"sms","credits":20}])", 300, 20, "free"},
        {"credits are never added", R"([{"type":"free","credits":100},{"type":"subscription","credits":50}])", 50,
         std::nullopt, "subscription"},
        {"a later entry without credits clears them", R"([{"type":"free","credits":100},{"type":"subscription"}])",
         std::nullopt, std::nullopt, "subscription"},
        {"a later SMS entry without credits clears them",
         R"([{"type":"sms","credits":5},{"type":"sms","credits":"x"}])", std::nullopt, std::nullopt, std::nullopt},
        {"SMS in any case; the plan keeps its spelling",
         R"([{"type":"SMS","credits":1},{"type":"PayAsYouGo","credits":"12.5"},{"type":"Sms","credits":2}])", 12.5, 2,
         "PayAsYouGo"},
        {"an entry without a type is an e-mail entry", R"([{"type":"free","credits":3},{"credits":4}])", 4,
         std::nullopt, std::nullopt},
        {"one element that is not an object empties the list", R"([{"type":"free","credits":3},"sms"])", std::nullopt,
         std::nullopt, std::nullopt},
        {"a plan that is not a list", R"({"type":"free","credits":3})", std::nullopt, std::nullopt, std::nullopt},
        {"credits as a boolean read as a number", R"([{"type":"free","credits":true}])", 1, std::nullopt, "free"},
        {"credits beyond any number as text", R"([{"type":"free","credits":"1e999"}])", std::nullopt, std::nullopt,
         "free"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The body holds nothing but the plan, so the two fields between the SMS credits and the
        // plan name must stay absent in every row.
        const Account account = BrevoStrategy::account(reply(std::string(R"({"plan":)") + row.plan + "}"));
        EXPECT_EQ(account, (Account{row.email, row.sms, std::nullopt, std::nullopt, row.planName}));
    }

    // Mistyped identity fields are absent, not errors.
    const Account odd = BrevoStrategy::account(reply(R"({"email":1,"companyName":{"n":"x"}})"));
    EXPECT_EQ(odd, Account{});
}

TEST(BrevoStrategy, failuresGiveTheirOwnErrors) {
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        SCOPED_TRACE(name);
        auto f = fixture();
        f.http->enqueue(Reply::json(body));
        // The error is compared as a value, so a fetch that succeeds fails the check too.
        EXPECT_EQ(test::fetchError(BrevoStrategy(), f.context),
                  ProviderError::parseFailed("Brevo", "the response was not a JSON object"));
    }
    // The expected errors are built from the time of one fixture and the fetches run in others, so
    // an error that carries a time matches only while fixtures agree on the time.
    for (const test::StatusCase& row : test::unsuccessfulStatusRows("Brevo", fixture().context.now)) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.http->enqueue(row.reply);
        EXPECT_EQ(test::fetchError(BrevoStrategy(), f.context), row.expected);
    }
    // Three spaces trim to an empty key. It is refused before anything is sent, which the request
    // count of 0 confirms.
    auto f = fixture("   ");
    EXPECT_EQ(test::fetchError(BrevoStrategy(), f.context),
              ProviderError::missingCredentials("Brevo", "Paste a Brevo v3 API key."));
    EXPECT_EQ(f.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
