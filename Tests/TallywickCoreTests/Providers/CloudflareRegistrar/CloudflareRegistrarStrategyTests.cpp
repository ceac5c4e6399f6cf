// The Cloudflare Registrar fetch: the account choice, the exact requests of the cursor pages, the
// response envelope, the registration fields, the page cap and every way a fetch can fail.
#include "Foundation/TimeZone.hpp"
#include "Providers/CloudflareRegistrar/CloudflareRegistrarDescriptor.hpp"
#include "Providers/CloudflareRegistrar/CloudflareRegistrarStrategy.hpp"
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

constexpr std::string_view accountsURL = "https://api.cloudflare.com/client/v4/accounts";

struct Fixture : test::RegistrarFixture {
    const TimeZone::ScopedOverride zone{"UTC"};

    explicit Fixture(std::optional<std::string> token = std::string(" cf-token-1\n"))
        : RegistrarFixture(CloudflareRegistrarDescriptor::descriptor(), std::move(token)) {}

    void pin(std::string account) { context.overrides = {{"account", std::move(account)}}; }
    UsageSnapshot fetch() const { return CloudflareRegistrarStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

// A successful page of `count` registrations named d<first>.com onwards.
std::string registrations(int first, int count, std::optional<std::string> cursor) {
    std::string body = R"({"success":true,"errors":[],"result":[)";
    for (int i = first; i < first + count; ++i) {
        body += (i == first ? "" : ",");
        body += R"({"domain_name":"d)" + std::to_string(i) + R"(.com","expires_at":"2027-01-01T00:00:00Z"})";
    }
    body += "]";
    if (cursor) {
        body += R"(,"result_info":{"cursor":")" + *cursor + R"("})";
    }
    return body + "}";
}

TEST(CloudflareRegistrarStrategy, looksUpTheFirstAccountAndFollowsTheCursor) {
    Fixture f;
    f.http->enqueue(Reply::json(test::providerFixture("CloudflareRegistrar/accounts.json")));
    f.http->enqueue(Reply::json(test::providerFixture("CloudflareRegistrar/registrations-first.json")));
    f.http->enqueue(Reply::json(test::providerFixture("CloudflareRegistrar/registrations-last.json")));
    const UsageSnapshot snapshot = f.fetch();

    const auto sent = f.http->requests();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& request : sent) {
        test::expectRegistrarRequest(request, f.context,
                                     {{"Accept", "application/json"}, {"Authorization", "Bearer cf-token-1"}});
    }
    EXPECT_EQ(sent[0].url(), accountsURL);
    const std::string registrationsURL =
        "https://api.cloudflare.com/client/v4/accounts/023e105f4ecef8ad9ca31a8372d0c353/registrar/registrations";
    EXPECT_EQ(sent[1].url(), registrationsURL + "?per_page=50");
    EXPECT_EQ(test::addressOf(sent[2]), registrationsURL);
    // The cursor goes back exactly as it came, escaped as a query value.
    EXPECT_EQ(test::queryOf(sent[2]), (std::vector<URLQueryItem>{{"per_page", "50"}, {"cursor", "Zm9v+YmFy/c2="}}));
    EXPECT_EQ(sent[2].url(), registrationsURL + "?per_page=50&cursor=Zm9v%2BYmFy%2Fc2%3D");

    // In page order; the element without a name is skipped, unreadable fields are absent.
    const std::vector<DomainRecord> expected{
        {"acme-studio.com", dateAt("2026-12-01T10:15:00Z"), true},
        {"acme.dev", std::nullopt, std::nullopt},
        {"acme.io", dateAt("2027-03-05T08:00:00.250Z"), false},
        {"acme.app", dateAt("2028-06-30T00:00:00Z"), std::nullopt},
    };
    EXPECT_EQ(snapshot.domains, expected);
    EXPECT_EQ(snapshot.used, 4);
    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::cloudflareRegistrar);
    EXPECT_EQ(snapshot.unit, UsageUnit::domains);
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "cloudflare-registrar.registrations");
    // The first account's name, not the second's.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Acme Studio", std::nullopt}));
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    EXPECT_FALSE(snapshot.spendSummary || snapshot.activity || snapshot.projects);
    EXPECT_TRUE(snapshot.extraWindows.empty());
    EXPECT_FALSE(snapshot.quotaNeedsApproval);
}

