// Vast.ai credit: the request, lenient reading, the rejected-key text test before the status mapping.
#include "Providers/VastAI/VastAIDescriptor.hpp"
#include "Providers/VastAI/VastAIStrategy.hpp"
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// Runs `VastAIStrategy().fetch` against canned HTTP replies and compares the resulting snapshot,
// request or error with exact expected values. A test builds a fixture, queues a reply on
// `f.http`, then fetches with `f.context`; the queue must be filled before the fetch, and the sent
// request can be read back from the same `f.http` afterwards. The table tests build a new fixture
// per row, so no reply or recorded request leaks into the next one. This name is the provider text
// expected inside the errors, so it has to match the strategy's own spelling.
const std::string provider = "Vast.ai";

// The default key is padded on purpose: the header expected below is `Bearer vast-key`, which
// holds only if the space and the newline are trimmed. Pass `std::nullopt` for an account without
// a key.
test::ProviderFixture fixture(std::optional<std::string> key = " vast-key\n") {
    return test::ProviderFixture({"console.vast.ai"}, std::move(key));
}

TEST(VastAIStrategy, readsTheCurrentUsersCredit) {
    auto f = fixture();
    f.http->enqueue(Reply::json(test::providerFixture("VastAI/current-user.json")));
    const UsageSnapshot snapshot = VastAIStrategy().fetch(f.context);

    const test::RecordedRequest sent = f.http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    EXPECT_EQ(sent.url(), "https://console.vast.ai/api/v0/users/current/");
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                        {"Authorization", "Bearer vast-key"}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);

    EXPECT_EQ(snapshot.providerID, ProviderID::vastAI);
    // The reply gives a balance and no spending, so the credit of 12.5 goes to `remaining` while
    // `used` stays 0 and no limit is made up.
    EXPECT_EQ(snapshot.used, 0);
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, 12.5);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.resetsAt, std::nullopt);
    EXPECT_EQ(snapshot.sourceLabel, "vast-ai.current-user");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{"jo@example.com", std::nullopt, std::nullopt}));
}

TEST(VastAIStrategy, creditAndEmailReadLeniently) {
    struct Row {
        const char* body;
        double remaining;
        std::optional<std::string> email;
    };
    // Credit may be a number or numeric text, and may be negative or zero. An email that is not
    // text, such as 42, is dropped without failing the fetch.
    const Row rows[] = {
        {R"({"credit":"12.5","email":"a@b.c"})", 12.5, "a@b.c"},
        {R"({"credit":-3.25})", -3.25, std::nullopt},
        {R"({"credit":0,"email":42})", 0, std::nullopt},
        {R"({"credit":1e300})", 1e300, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        auto f = fixture();
        f.http->enqueue(Reply::json(row.body));
        const UsageSnapshot snapshot = VastAIStrategy().fetch(f.context);
        EXPECT_EQ(snapshot.remaining, row.remaining);
        // An identity is always present, even with nothing in it.
        EXPECT_EQ(snapshot.identity, (AccountIdentity{row.email, std::nullopt, std::nullopt}));
    }
}

TEST(VastAIStrategy, anAuthErrorTextMeansARejectedKeyWhateverTheStatus) {
    // Taken from a throwaway fixture but compared with errors from other fixtures, so the fixture
    // clock has to give the same time in each of them.
    const Date now = fixture().context.now;
    struct Row {
        std::string name;
        Reply reply;
        ProviderError expected;
    };
    // The match is a case-sensitive substring of a text `error` member: "oauth throttled" contains
    // "auth" and turns a 429 into a rejected key, while "Authorization failed" does not and stays
    // a 403. Without a match the status decides, so `Retry-After` 30 gives `now` plus 30 seconds.
    std::vector<Row> rows = {
        {"500 naming auth", Reply::status(500, test::providerFixture("VastAI/auth-error.json")),
         ProviderError::invalidCredentials(provider)},
        {"429 naming auth loses its retry time",
         Reply::status(429, R"({"error":"oauth throttled"})", {{"Retry-After", "60"}}),
         ProviderError::invalidCredentials(provider)},
        {"403 with a capital A is no match", Reply::status(403, R"({"error":"Authorization failed"})"),
         ProviderError::insufficientPermissions(provider, R"({"error":"Authorization failed"})")},
        {"an error that is not text", Reply::status(500, R"({"error":{"auth":1}})"),
         ProviderError::apiError(provider, 500, R"({"error":{"auth":1}})")},
        {"auth outside the error member", Reply::status(500, R"({"msg":"auth"})"),
         ProviderError::apiError(provider, 500, R"({"msg":"auth"})")},
        {"429 that is not JSON", Reply::status(429, "auth", {{"Retry-After", "30"}}),
         ProviderError::rateLimited(provider, now.addingTimeInterval(30))},
    };
    // The shared status rows run through the same loop, which shows that the text test leaves the
    // ordinary mapping intact.
    for (test::StatusCase& row : test::unsuccessfulStatusRows(provider, now)) {
        rows.push_back({row.name, row.reply, row.expected});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.http->enqueue(row.reply);
        EXPECT_EQ(test::fetchError(VastAIStrategy(), f.context), row.expected);
    }
}

TEST(VastAIStrategy, successBodiesWithoutACreditFail) {
    struct Row {
        std::string name;
        std::string body;
        std::string detail;
    };
    // "1e999" exceeds the range of a double and counts as no number, not as infinity. A credit
    // nested under `user` is not searched for.
    std::vector<Row> rows = {
        {"credit missing", R"({"email":"a@b.c"})", "credit was missing or not a number"},
        {"credit null", R"({"credit":null})", "credit was missing or not a number"},
        {"credit as words", R"({"credit":"twelve"})", "credit was missing or not a number"},
        {"credit beyond any number as text", R"({"credit":"1e999"})", "credit was missing or not a number"},
        {"credit nested", R"({"user":{"credit":3}})", "credit was missing or not a number"},
    };
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back({name, body, "the response was not a JSON object"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.http->enqueue(Reply::json(row.body));
        EXPECT_EQ(test::fetchError(VastAIStrategy(), f.context), ProviderError::parseFailed(provider, row.detail));
    }

    // Without a key the fetch fails before any request, hence no queued reply and a count of zero.
    auto f = fixture(std::nullopt);
    EXPECT_EQ(test::fetchError(VastAIStrategy(), f.context),
              ProviderError::missingCredentials(provider, "Paste a Vast.ai API key."));
    EXPECT_EQ(f.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
