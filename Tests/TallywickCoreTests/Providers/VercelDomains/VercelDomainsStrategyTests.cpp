// The Vercel Domains fetch: the team query, the time-cursor pages and their cap, the domain
// fields, the "next" conversion, and every way a fetch can fail.
#include "Providers/VercelDomains/VercelDomainsDescriptor.hpp"
#include "Providers/VercelDomains/VercelDomainsStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/Registrars/RegistrarHarness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Drives `VercelDomainsStrategy` through canned replies and checks the requests it sends, the
// domains it collects and the errors it raises. Replies are queued on `f.http` in page order
// before `fetch()` or `failure()` runs; the strategy takes its settings from `context`, and the
// recorded requests are read from `f.http` afterwards. `page` builds the small bodies for the
// paging tests, where the domain names reveal which pages were read. Both methods create a new
// strategy per call, so what lasts between calls is the fixture's own state: the token, the team,
// the queue and the recorded requests.
struct Fixture : test::RegistrarFixture {
    explicit Fixture(std::optional<std::string> token = std::string(" vc-token-1\n"),
                     std::optional<std::string> team = std::nullopt)
        : RegistrarFixture(VercelDomainsDescriptor::descriptor(), std::move(token), std::move(team)) {}

    UsageSnapshot fetch() const { return VercelDomainsStrategy().fetch(context); }
    // Runs the same `fetch()` and hands back the error it raises; the snapshot is discarded
    // because only the error is compared.
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

// A page with one domain named `name` and the given raw "pagination" member (none when empty).
std::string page(std::string_view name, std::string_view pagination) {
    // Both arguments are pasted in unescaped, so `name` must need no JSON escaping and
    // `pagination` must be a complete JSON value. `page("a.dev", R"({"next":2})")` gives
    // `{"domains":[{"name":"a.dev","expiresAt":1798761600000}],"pagination":{"next":2}}`. The
    // fixed expiry matters: a domain without one is skipped and could not show that its page was
    // read.
    std::string body = R"({"domains":[{"name":")" + std::string(name) + R"(","expiresAt":1798761600000}])";
    if (!pagination.empty()) {
        body += R"(,"pagination":)" + std::string(pagination);
    }
    return body + "}";
}

TEST(VercelDomainsStrategy, pagesWithTheTimeCursorForTheTeam) {
    // Token and team both carry stray whitespace; the expected header and `teamId` below hold the
    // trimmed values.
    Fixture f(" vc-token-1\n", "  team_abc123 \n");
    f.http->enqueue(Reply::json(test::providerFixture("VercelDomains/first.json")));
    f.http->enqueue(Reply::json(test::providerFixture("VercelDomains/last.json")));
    const UsageSnapshot snapshot = f.fetch();

    const auto sent = f.http->requests();
    // An assertion that ends the test, because `sent[0]` and `sent[1]` are indexed below.
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent) {
        test::expectRegistrarRequest(request, f.context,
                                     {{"Accept", "application/json"}, {"Authorization", "Bearer vc-token-1"}});
    }
    // The first request has no `until`; the second repeats `limit` and `teamId` and appends the
    // cursor, so the team applies to both pages.
    EXPECT_EQ(sent[0].url(), "https://api.vercel.com/v5/domains?limit=100&teamId=team_abc123");
    // The cursor with its fraction dropped.
    EXPECT_EQ(sent[1].url(), "https://api.vercel.com/v5/domains?limit=100&teamId=team_abc123&until=1767225600000");

    // Only domains with an expiry; "renew" as a flag or as text.
    EXPECT_EQ(*snapshot.domains, (std::vector<DomainRecord>{
                                     {"acme.dev", dateAt("2027-01-01T00:00:00Z"), true},
                                     {"acme.app", dateAt("2028-01-01T00:00:00Z"), true},
                                     {"acme.io", dateAt("2028-01-01T00:00:00Z"), false},
                                     {"acme.sh", dateAt("2028-01-01T00:00:00Z"), std::nullopt},
                                     {"acme.xyz", dateAt("2029-01-01T00:00:00Z"), false},
                                 }));
    // `used` is the number of domains kept from both pages together, so one skipped for lack of an
    // expiry is not counted.
    EXPECT_EQ(snapshot.used, 5);
    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::vercelDomains);
    EXPECT_EQ(snapshot.unit, UsageUnit::domains);
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "vercel-domains.list");
    EXPECT_FALSE(snapshot.identity.has_value());
    // These test presence, not value: a limit of zero would fail here just as a positive one
    // would.
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    EXPECT_FALSE(snapshot.spendSummary || snapshot.activity || snapshot.projects);
}

