// Fly.io organisation credit: the exact GraphQL request, cents to dollars, plan labels, pin and failures.
#include "Providers/FlyIO/FlyIODescriptor.hpp"
#include "Providers/FlyIO/FlyIOStrategy.hpp"
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// The default token has whitespace around it, so a test that checks the header also checks
// trimming. A blank token stands for a missing one.
test::ProviderFixture fixture(std::optional<std::string> token = "\tfo1_abc \n") {
    return test::ProviderFixture({"api.fly.io"}, std::move(token));
}

// Wraps a body as a 200 response, so that balance() can be tested without a fetch.
HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// The argument is raw JSON: zero or more objects separated by commas. The result is one complete
// object starting with its brace, which the test of errors beside data relies on when it splices
// two bodies.
std::string organizations(std::string_view nodes) {
    return R"({"data":{"organizations":{"nodes":[)" + std::string(nodes) + "]}}}";
}

TEST(FlyIOStrategy, sendsTheQueryByteForByteAndReadsOneOrganization) {
    auto f = fixture();
    f.http->enqueue(Reply::json(test::providerFixture("FlyIO/one-organization.json")));
    const UsageSnapshot snapshot = FlyIOStrategy().fetch(f.context);

    const test::RecordedRequest sent = f.http->lastRequest();
    EXPECT_EQ(sent.method(), "POST");
    EXPECT_EQ(sent.url(), "https://api.fly.io/graphql");
    // The whole map is compared, so an extra header fails as surely as a wrong one. The token
    // appears without the tab, space and newline around it.
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                        {"Authorization", "Bearer fo1_abc"},
                                                                        {"Content-Type", "application/json"}}));
    EXPECT_EQ(sent.bodyText(),
              R"({"query":"{ organizations { nodes { id slug name creditBalance paidPlan billingStatus } } }"})");
    EXPECT_EQ(sent.request.timeout, 15);

    EXPECT_EQ(snapshot.providerID, ProviderID::flyio);
    // A credit balance tells only what is left: used stays 0, and there is no limit and no reset
    // date.
    EXPECT_EQ(snapshot.used, 0);
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, 12.34);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.resetsAt, std::nullopt);
    EXPECT_EQ(snapshot.sourceLabel, "fly-io.credit-balance");
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "acme", "Paid plan"}));
    EXPECT_TRUE(snapshot.extraWindows.empty());
}