TEST(CloudflareRegistrarStrategy, aPinnedAccountSkipsTheLookUpAndMustBeSafeInThePath) {
    // Trimmed and used as written: no look-up, so no name either.
    {
        Fixture f;
        f.pin("  7c5dae5552338874e5053f2534d2767a\n");
        f.http->enqueue(Reply::json(registrations(0, 1, std::nullopt)));
        const UsageSnapshot snapshot = f.fetch();
        ASSERT_EQ(f.http->requestCount(), 1u);
        EXPECT_EQ(f.http->lastRequest().url(), "https://api.cloudflare.com/client/v4/accounts/"
                                               "7c5dae5552338874e5053f2534d2767a/registrar/registrations?per_page=50");
        EXPECT_FALSE(snapshot.identity.has_value());
        EXPECT_EQ(test::names(*snapshot.domains), std::vector<std::string>{"d0.com"});
    }
    // Blanks only: the look-up runs as without an override.
    {
        Fixture f;
        f.pin(" \t\n");
        f.http->enqueue(Reply::json(test::providerFixture("CloudflareRegistrar/accounts.json")));
        f.http->enqueue(Reply::json(registrations(0, 0, std::nullopt)));
        EXPECT_EQ(f.fetch().identity->organization, "Acme Studio");
        EXPECT_EQ(f.http->requests().front().url(), accountsURL);
    }
    // An id that would change the path or the query, or need escaping, is refused before any
    // request: the key never goes to another endpoint.
    for (const std::string pinned :
         {"x/../../zones", "..", ".", "abc?per_page=1", "abc#x", "a b", "abc%2F", "caf\xC3\xA9", "abc;x", "id@host"}) {
        SCOPED_TRACE(pinned);
        Fixture f;
        f.pin(pinned);
        // With the forms' own reason, not as an address that could not be built.
        const ProviderError typed = f.failure();
        EXPECT_TRUE(typed.isMissingSetting()) << typed.what();
        EXPECT_NE(std::string(typed.what()).find("cannot be read as the account ID"), std::string::npos);
        EXPECT_EQ(f.http->requestCount(), 0u);
    }
    // The same holds for an id the account list returns.
    Fixture f;
    f.http->enqueue(Reply::json(R"({"success":true,"result":[{"id":"../../user/tokens","name":"x"}]})"));
    EXPECT_EQ(f.failure(), ProviderError::parseFailed("Cloudflare Registrar", "bad URL"));
    EXPECT_EQ(f.http->requestCount(), 1u);
}