TEST(VercelDomainsStrategy, theTeamIsAnEncodedQueryValueOrLeftOut) {
    struct Row {
        std::optional<std::string> team;
        std::vector<URLQueryItem> query;
        const char* url;
    };
    // An absent, empty or blank team leaves `teamId` out altogether instead of sending it empty.
    // In the last row `&`, `=`, `#`, `+` and the space become `%26`, `%3D`, `%23`, `%2B` and
    // `%20`, so the text stays one value.
    const Row rows[] = {
        {std::nullopt, {{"limit", "100"}}, "https://api.vercel.com/v5/domains?limit=100"},
        {"", {{"limit", "100"}}, "https://api.vercel.com/v5/domains?limit=100"},
        {" \t\n", {{"limit", "100"}}, "https://api.vercel.com/v5/domains?limit=100"},
        // Outside text cannot add query items or change the value.
        {"team_a&limit=1#x+y z",
         {{"limit", "100"}, {"teamId", "team_a&limit=1#x+y z"}},
         "https://api.vercel.com/v5/domains?limit=100&teamId=team_a%26limit%3D1%23x%2By%20z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        Fixture f(" vc-token-1\n", row.team);
        f.http->enqueue(Reply::json(R"({"domains":[]})"));
        (void)f.fetch();
        // The parsed query shows that the value survives encoding unchanged; the full URL below
        // also pins the item order and the exact escapes, such as `%20` and not `+` for a space.
        EXPECT_EQ(test::queryOf(f.http->lastRequest()), row.query);
        EXPECT_EQ(f.http->lastRequest().url(), row.url);
    }
}

TEST(VercelDomainsStrategy, domainFields) {
    struct Row {
        const char* domain;
        std::optional<DomainRecord> expected; // absent: skipped
    };
    // Names are lowercased, and expiries are milliseconds since 1970, as a number or as text:
    // 1798761600500 is half a second into 2027. For `renew`, the text "true" means yes and other
    // text, even "TRUE" or an empty string, means no, while 1 and null leave it unknown. Text with
    // a leading space is no number. The upper bound is exact: 253402300799000 is the last second
    // of the year 9999 and is kept; one second more is skipped.
    const Row rows[] = {
        {R"({"name":"A.dev","expiresAt":1798761600000})", DomainRecord("a.dev", dateAt("2027-01-01T00:00:00Z"), {})},
        {R"({"name":"a.dev","expiresAt":"1798761600000"})", DomainRecord("a.dev", dateAt("2027-01-01T00:00:00Z"), {})},
        {R"({"name":"a.dev","expiresAt":1798761600500})", DomainRecord("a.dev", dateAt("2027-01-01T00:00:00.5Z"), {})},
        {R"({"name":"a.dev","expiresAt":1798761600000,"renew":"true"})",
         DomainRecord("a.dev", dateAt("2027-01-01T00:00:00Z"), true)},
        {R"({"name":"a.dev","expiresAt":1798761600000,"renew":"TRUE"})",
         DomainRecord("a.dev", dateAt("2027-01-01T00:00:00Z"), false)},
        {R"({"name":"a.dev","expiresAt":1798761600000,"renew":""})",
         DomainRecord("a.dev", dateAt("2027-01-01T00:00:00Z"), false)},
        {R"({"name":"a.dev","expiresAt":1798761600000,"renew":1})",
         DomainRecord("a.dev", dateAt("2027-01-01T00:00:00Z"), std::nullopt)},
        {R"({"name":"a.dev","expiresAt":1798761600000,"renew":null})",
         DomainRecord("a.dev", dateAt("2027-01-01T00:00:00Z"), std::nullopt)},
        {R"({"name":"a.dev"})", std::nullopt},
        {R"({"name":"a.dev","expiresAt":null})", std::nullopt},
        {R"({"name":"a.dev","expiresAt":"soon"})", std::nullopt},
        {R"({"name":"a.dev","expiresAt":" 1798761600000"})", std::nullopt},
        {R"({"name":"a.dev","expiresAt":{"ms":1798761600000}})", std::nullopt},
        // Numbers no calendar holds are no expiry: not finite, or far beyond the year 9999.
        {R"({"name":"a.dev","expiresAt":"1e999"})", std::nullopt},
        {R"({"name":"a.dev","expiresAt":"nan"})", std::nullopt},
        {R"({"name":"a.dev","expiresAt":1e300})", std::nullopt},
        {R"({"name":"a.dev","expiresAt":-1e300})", std::nullopt},
        {R"({"name":"a.dev","expiresAt":253402300800000})", std::nullopt},
        {R"({"name":"a.dev","expiresAt":253402300799000})",
         DomainRecord("a.dev", dateAt("9999-12-31T23:59:59Z"), std::nullopt)},
        {R"({"name":42,"expiresAt":1798761600000})", std::nullopt},
        {R"({"expiresAt":1798761600000})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.domain);
        Fixture f;
        f.http->enqueue(Reply::json(std::string(R"({"domains":[)") + row.domain + "]}"));
        const UsageSnapshot snapshot = f.fetch();
        // A skipped domain still leaves a list, here an empty one, and does not fail the fetch.
        // The check has to end the test because the optional is dereferenced next.
        ASSERT_TRUE(snapshot.domains.has_value());
        EXPECT_EQ(*snapshot.domains,
                  row.expected ? std::vector<DomainRecord>{*row.expected} : std::vector<DomainRecord>{});
    }
}

TEST(VercelDomainsStrategy, theNextCursor) {
    struct Row {
        const char* pagination;
        std::optional<std::string> until; // absent: the paging ends after the first page
    };
    // The cursor is cut toward zero to a whole number, so -2.5 becomes -2, where rounding down
    // would give -3. It must fit a signed 64-bit integer: 9223372036854774784 is the largest
    // double below 2^63 and passes, while 9223372036854775808 is 2^63 itself and ends the paging.
    // A cursor that can't be used ends the paging quietly, without an error.
    const Row rows[] = {
        {R"({"next":1767225600000})", "1767225600000"},
        {R"({"next":1767225600000.999})", "1767225600000"},
        {R"({"next":"1767225600000"})", "1767225600000"},
        {R"({"next":"1767225600000.5"})", "1767225600000"},
        {R"({"next":-2.5})", "-2"},
        {R"({"next":9223372036854774784})", "9223372036854774784"},
        {R"({"next":9223372036854775808})", std::nullopt},
        {R"({"next":1e19})", std::nullopt},
        {R"({"next":-1e19})", std::nullopt},
        {R"({"next":"1e999"})", std::nullopt},
        {R"({"next":"-inf"})", std::nullopt},
        {R"({"next":"later"})", std::nullopt},
        {R"({"next":null})", std::nullopt},
        {R"({"next":[1]})", std::nullopt},
        {R"({"prev":1})", std::nullopt},
        {R"("1767225600000")", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pagination);
        Fixture f;
        f.http->enqueue(Reply::json(page("a.dev", row.pagination)));
        // Queued for the rows without a cursor too: there it must stay unused, so a count of one
        // shows that the strategy chose to stop and did not merely run out of replies.
        f.http->enqueue(Reply::json(page("b.dev", "")));
        const UsageSnapshot snapshot = f.fetch();
        if (row.until) {
            ASSERT_EQ(f.http->requestCount(), 2u);
            // Comparing text also checks the form: the cursor goes out as plain digits, with no
            // exponent or decimal point.
            EXPECT_EQ(test::queryOf(f.http->lastRequest()),
                      (std::vector<URLQueryItem>{{"limit", "100"}, {"until", *row.until}}));
            EXPECT_EQ(test::names(*snapshot.domains), (std::vector<std::string>{"a.dev", "b.dev"}));
        } else {
            EXPECT_EQ(f.http->requestCount(), 1u);
            EXPECT_EQ(test::names(*snapshot.domains), std::vector<std::string>{"a.dev"});
        }
    }
}

TEST(VercelDomainsStrategy, pagingFollowsNextOnlyAndStopsAtTwentyPages) {
    // A page without domains but with a cursor still leads on.
    {
        // An empty list must not be taken for the end of the data, or the domains on later pages
        // would be lost. Here the null `next` of the second page ends the paging.
        Fixture f;
        f.http->enqueue(Reply::json(R"({"domains":[],"pagination":{"next":5}})"));
        f.http->enqueue(Reply::json(page("b.dev", R"({"next":null})")));
        EXPECT_EQ(test::names(*f.fetch().domains), std::vector<std::string>{"b.dev"});
        EXPECT_EQ(f.http->requestCount(), 2u);
    }
    // No domains and no cursor: an empty list, not an absent one.
    {
        Fixture f;
        f.http->enqueue(Reply::json(R"({"domains":[],"pagination":{"count":0,"next":null}})"));
        const UsageSnapshot snapshot = f.fetch();
        EXPECT_EQ(snapshot.used, 0);
        ASSERT_TRUE(snapshot.domains.has_value());
        EXPECT_TRUE(snapshot.domains->empty());
    }
    // Every page carries a cursor: twenty requests, each asking from the cursor before it.
    Fixture f("vc-token-1", "team_1");
    // More replies than the cap of twenty, so that it is the cap and not an empty queue that stops
    // the fetch. Reply `i` holds domain `d<i>.dev` and cursor 1000 - `i`.
    for (int i = 0; i < 25; ++i) {
        f.http->enqueue(
            Reply::json(page("d" + std::to_string(i) + ".dev", R"({"next":)" + std::to_string(1000 - i) + "}")));
    }
    const UsageSnapshot snapshot = f.fetch();
    const auto sent = f.http->requests();
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_EQ(test::queryOf(sent[0]), (std::vector<URLQueryItem>{{"limit", "100"}, {"teamId", "team_1"}}));
    // Starts at 1 because the first request has no cursor. Request 1 uses the cursor of reply 0,
    // which is 1000, and request 19 that of reply 18, which is 982.
    for (std::size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(test::queryOf(sent[i]),
                  (std::vector<URLQueryItem>{
                      {"limit", "100"}, {"teamId", "team_1"}, {"until", std::to_string(1000 - (i - 1))}}));
    }
    // Reaching the cap is no error: page twenty still offers cursor 981, yet the twenty domains
    // read so far are returned as a normal snapshot.
    EXPECT_EQ(snapshot.used, 20);
    EXPECT_EQ(snapshot.domains->back().name, "d19.dev");
}

TEST(VercelDomainsStrategy, statusesAndBodies) {
    // Must equal the time in the fixture's context, because the 429 row with a `Retry-After` of 0
    // expects exactly this moment.
    const Date now = dateAt("2026-11-06T09:30:00Z");
    const ProviderError notAnObject =
        ProviderError::parseFailed("Vercel Domains", "the response was not a JSON object");
    const ProviderError noDomains = ProviderError::parseFailed("Vercel Domains", "the response carried no domains");
    struct Row {
        const char* name;
        Reply reply;
        ProviderError expected;
    };
    // Status comes first: a 206 fails even with a valid list. A blank body gives no detail, and a
    // 403 without a body gets a fixed sentence instead. The number 1e400 spoils the whole
    // document, whereas the text "1e999" in the cursor test costs only the cursor. An entry of
    // `domains` that is not an object fails the fetch, unlike an object with unusable fields,
    // which is skipped. An error object sent with 200 is reported as missing domains, without its
    // code.
    const Row rows[] = {
        {"401", Reply::status(401, R"({"error":{"code":"forbidden"}})"),
         ProviderError::invalidCredentials("Vercel Domains")},
        {"403 without a body", Reply::status(403),
         ProviderError::insufficientPermissions("Vercel Domains", "the API refused this key")},
        {"403 with a body", Reply::status(403, R"({"error":{"code":"forbidden","message":"Not authorized"}})"),
         ProviderError::insufficientPermissions("Vercel Domains",
                                                R"({"error":{"code":"forbidden","message":"Not authorized"}})")},
        {"429", Reply::status(429, "", {{"Retry-After", "0"}}), ProviderError::rateLimited("Vercel Domains", now)},
        {"429 with a time that is no time", Reply::status(429, "", {{"Retry-After", "-5"}}),
         ProviderError::rateLimited("Vercel Domains", std::nullopt)},
        {"another 2xx", Reply::status(206, R"({"domains":[]})"),
         ProviderError::apiError("Vercel Domains", 206, R"({"domains":[]})")},
        {"5xx", Reply::status(500, "  \n"), ProviderError::apiError("Vercel Domains", 500, std::nullopt)},
        {"an array", Reply::json(R"([{"name":"a.dev","expiresAt":1}])"), notAnObject},
        {"not JSON", Reply::json("upstream connect error"), notAnObject},
        {"truncated", Reply::json(R"({"domains":[{"name":"a.dev","expiresAt":17987616)"), notAnObject},
        {"a number beyond a double", Reply::json(R"({"domains":[],"pagination":{"next":1e400}})"), notAnObject},
        {"no domains", Reply::json(R"({"pagination":{"next":5}})"), noDomains},
        {"domains null", Reply::json(R"({"domains":null})"), noDomains},
        {"domains of another type", Reply::json(R"({"domains":{"name":"a.dev"}})"), noDomains},
        {"domains holding a non-object", Reply::json(R"({"domains":[{"name":"a.dev","expiresAt":1},"b.dev"]})"),
         noDomains},
        {"an error object sent with 200", Reply::json(R"({"error":{"code":"bad_request"}})"), noDomains},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.http->enqueue(row.reply);
        EXPECT_EQ(f.failure(), row.expected);
    }
}

TEST(VercelDomainsStrategy, aFailedLaterPageDropsEverythingRead) {
    struct Row {
        const char* name;
        Reply reply;
        ProviderError expected;
    };
    // The failures cover a status with a body, one without, and a 200 whose object has no
    // `domains`; each gives the same error as it would on a first page.
    const Row rows[] = {
        {"503", Reply::status(503, "busy"), ProviderError::apiError("Vercel Domains", 503, "busy")},
        {"403", Reply::status(403),
         ProviderError::insufficientPermissions("Vercel Domains", "the API refused this key")},
        {"no domains", Reply::json("{}"),
         ProviderError::parseFailed("Vercel Domains", "the response carried no domains")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        // Two good pages with cursors 2 and 1 lead to the third request, which gets the failing
        // reply. The caller then sees an error and no partial list, which could be mistaken for
        // domains having disappeared.
        f.http->enqueue(Reply::json(page("a.dev", R"({"next":2})")));
        f.http->enqueue(Reply::json(page("b.dev", R"({"next":1})")));
        f.http->enqueue(row.reply);
        EXPECT_EQ(f.failure(), row.expected);
        // Three requests show that the first two pages were really read and that the failed one
        // was not tried again.
        EXPECT_EQ(f.http->requestCount(), 3u);
    }
}

TEST(VercelDomainsStrategy, noTokenSendsNothing) {
    // A token of nothing but whitespace counts as absent, and having a team does not make up for
    // it. No reply is queued, since the fetch has to fail before it sends anything.
    for (const std::optional<std::string>& token : {std::optional<std::string>(), std::optional<std::string>("\n ")}) {
        Fixture f(token, "team_1");
        EXPECT_EQ(f.failure(), ProviderError::missingCredentials("Vercel Domains", "Paste a Vercel access token."));
        EXPECT_EQ(f.http->requestCount(), 0u);
    }
}

} // namespace
} // namespace tw