TEST(FlyIOStrategy, balanceLabelsAndPin) {
    const std::string two = test::providerFixture("FlyIO/two-organizations.json");
    using Balance = FlyIOStrategy::Balance;
    struct Row {
        const char* name;
        std::string body;
        std::optional<std::string> pin;
        Balance expected;
    };
    // Expected values are dollars, label and plan. Credits come in cents, so -250 gives -2.5 and
    // the text "1234" gives 12.34. A pin matches slug or name without regard to case; with no
    // match the sum is used, 2.5 + 5 = 7.5, with a count as label and no plan. A slug that is not
    // text gives way to the name.
    const Row rows[] = {
        {"two are summed, whatever their statuses", two, std::nullopt, {7.5, "2 organizations", std::nullopt}},
        {"a pin matching nothing sums all", two, "nobody", {7.5, "2 organizations", std::nullopt}},
        {"the slug in another case", two, "ACME", {2.5, "acme", "Past Due"}},
        {"the name in another case", two, "jo bloggs", {5, "personal", "Hobby"}},
        {"a missing credit counts 0", organizations(R"({"slug":"a"})"), std::nullopt, {0, "a", "Hobby"}},
        {"a negative credit stays negative",
         organizations(R"({"slug":"a","creditBalance":-250})"),
         std::nullopt,
         {-2.5, "a", "Hobby"}},
        {"a credit as text",
         organizations(R"({"creditBalance":"1234"})"),
         std::nullopt,
         {12.34, std::nullopt, "Hobby"}},
        {"a name without a slug",
         organizations(R"({"name":"Acme Inc","slug":null})"),
         std::nullopt,
         {0, "Acme Inc", "Hobby"}},
        {"neither slug nor name",
         organizations(R"({"slug":1,"name":["x"]})"),
         std::nullopt,
         {0, std::nullopt, "Hobby"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FlyIOStrategy::balance(reply(row.body), row.pin), row.expected);
    }

    // The fetch reads the "organization" override, trimmed.
    auto f = fixture();
    // Trimmed and compared without case, the override picks the organization with slug "personal",
    // so 5 remains and not the sum of 7.5.
    f.context.overrides = {{"organization", " Personal\n"}};
    f.http->enqueue(Reply::json(two));
    EXPECT_EQ(FlyIOStrategy().fetch(f.context).remaining, 5);
}

TEST(FlyIOStrategy, planLabelFromStatusAndPaidPlan) {
    struct Row {
        std::string node;
        std::string plan;
    };
    // CURRENT, or a status that is missing or not text, leaves the choice to paidPlan, where only
    // a JSON true means paid; 1 and "true" do not. Any other status wins over paidPlan and is
    // shown in title case with spaces for underscores. The match is exact, so lower-case "current"
    // becomes the label "Current".
    const Row rows[] = {
        {R"({"billingStatus":"CURRENT","paidPlan":true})", "Paid plan"},
        {R"({"billingStatus":"CURRENT","paidPlan":false})", "Hobby"},
        {R"({"billingStatus":"CURRENT"})", "Hobby"},
        {R"({"billingStatus":"CURRENT","paidPlan":1})", "Hobby"},
        {R"({"billingStatus":"CURRENT","paidPlan":"true"})", "Hobby"},
        {R"({"paidPlan":true})", "Paid plan"},
        {R"({"billingStatus":null,"paidPlan":true})", "Paid plan"},
        {R"({"billingStatus":7,"paidPlan":false})", "Hobby"},
        {R"({"billingStatus":"PAST_DUE","paidPlan":true})", "Past Due"},
        {R"({"billingStatus":"current","paidPlan":true})", "Current"},
        {R"({"billingStatus":"DELINQUENT_TRIAL_ENDED"})", "Delinquent Trial Ended"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.node);
        EXPECT_EQ(FlyIOStrategy::balance(reply(organizations(row.node)), std::nullopt).plan, row.plan);
    }
}

TEST(FlyIOStrategy, failuresGiveTheirOwnErrors) {
    const std::string provider = "Fly.io";
    // Null data, an empty list and nodes of the wrong type all give this one error, since each
    // leaves no organization to read.
    const ProviderError none = ProviderError::notAvailable(
        provider, "this token can see no organizations. A deploy token is scoped to one app and cannot read billing.");
    struct Row {
        std::string name;
        std::string body;
        ProviderError expected;
    };
    // In the first row substr(1) drops the opening brace of the second body, so the two halves
    // join into one object with both errors and data. The expected errors carry status 200 because
    // the HTTP exchange itself succeeded.
    std::vector<Row> rows = {
        {"errors beside data win",
         R"({"errors":[{"message":"You must be authenticated to view this."}],)" +
             organizations(R"({"slug":"a"})").substr(1),
         ProviderError::apiError(provider, 200, "You must be authenticated to view this.")},
        {"an error without a message", R"({"errors":[{}]})",
         ProviderError::apiError(provider, 200, "the query was rejected")},
        {"an empty errors array is ignored", R"({"errors":[],"data":null})", none},
        {"data null", R"({"data":null})", none},
        {"nodes empty", organizations(""), none},
        {"nodes of another type", R"({"data":{"organizations":{"nodes":{"slug":"a"}}}})", none},
    };
    // Each amount fits a double, but enough of them add up to infinity, which no snapshot can hold.
    std::string huge = R"({"creditBalance":1.7e308})";
    // With the first, this makes 201 credits. Two would overflow a sum of cents, but a sum of
    // dollars adds only 1.7e306 each time and needs 106 to pass the largest double, about 1.8e308.
    // The row therefore overflows whichever way the sum is taken.
    for (int i = 0; i < 200; ++i) {
        huge += R"(,{"creditBalance":1.7e308})";
    }
    rows.push_back({"credits that add up beyond any number", organizations(huge),
                    ProviderError::parseFailed(provider, "the credit balances are out of range")});
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back({name, body, ProviderError::parseFailed(provider, "the response was not a JSON object")});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps one row's queued replies and recorded requests out of
        // the next.
        auto f = fixture();
        f.http->enqueue(Reply::json(row.body));
        EXPECT_EQ(test::fetchError(FlyIOStrategy(), f.context), row.expected);
    }
    // The rows are built from one fixture's clock and run on others, so expected values that
    // depend on the time need the same now in each fixture.
    for (const test::StatusCase& row : test::unsuccessfulStatusRows(provider, fixture().context.now)) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.http->enqueue(row.reply);
        EXPECT_EQ(test::fetchError(FlyIOStrategy(), f.context), row.expected);
    }

    auto f = fixture("  ");
    EXPECT_EQ(test::fetchError(FlyIOStrategy(), f.context),
              ProviderError::missingCredentials(provider, "Paste a Fly.io access token."));
    // The blank token must be rejected before anything is sent; no reply is queued here.
    EXPECT_EQ(f.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
