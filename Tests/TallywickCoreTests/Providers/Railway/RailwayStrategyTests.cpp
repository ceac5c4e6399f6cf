// Railway workspace usage: the exact GraphQL request, the pin, lenient amounts and every failure.
#include "Providers/Railway/RailwayDescriptor.hpp"
#include "Providers/Railway/RailwayStrategy.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// The default token carries a leading space and a trailing newline on purpose: the request test
// expects exactly "Bearer rw-token-1", which holds only if the strategy trims it. Pass nullopt for
// an account that has no token.
test::ProviderFixture fixture(std::optional<std::string> token = " rw-token-1\n") {
    return test::ProviderFixture({"backboard.railway.com"}, std::move(token));
}

// Wraps a body as a 200 response without headers, for the tests that call RailwayStrategy::usage
// directly and need no scripted client.
HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// One workspace object with the given customer members spliced in.
std::string oneWorkspace(std::string_view customer, std::string_view name = R"("Acme")") {
    // Both arguments are pasted in as raw JSON. The name must bring its own quotes, as the default
    // does, and customer is a list of members without the outer braces: "currentUsage":1 becomes
    // "customer":{"currentUsage":1}.
    return R"({"data":{"me":{"workspaces":[{"id":"ws_a","name":)" + std::string(name) + R"(,"customer":{)" +
           std::string(customer) + "}}]}}}";
}

// Runs a whole fetch and checks both ends of it: the recorded request first, then the snapshot
// built from the reply.
TEST(RailwayStrategy, sendsTheQueryByteForByteAndReadsOneWorkspace) {
    auto f = fixture();
    // The reply must be queued before fetch is called, because the fetch consumes it within the
    // call.
    f.http->enqueue(Reply::json(test::providerFixture("Railway/one-workspace.json")));
    const UsageSnapshot snapshot = RailwayStrategy().fetch(f.context);

    const test::RecordedRequest sent = f.http->lastRequest();
    EXPECT_EQ(sent.method(), "POST");
    EXPECT_EQ(sent.url(), "https://backboard.railway.com/graphql/v2");
    // The whole map is compared, so an additional header fails just as a missing or changed one
    // does.
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                        {"Authorization", "Bearer rw-token-1"},
                                                                        {"Content-Type", "application/json"}}));
    // The compiler joins the two raw strings into one. Spaces inside the query count, so
    // reformatting it in the strategy breaks this check even where GraphQL would see no
    // difference.
    EXPECT_EQ(sent.bodyText(), R"({"query":"{ me { workspaces { id name customer { currentUsage creditBalance )"
                               R"(billingPeriod { start end } usageLimit { hardLimit isOverLimit } } } } }"})");
    EXPECT_EQ(sent.request.timeout, 15);
    // The hosts given to the account's context must reach the client together with the request.
    EXPECT_EQ(sent.allowedHosts, f.context.allowedHosts);

    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::railway);
    EXPECT_EQ(snapshot.used, 12.5);
    EXPECT_EQ(snapshot.limit, 50);
    // Worked out from the two values above: 50 - 12.5 = 37.5.
    EXPECT_EQ(snapshot.remaining, 37.5);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.resetsAt, test::dateAt("2026-04-01T00:00:00Z"));
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "railway.current-usage");
    // The workspace name ends up as the organisation, and the credit balance is carried as
    // ready-made text in the last member, not as an amount.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Acme Studio", "$7.00 credit"}));
    EXPECT_TRUE(snapshot.extraWindows.empty());
    EXPECT_FALSE(snapshot.spendSummary.has_value());
    EXPECT_FALSE(snapshot.quotaNeedsApproval);
}