TEST(CloudflareRegistrarStrategy, accountLookUpFailures) {
    const ProviderError noAccount = ProviderError::notAvailable(
        "Cloudflare Registrar", "this token can see no accounts. Check it has Registrar read.");
    struct Row {
        const char* name;
        std::string body;
        ProviderError expected;
    };
    const Row rows[] = {
        {"no accounts", R"({"success":true,"result":[]})", noAccount},
        {"no result", R"({"success":true})", noAccount},
        {"result of another type", R"({"success":true,"result":{"id":"abc"}})", noAccount},
        {"result holding a non-object", R"({"success":true,"result":[{"id":"abc"},3]})", noAccount},
        {"only the first account counts", R"({"success":true,"result":[{"id":7},{"id":"abc"}]})", noAccount},
        {"first account without id", R"({"success":true,"result":[{"name":"Acme"}]})", noAccount},
        {"refused with a message", test::providerFixture("CloudflareRegistrar/refused.json"),
         ProviderError::apiError("Cloudflare Registrar", 200, "Authentication error")},
        {"refused without errors", R"({"success":false})",
         ProviderError::apiError("Cloudflare Registrar", 200, "the request was refused")},
        {"a message that is no text", R"({"success":false,"errors":[{"message":42}]})",
         ProviderError::apiError("Cloudflare Registrar", 200, "the request was refused")},
        {"success missing", R"({"result":[{"id":"abc"}]})",
         ProviderError::apiError("Cloudflare Registrar", 200, "the request was refused")},
        {"success as text", R"({"success":"true","result":[{"id":"abc"}]})",
         ProviderError::apiError("Cloudflare Registrar", 200, "the request was refused")},
        {"success as a number", R"({"success":1,"result":[{"id":"abc"}]})",
         ProviderError::apiError("Cloudflare Registrar", 200, "the request was refused")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.http->enqueue(Reply::json(row.body));
        EXPECT_EQ(f.failure(), row.expected);
        EXPECT_EQ(f.http->requestCount(), 1u) << "nothing is asked after a failed look-up";
    }
}

TEST(CloudflareRegistrarStrategy, statusesAndBodiesOfAPage) {
    const Date now = dateAt("2026-11-06T09:30:00Z");
    struct Row {
        const char* name;
        Reply reply;
        ProviderError expected;
    };
    const Row rows[] = {
        {"401", Reply::status(401, R"({"success":false})"), ProviderError::invalidCredentials("Cloudflare Registrar")},
        {"403 without a body", Reply::status(403),
         ProviderError::insufficientPermissions("Cloudflare Registrar", "the API refused this key")},
        {"403 with a body", Reply::status(403, "{\"success\":false,\n\"errors\":[]}"),
         ProviderError::insufficientPermissions("Cloudflare Registrar", R"({"success":false, "errors":[]})")},
        {"429 with seconds", Reply::status(429, "", {{"Retry-After", "90"}}),
         ProviderError::rateLimited("Cloudflare Registrar", now.addingTimeInterval(90))},
        {"429 with a date", Reply::status(429, "", {{"retry-after", "Fri, 06 Nov 2026 10:00:00 GMT"}}),
         ProviderError::rateLimited("Cloudflare Registrar", dateAt("2026-11-06T10:00:00Z"))},
        {"429 without a time", Reply::status(429), ProviderError::rateLimited("Cloudflare Registrar", std::nullopt)},
        {"another 2xx is no success", Reply::status(202, registrations(0, 1, std::nullopt)),
         ProviderError::apiError("Cloudflare Registrar", 202, registrations(0, 1, std::nullopt))},
        {"204", Reply::status(204), ProviderError::apiError("Cloudflare Registrar", 204, std::nullopt)},
        {"5xx", Reply::status(503, "upstream unavailable"),
         ProviderError::apiError("Cloudflare Registrar", 503, "upstream unavailable")},
        {"not JSON", Reply::json("<html>Bad gateway</html>"),
         ProviderError::parseFailed("Cloudflare Registrar", "the response was not a JSON object")},
        {"truncated", Reply::json(R"({"success":true,"result":[{"domain_name":"a.com")"),
         ProviderError::parseFailed("Cloudflare Registrar", "the response was not a JSON object")},
        {"an array", Reply::json(R"([{"domain_name":"a.com"}])"),
         ProviderError::parseFailed("Cloudflare Registrar", "the response was not a JSON object")},
        {"a number beyond a double", Reply::json(R"({"success":true,"result":[],"n":1e400})"),
         ProviderError::parseFailed("Cloudflare Registrar", "the response was not a JSON object")},
        {"refused with status 200", Reply::json(R"({"success":false,"errors":[{"message":"Invalid cursor"}]})"),
         ProviderError::apiError("Cloudflare Registrar", 200, "Invalid cursor")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.pin("abc");
        f.http->enqueue(row.reply);
        EXPECT_EQ(f.failure(), row.expected);
    }
}

TEST(CloudflareRegistrarStrategy, aFailedLaterPageDropsEverythingRead) {
    struct Row {
        const char* name;
        int failingPage; // 1-based, after the look-up
        Reply reply;
        // The error that ends the fetch: a provider error, or the HTTP service's own unchanged.
        std::optional<ProviderError> expected;
        const char* serviceText = "";
    };
    const Row rows[] = {
        {"500 on the second page", 2, Reply::status(500, "oops"),
         ProviderError::apiError("Cloudflare Registrar", 500, "oops")},
        {"500 on the third page", 3, Reply::status(500, "oops"),
         ProviderError::apiError("Cloudflare Registrar", 500, "oops")},
        {"429 on the third page", 3, Reply::status(429),
         ProviderError::rateLimited("Cloudflare Registrar", std::nullopt)},
        {"refusal on the second page", 2, Reply::json(R"({"success":false})"),
         ProviderError::apiError("Cloudflare Registrar", 200, "the request was refused")},
        {"transport error on the third page", 3, Reply::error(HTTPAPIError::transport("connection reset")),
         std::nullopt, "Network error: connection reset"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.http->enqueue(Reply::json(test::providerFixture("CloudflareRegistrar/accounts.json")));
        for (int page = 1; page < row.failingPage; ++page) {
            f.http->enqueue(Reply::json(registrations(page * 100, 50, "next-" + std::to_string(page))));
        }
        f.http->enqueue(row.reply);
        try {
            (void)f.fetch();
            ADD_FAILURE() << "a snapshot was returned";
        } catch (const ProviderError& error) {
            EXPECT_EQ(std::optional<ProviderError>(error), row.expected) << error.what();
        } catch (const HTTPAPIError& error) {
            EXPECT_FALSE(row.expected.has_value());
            EXPECT_EQ(std::string(error.what()), row.serviceText);
        }
        EXPECT_EQ(f.http->requestCount(), static_cast<std::size_t>(row.failingPage + 1));
    }
}

TEST(CloudflareRegistrarStrategy, registrationFields) {
    struct Row {
        const char* registration;
        std::optional<DomainRecord> expected; // absent: skipped
    };
    const Row rows[] = {
        {R"({"domain_name":"MiXeD.Example.COM"})", DomainRecord("mixed.example.com", std::nullopt, std::nullopt)},
        {R"({"domain_name":"b.com","expires_at":"2027-05-01T12:00:00+02:00","auto_renew":false})",
         DomainRecord("b.com", dateAt("2027-05-01T10:00:00Z"), false)},
        {R"({"domain_name":"c.com","expires_at":1798761600,"auto_renew":1})",
         DomainRecord("c.com", std::nullopt, std::nullopt)},
        {R"({"domain_name":"d.com","expires_at":"1798761600","auto_renew":"true"})",
         DomainRecord("d.com", dateAt("2027-01-01T00:00:00Z"), std::nullopt)},
        {R"({"domain_name":"e.com","expires_at":"1e300","auto_renew":null})",
         DomainRecord("e.com", std::nullopt, std::nullopt)},
        {R"({"domain_name":"f.com","expires_at":"1e999"})", DomainRecord("f.com", std::nullopt, std::nullopt)},
        {R"({"domain_name":"g.com","expires_at":"10000-01-01T00:00:00Z"})",
         DomainRecord("g.com", std::nullopt, std::nullopt)},
        {R"({"domain_name":12345,"expires_at":"2027-01-01T00:00:00Z"})", std::nullopt},
        {R"({"domain_name":null})", std::nullopt},
        {R"({"domain_name":["a.com"]})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.registration);
        Fixture f;
        f.pin("abc");
        f.http->enqueue(Reply::json(std::string(R"({"success":true,"result":[)") + row.registration + "]}"));
        const UsageSnapshot snapshot = f.fetch();
        ASSERT_TRUE(snapshot.domains.has_value());
        EXPECT_EQ(*snapshot.domains,
                  row.expected ? std::vector<DomainRecord>{*row.expected} : std::vector<DomainRecord>{});
    }
}

TEST(CloudflareRegistrarStrategy, pagingEndsWithTheCursorOrAtFortyPages) {
    // No registrations at all: an empty list, not an absent one.
    {
        Fixture f;
        f.pin("abc");
        f.http->enqueue(Reply::json(R"({"success":true,"result":[],"result_info":{"cursor":""}})"));
        const UsageSnapshot snapshot = f.fetch();
        EXPECT_EQ(snapshot.used, 0);
        ASSERT_TRUE(snapshot.domains.has_value());
        EXPECT_TRUE(snapshot.domains->empty());
    }
    // A missing result_info, or a cursor that is no text, ends the paging like an empty cursor.
    for (const std::string last : {R"({"success":true,"result":[{"domain_name":"z.com"}]})",
                                   R"({"success":true,"result":[{"domain_name":"z.com"}],"result_info":{"cursor":7}})",
                                   R"({"success":true,"result":[{"domain_name":"z.com"}],"result_info":"c"})"}) {
        SCOPED_TRACE(last);
        Fixture f;
        f.pin("abc");
        f.http->enqueue(Reply::json(registrations(0, 2, "c1")));
        f.http->enqueue(Reply::json(last));
        EXPECT_EQ(test::names(*f.fetch().domains), (std::vector<std::string>{"d0.com", "d1.com", "z.com"}));
        EXPECT_EQ(f.http->requestCount(), 2u);
    }
    // A cursor that never empties: the look-up and forty pages, each asking with the cursor
    // before it, then the records read so far.
    Fixture f;
    f.http->enqueue(Reply::json(test::providerFixture("CloudflareRegistrar/accounts.json")));
    for (int page = 0; page < 45; ++page) {
        f.http->enqueue(Reply::json(registrations(page * 50, 50, "cursor-" + std::to_string(page))));
    }
    const UsageSnapshot snapshot = f.fetch();
    const auto sent = f.http->requests();
    ASSERT_EQ(sent.size(), 41u);
    EXPECT_EQ(test::queryOf(sent[1]), (std::vector<URLQueryItem>{{"per_page", "50"}}));
    for (std::size_t i = 2; i < sent.size(); ++i) {
        EXPECT_EQ(test::queryOf(sent[i]),
                  (std::vector<URLQueryItem>{{"per_page", "50"}, {"cursor", "cursor-" + std::to_string(i - 2)}}));
    }
    EXPECT_EQ(snapshot.used, 2000);
    EXPECT_EQ(snapshot.domains->front().name, "d0.com");
    EXPECT_EQ(snapshot.domains->back().name, "d1999.com");
}

TEST(CloudflareRegistrarStrategy, noTokenSendsNothing) {
    for (const std::optional<std::string>& token :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \n\t ")}) {
        Fixture f(token);
        EXPECT_EQ(f.failure(), ProviderError::missingCredentials("Cloudflare Registrar",
                                                                 "Paste a Cloudflare API token with Registrar read."));
        EXPECT_EQ(f.http->requestCount(), 0u);
    }
}

} // namespace
} // namespace tw