// Tests the choice in two stages: usage gets the pin exactly as written, then fetch shows how the
// override is cleaned before it is used as a pin.
TEST(RailwayStrategy, pinChoosesWorkspacesByNameIgnoringCaseOrByExactId) {
    const std::string two = test::providerFixture("Railway/two-workspaces.json");
    // The amounts 1, 2 and 4 give a different sum for each possible selection. The pin "acme" must
    // give 1 + 2 = 3; taking only the first match would give 1, and ignoring the pin 7.
    const std::string sameNames = R"({"data":{"me":{"workspaces":[)"
                                  R"({"id":"w1","name":"Acme","customer":{"currentUsage":1}},)"
                                  R"({"id":"w2","name":"ACME","customer":{"currentUsage":2}},)"
                                  R"({"id":"w3","name":"Other","customer":{"currentUsage":4}}]}}})";
    // Summed workspaces have no single name, limit or period end, so the result shows a count as
    // its name and leaves the other two empty. Acme alone, in the next value, keeps all three.
    const RailwayStrategy::Usage bothOfTwo{4.75, std::nullopt, std::nullopt, "2 workspaces", "$1.25 credit"};
    const RailwayStrategy::Usage acmeOnly{3.5, 20, test::dateAt("2026-04-01T00:00:00Z"), "Acme", "$2.25 credit"};
    struct Row {
        const char* name;
        // Held by reference, so the strings named in the rows must live as long as the table does.
        const std::string& body;
        std::optional<std::string> pin;
        RailwayStrategy::Usage expected;
    };
    // A pin is a filter that gives way: when it selects nothing, the result is the sum of all
    // workspaces and not an error. That is why "nobody" and "WS_A" expect the same usage as no pin
    // at all.
    const Row rows[] = {
        {"no pin sums every workspace, even with equal periods", two, std::nullopt, bothOfTwo},
        {"an empty pin is no pin", two, "", bothOfTwo},
        {"a pin that matches nothing is ignored", two, "nobody", bothOfTwo},
        {"the name ignoring case", two, "aCmE", acmeOnly},
        {"the id exactly", two, "ws_a", acmeOnly},
        {"an id in another case does not match", two, "WS_A", bothOfTwo},
        {"two names that differ only in case",
         sameNames,
         "acme",
         {3, std::nullopt, std::nullopt, "2 workspaces", std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RailwayStrategy::usage(reply(row.body), row.pin), row.expected);
    }

    // The fetch trims the override and treats blanks as no pin.
    for (const auto& [pin, organisation] :
         {std::pair<std::string, std::string>{"  Side Project \n", "Side Project"}, {"   ", "2 workspaces"}}) {
        // A new fixture for each pin keeps the queued reply and the overrides of one round out of
        // the next.
        auto f = fixture();
        f.context.overrides = {{"workspace", pin}};
        f.http->enqueue(Reply::json(two));
        // "  Side Project \n" must be trimmed before it can match the name. Three blanks trim to
        // an empty pin, which selects both workspaces and gives "2 workspaces".
        EXPECT_EQ(RailwayStrategy().fetch(f.context).identity->organization, organisation);
    }
}

// Amounts that can't be read count as 0 or as absent and never make the call fail, so one odd
// member doesn't cost the user the rest of the usage.
TEST(RailwayStrategy, amountsAreReadLeniently) {
    struct Row {
        const char* name;
        std::string customer;
        double spend;
        std::optional<double> hardLimit;
        std::optional<std::string> plan;
    };
    // Numbers are accepted as JSON numbers or as text, but must be finite: "inf" counts as 0. A
    // limit or credit must also be above 0 to appear. 0.125 is exact in binary and lies halfway
    // between two cents, so rounding to even gives 0.12 and not 0.13; 1e20 must be written out
    // without an exponent.
    const Row rows[] = {
        {"usage as a numeric string", R"("currentUsage":"12.5")", 12.5, std::nullopt, std::nullopt},
        {"usage as an object", R"("currentUsage":{"v":1})", 0, std::nullopt, std::nullopt},
        {"usage as an array", R"("currentUsage":[3])", 0, std::nullopt, std::nullopt},
        {"usage null", R"("currentUsage":null)", 0, std::nullopt, std::nullopt},
        {"usage that is not a finite number", R"("currentUsage":"inf")", 0, std::nullopt, std::nullopt},
        {"a hard limit of 0 is none", R"("currentUsage":1,"usageLimit":{"hardLimit":0})", 1, std::nullopt,
         std::nullopt},
        {"a negative hard limit is none", R"("usageLimit":{"hardLimit":-5})", 0, std::nullopt, std::nullopt},
        {"a hard limit as text", R"("usageLimit":{"hardLimit":"10"})", 0, 10, std::nullopt},
        {"no credit gives no plan", R"("creditBalance":0)", 0, std::nullopt, std::nullopt},
        {"negative credit gives no plan", R"("creditBalance":-3)", 0, std::nullopt, std::nullopt},
        {"credit rounds like printf", R"("creditBalance":0.125)", 0, std::nullopt, "$0.12 credit"},
        {"huge credit", R"("creditBalance":1e20)", 0, std::nullopt, "$100000000000000000000.00 credit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No pin is passed, so the single workspace is used whatever its name, and the three
        // checks below depend on the customer members alone.
        const RailwayStrategy::Usage usage = RailwayStrategy::usage(reply(oneWorkspace(row.customer)), std::nullopt);
        EXPECT_EQ(usage.spend, row.spend);
        EXPECT_EQ(usage.hardLimit, row.hardLimit);
        EXPECT_EQ(usage.plan, row.plan);
    }

    // A name or period end of another type is simply absent; "customer" of another type counts 0.
    const RailwayStrategy::Usage odd = RailwayStrategy::usage(
        reply(R"({"data":{"me":{"workspaces":[{"id":1,"name":7,"customer":"x"}]}}})"), std::nullopt);
    // The wrong types still give a result: spend is 0 and the other four members are empty, the
    // name included, because 7 is not turned into text.
    EXPECT_EQ(odd, (RailwayStrategy::Usage{0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    // 1775001600 is 2026-04-01T00:00:00Z in Unix seconds, a perfectly good date. It is ignored all
    // the same, since a period end is only read from text.
    EXPECT_EQ(
        RailwayStrategy::usage(reply(oneWorkspace(R"("billingPeriod":{"end":1775001600})")), std::nullopt).periodEnd,
        std::nullopt);
    EXPECT_EQ(
        RailwayStrategy::usage(reply(oneWorkspace(R"("billingPeriod":{"end":"not a date"})")), std::nullopt).periodEnd,
        std::nullopt);
}

// Covers a spend above the limit and a missing limit, the two cases where a plain subtraction
// would mislead or can't be done.
TEST(RailwayStrategy, remainingIsTheLimitLessSpendNeverBelowZero) {
    auto f = fixture();
    f.http->enqueue(Reply::json(oneWorkspace(R"("currentUsage":12,"usageLimit":{"hardLimit":10})")));
    const UsageSnapshot snapshot = RailwayStrategy().fetch(f.context);
    // Only the remaining amount is held at 0: 10 - 12 = -2 becomes 0, while used keeps the full
    // 12, so the overspend stays visible.
    EXPECT_EQ(snapshot.used, 12);
    EXPECT_EQ(snapshot.limit, 10);
    EXPECT_EQ(snapshot.remaining, 0);

    // Without a limit nothing is left to show.
    auto g = fixture();
    g.http->enqueue(Reply::json(oneWorkspace(R"("currentUsage":12)")));
    const UsageSnapshot unlimited = RailwayStrategy().fetch(g.context);
    EXPECT_EQ(unlimited.limit, std::nullopt);
    // Empty and not 0, because 0 would say that the allowance is used up.
    EXPECT_EQ(unlimited.remaining, std::nullopt);
    // The organisation is present even without a limit. The last member is empty because the body
    // holds no creditBalance.
    EXPECT_EQ(unlimited.identity, (AccountIdentity{std::nullopt, "Acme", std::nullopt}));
}

// Each row is one bad reply with the exact error it must give. Together the rows fix the order of
// the checks: a body that is no object, then reported errors, then missing workspaces, then
// amounts out of range.
TEST(RailwayStrategy, failuresGiveTheirOwnErrors) {
    const std::string noWorkspaces =
        "this token can see no workspaces. A project token cannot read billing; use an account token.";
    struct Row {
        std::string name;
        std::string body;
        ProviderError expected;
    };
    // A vector, because more rows are appended below. An errors member only counts when it holds
    // an object; an empty array, a string or an array of strings is passed over, and the missing
    // workspaces are reported. The largest double is about 1.8e308, so 1.7e308 + 1.7e308 overflows
    // to infinity, and so does 1.7e308 - (-1.7e308).
    std::vector<Row> rows = {
        {"errors beside data win", test::providerFixture("Railway/errors-beside-data.json"),
         ProviderError::apiError("Railway", 200, "Not Authorized")},
        {"an error without a text message", R"({"errors":[{"message":{"x":1}}],"data":null})",
         ProviderError::apiError("Railway", 200, "the query was rejected")},
        {"an empty errors array is ignored", R"({"errors":[],"data":null})",
         ProviderError::notAvailable("Railway", noWorkspaces)},
        {"errors of another shape are ignored", R"({"errors":"boom","data":null})",
         ProviderError::notAvailable("Railway", noWorkspaces)},
        {"errors that are not objects are ignored", R"({"errors":["boom"],"data":{}})",
         ProviderError::notAvailable("Railway", noWorkspaces)},
        {"data null", R"({"data":null})", ProviderError::notAvailable("Railway", noWorkspaces)},
        {"me missing", R"({"data":{}})", ProviderError::notAvailable("Railway", noWorkspaces)},
        {"workspaces empty", R"({"data":{"me":{"workspaces":[]}}})",
         ProviderError::notAvailable("Railway", noWorkspaces)},
        {"a workspace that is not an object", R"({"data":{"me":{"workspaces":[{"id":"a"},3]}}})",
         ProviderError::notAvailable("Railway", noWorkspaces)},
        {"amounts that add up beyond any number",
         R"({"data":{"me":{"workspaces":[{"customer":{"currentUsage":1.7e308}},{"customer":{"currentUsage":1.7e308}}]}}})",
         ProviderError::parseFailed("Railway", "the workspace amounts are out of range")},
        {"a limit less a spend beyond any number",
         oneWorkspace(R"("currentUsage":-1.7e308,"usageLimit":{"hardLimit":1.7e308})"),
         ProviderError::parseFailed("Railway", "the workspace amounts are out of range")},
    };
    // Adds the shared bodies that are not JSON objects. They all expect the same parse error,
    // whatever they hold.
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back({name, body, ProviderError::parseFailed("Railway", "the response was not a JSON object")});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture per row, so that the queue holds this row's reply and nothing else.
        auto f = fixture();
        f.http->enqueue(Reply::json(row.body));
        EXPECT_EQ(test::fetchError(RailwayStrategy(), f.context), row.expected);
    }

    // The HTTP status cases come from a table that takes the provider's name and the fixture's
    // time, so the expected errors are built for the same moment the fetch sees.
    for (const test::StatusCase& row : test::unsuccessfulStatusRows("Railway", fixture().context.now)) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.http->enqueue(row.reply);
        EXPECT_EQ(test::fetchError(RailwayStrategy(), f.context), row.expected);
    }
}

// The two failures that don't come from a reply: no usable token, and an error raised by the HTTP
// client itself.
TEST(RailwayStrategy, aMissingTokenSendsNothingAndClientErrorsPassUnchanged) {
    for (const std::optional<std::string>& token :
         {std::optional<std::string>(), std::optional<std::string>(" \n\t")}) {
        auto f = fixture(token);
        EXPECT_EQ(test::fetchError(RailwayStrategy(), f.context),
                  ProviderError::missingCredentials("Railway", "Paste a Railway account token."));
        // The count shows that the token is checked before a request is made. A token of blanks
        // must count as missing here, or an empty Bearer header would be sent.
        EXPECT_EQ(f.http->requestCount(), 0u);
    }
    auto f = fixture();
    f.http->enqueue(Reply::error(HTTPAPIError::timedOut()));
    // The type is the point: a timeout must reach the caller as HTTPAPIError and must not be
    // wrapped in a ProviderError.
    EXPECT_THROW((void)RailwayStrategy().fetch(f.context), HTTPAPIError);
}

} // namespace
} // namespace tw
