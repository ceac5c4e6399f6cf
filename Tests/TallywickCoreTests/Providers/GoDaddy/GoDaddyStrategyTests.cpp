// The GoDaddy fetch: both authorization forms, the marker pages and when they end, the gone
// statuses, the page fields, and every way a fetch can fail.
#include "Providers/GoDaddy/GoDaddyDescriptor.hpp"
#include "Providers/GoDaddy/GoDaddyStrategy.hpp"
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

// The first request carries no marker. Tests compare this as text, so the order and spelling of
// the query count too.
constexpr std::string_view firstPageURL = "https://api.godaddy.com/v1/domains?limit=1000";

// The default is a key with whitespace around it and no secret, which leads to the Bearer form.
// Tests queue replies on http first and then call fetch() or failure(), both of which run against
// the shared context.
struct Fixture : test::RegistrarFixture {
    explicit Fixture(std::optional<std::string> key = std::string(" gd-key-1\n"),
                     std::optional<std::string> secret = std::nullopt)
        : RegistrarFixture(GoDaddyDescriptor::descriptor(), std::move(key), std::move(secret)) {}

    // A new strategy is made for each call, so nothing can carry over from one fetch to the next
    // except through the context.
    UsageSnapshot fetch() const { return GoDaddyStrategy().fetch(context); }
    // For fetches expected to fail with a ProviderError; the snapshot is thrown away. A transport
    // error has another type and needs its own try block.
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

// A page of `count` active domains named d<first>.com onwards; `lastStatus` replaces the last
// one's status and `lastDomain` its "domain" value (raw JSON).
std::string page(int first, int count, std::string_view lastStatus = "ACTIVE", std::string lastDomain = "") {
    std::string body = "[";
    for (int i = first; i < first + count; ++i) {
        // For page(0, 1000) the last element is number 999, so the next marker is d999.com.
        const bool last = i == first + count - 1;
        // A given lastDomain goes in without added quotes, so 42 becomes a number and null a JSON
        // null. A caller that wants text must bring the quotes.
        const std::string domain = last && !lastDomain.empty() ? lastDomain : "\"d" + std::to_string(i) + ".com\"";
        body += (i == first ? "" : ",");
        body += R"({"domainId":)" + std::to_string(i) + R"(,"domain":)" + domain + R"(,"status":")" +
                std::string(last ? lastStatus : "ACTIVE") +
                R"(","expires":"2027-01-01T00:00:00.000Z","renewAuto":true})";
    }
    return body + "]";
}

TEST(GoDaddyStrategy, pagesOnFromTheLastDomainOfAFullPage) {
    Fixture f;
    // The last element of the full page is left out as gone, yet its name is still the marker.
    f.http->enqueue(Reply::json(page(0, 1000, "CANCELLED")));
    // The recorded page holds fewer than 1000 elements, so it ends the paging and no third reply
    // is needed.
    f.http->enqueue(Reply::json(test::providerFixture("GoDaddy/domains.json")));
    const UsageSnapshot snapshot = f.fetch();

    const auto sent = f.http->requests();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent) {
        test::expectRegistrarRequest(request, f.context,
                                     {{"Accept", "application/json"}, {"Authorization", "Bearer gd-key-1"}});
    }
    EXPECT_EQ(sent[0].url(), firstPageURL);
    // The marker names an element that is dropped from the result. Taking the last kept domain,
    // d998.com, would make the request start one element too early.
    EXPECT_EQ(sent[1].url(), "https://api.godaddy.com/v1/domains?limit=1000&marker=d999.com");
    EXPECT_EQ(test::queryOf(sent[1]), (std::vector<URLQueryItem>{{"limit", "1000"}, {"marker", "d999.com"}}));

    ASSERT_TRUE(snapshot.domains.has_value());
    // The first page gives 1000 elements less the cancelled one, and the recorded page adds four.
    ASSERT_EQ(snapshot.domains->size(), 999u + 4u);
    EXPECT_EQ(snapshot.domains->front(), DomainRecord("d0.com", dateAt("2027-01-01T00:00:00Z"), true));
    // Index 998 holds the last domain kept from the first page, so the recorded ones begin at
    // offset 999.
    EXPECT_EQ(snapshot.domains->at(998).name, "d998.com");
    // The recorded page: cancelled, transferred-out, numeric names are left out; a missing or
    // non-text status keeps the domain; unreadable fields are absent.
    const std::vector<DomainRecord> recorded(snapshot.domains->begin() + 999, snapshot.domains->end());
    EXPECT_EQ(recorded, (std::vector<DomainRecord>{
                            {"acme.com", dateAt("2026-09-14T23:59:59Z"), true},
                            {"acme.net", dateAt("2027-02-01T12:00:00Z"), std::nullopt},
                            {"acme.shop", std::nullopt, false},
                            {"acme.biz", std::nullopt, std::nullopt},
                        }));
    // used counts the domains kept, 999 + 4, not the elements received.
    EXPECT_EQ(snapshot.used, 1003);
    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::godaddy);
    EXPECT_EQ(snapshot.unit, UsageUnit::domains);
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "godaddy.domains");
    // The list of domains yields nothing about the account holder, a quota or spending, so these
    // fields must be absent and not zero.
    EXPECT_FALSE(snapshot.identity.has_value());
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    EXPECT_FALSE(snapshot.spendSummary || snapshot.activity || snapshot.projects);
}

TEST(GoDaddyStrategy, authorizationForATokenOrAKeyPair) {
    struct Row {
        std::optional<std::string> secret;
        const char* authorization;
    };
    // A secret that is empty or only whitespace counts as none, and the key is then sent alone as
    // a Bearer token. With a real secret both parts are trimmed before the colon joins them; a
    // stray newline would otherwise end up inside the header.
    const Row rows[] = {
        {std::nullopt, "Bearer gd-key-1"},
        {"", "Bearer gd-key-1"},
        {" \t\n ", "Bearer gd-key-1"},
        {" gd-secret-9\n", "sso-key gd-key-1:gd-secret-9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.authorization);
        Fixture f(" gd-key-1\n", row.secret);
        // An empty list is a short page, so one reply is enough for the whole fetch.
        f.http->enqueue(Reply::json("[]"));
        (void)f.fetch();
        EXPECT_EQ(f.http->lastRequest().header("Authorization"), row.authorization);
    }
    // Without the key nothing is sent, whatever the secret.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
        Fixture f(key, "gd-secret-9");
        EXPECT_EQ(f.failure(), ProviderError::missingCredentials(
                                   "GoDaddy", "Paste a GoDaddy Personal Access Token, or an API key and secret."));
        EXPECT_EQ(f.http->requestCount(), 0u);
    }
}

TEST(GoDaddyStrategy, goneStatuses) {
    struct Row {
        const char* status;
        bool gone;
    };
    // Case is ignored throughout. CANCELLED and DELETED count with or without a suffix, but
    // NOT_CANCELLED does not. TRANSFERRED_OUT may have text before it, while REPOSSESSED must be
    // the whole status. An expired domain is still listed, and so is one with an empty status.
    const Row rows[] = {
        {"CANCELLED", true},
        {"cancelled", true},
        {"Cancelled_Redeemable", true},
        {"CANCELLED_TRANSFER", true},
        {"NOT_CANCELLED", false},
        {"TRANSFERRED_OUT", true},
        {"PENDING_TRANSFERRED_OUT", true},
        {"DELETED", true},
        {"deleted_redeemable", true},
        {"REPOSSESSED", true},
        {"repossessed", true},
        {"REPOSSESSED_PENDING", false},
        {"ACTIVE", false},
        {"EXPIRED", false},
        {"", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GoDaddyStrategy::isGone(row.status), row.gone) << row.status;
    }
}

TEST(GoDaddyStrategy, whereThePagingEnds) {
    struct Row {
        const char* name;
        std::vector<std::string> pages;
        std::size_t requests;
        std::size_t records;
    };
    // Paging goes on only after a page of 1000 elements whose last one has a text name. Some rows
    // queue one page more than should be read: the request count then proves that the fetch
    // stopped by itself. Where the last name is 42 or null, that element is dropped, leaving 999,
    // and there is no marker to go on with.
    const Row rows[] = {
        {"an empty account", {"[]"}, 1, 0},
        {"a page one short of full", {page(0, 999), page(999, 5)}, 1, 999},
        {"a full page whose last name is no text", {page(0, 1000, "ACTIVE", "42"), page(1000, 5)}, 1, 999},
        {"a full page whose last name is missing", {page(0, 1000, "ACTIVE", "null"), page(1000, 5)}, 1, 999},
        {"full pages, then a short one", {page(0, 1000), page(1000, 1000), page(2000, 3)}, 3, 2003},
        {"a full page, then an empty one", {page(0, 1000), "[]"}, 2, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        for (const std::string& body : row.pages) {
            f.http->enqueue(Reply::json(body));
        }
        const UsageSnapshot snapshot = f.fetch();
        // Checked apart from the record count, because an extra request that brought an empty page
        // would leave the records unchanged.
        EXPECT_EQ(f.http->requestCount(), row.requests);
        ASSERT_TRUE(snapshot.domains.has_value());
        EXPECT_EQ(snapshot.domains->size(), row.records);
        EXPECT_EQ(snapshot.used, static_cast<double>(row.records));
    }
}

TEST(GoDaddyStrategy, twentyFullPagesAreTheMost) {
    Fixture f;
    // Two more pages than the limit are queued, so stopping at 20 is the strategy's own doing and
    // not caused by running out of replies.
    for (int i = 0; i < 22; ++i) {
        f.http->enqueue(Reply::json(page(i * 1000, 1000)));
    }
    const UsageSnapshot snapshot = f.fetch();
    const auto sent = f.http->requests();
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_EQ(sent[0].url(), firstPageURL);
    // Each marker is the last name of the page before: request 1 asks for d999.com and request 19
    // for d18999.com.
    for (std::size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(
            test::queryOf(sent[i]),
            (std::vector<URLQueryItem>{{"limit", "1000"}, {"marker", "d" + std::to_string(i * 1000 - 1) + ".com"}}));
    }
    // Reaching the limit is no error: the snapshot holds the 20 pages read, 20 times 1000 domains,
    // and leaves out the rest without a sign.
    EXPECT_EQ(snapshot.used, 20000);
    EXPECT_EQ(snapshot.domains->back().name, "d19999.com");
}

TEST(GoDaddyStrategy, aMarkerIsSentAsOneQueryValue) {
    Fixture f;
    // The name holds characters that mean something in a query. Unescaped, the & would start a
    // second limit parameter, the # would cut off the rest as a fragment, and the + could be read
    // as a space.
    f.http->enqueue(Reply::json(page(0, 1000, "ACTIVE", R"("x&limit=1#+é.com")")));
    f.http->enqueue(Reply::json("[]"));
    (void)f.fetch();
    // Decoded, the query has exactly two items, and the marker equals the name as it was received.
    EXPECT_EQ(test::queryOf(f.http->lastRequest()),
              (std::vector<URLQueryItem>{{"limit", "1000"}, {"marker", "x&limit=1#+é.com"}}));
    // The same marker in its encoded form; é takes two escapes because it is two bytes in UTF-8.
    EXPECT_EQ(f.http->lastRequest().url(),
              "https://api.godaddy.com/v1/domains?limit=1000&marker=x%26limit%3D1%23%2B%C3%A9.com");
}

TEST(GoDaddyStrategy, statusesAndBodies) {
    // This has to be the same instant as the fixture's context.now, because the 429 row expects
    // its retry time 30 seconds after it.
    const Date now = dateAt("2026-11-06T09:30:00Z");
    const ProviderError notAList = ProviderError::parseFailed("GoDaddy", "expected a list of domains");
    struct Row {
        const char* name;
        Reply reply;
        ProviderError expected;
    };
    // Only status 200 is read as a list: a 203 fails even though its body is a valid one. A 403
    // passes its body on as the reason, or a fixed text when there is none. One element that is
    // not an object rejects the whole list. So does the number 1e400, which no double can hold,
    // although domainId plays no part in the record.
    const Row rows[] = {
        {"401", Reply::status(401, R"({"code":"UNABLE_TO_AUTHENTICATE"})"),
         ProviderError::invalidCredentials("GoDaddy")},
        {"403 without a body", Reply::status(403),
         ProviderError::insufficientPermissions("GoDaddy", "the API refused this key")},
        {"403 with a body",
         Reply::status(403, R"({"code":"ACCESS_DENIED","message":"Authenticated user is not allowed access"})"),
         ProviderError::insufficientPermissions(
             "GoDaddy", R"({"code":"ACCESS_DENIED","message":"Authenticated user is not allowed access"})")},
        {"429", Reply::status(429, "", {{"Retry-After", "30"}}),
         ProviderError::rateLimited("GoDaddy", now.addingTimeInterval(30))},
        {"another 2xx", Reply::status(203, "[]"), ProviderError::apiError("GoDaddy", 203, "[]")},
        {"5xx", Reply::status(502), ProviderError::apiError("GoDaddy", 502, std::nullopt)},
        {"an error object sent with 200", Reply::json(R"({"code":"ERROR","message":"try later"})"), notAList},
        {"not JSON", Reply::json("Service Unavailable"), notAList},
        {"truncated", Reply::json(R"([{"domain":"a.com","status":"ACTIVE"},{"domain":)"), notAList},
        {"empty body", Reply::json(""), notAList},
        {"a list with a non-object", Reply::json(R"([{"domain":"a.com"},"b.com"])"), notAList},
        {"a list of names", Reply::json(R"(["a.com"])"), notAList},
        {"null", Reply::json("null"), notAList},
        {"a number beyond a double", Reply::json(R"([{"domain":"a.com","domainId":1e400}])"), notAList},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.http->enqueue(row.reply);
        EXPECT_EQ(f.failure(), row.expected);
    }
}

TEST(GoDaddyStrategy, aFailedLaterPageDropsEverythingRead) {
    struct Row {
        const char* name;
        Reply reply;
        ProviderError expected;
    };
    // The third page fails in three ways: by server error, by refusal, and by a 200 whose body is
    // not a list. Each gives the same error it would give on a first page.
    const Row rows[] = {
        {"500", Reply::status(500, "internal"), ProviderError::apiError("GoDaddy", 500, "internal")},
        {"401", Reply::status(401), ProviderError::invalidCredentials("GoDaddy")},
        {"not a list", Reply::json("{}"), ProviderError::parseFailed("GoDaddy", "expected a list of domains")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.http->enqueue(Reply::json(page(0, 1000)));
        f.http->enqueue(Reply::json(page(1000, 1000)));
        f.http->enqueue(row.reply);
        EXPECT_EQ(f.failure(), row.expected);
        // Two full pages and the failing one make three requests, so the failure is not retried.
        // The 2000 domains already read are given up, as a partial list would look like a complete
        // one.
        EXPECT_EQ(f.http->requestCount(), 3u);
    }
    // A timeout comes through as the HTTPAPIError itself and is not turned into a ProviderError,
    // so failure() cannot be used here.
    Fixture f;
    f.http->enqueue(Reply::json(page(0, 1000)));
    f.http->enqueue(Reply::error(HTTPAPIError::timedOut()));
    try {
        (void)f.fetch();
        ADD_FAILURE() << "a snapshot was returned";
    } catch (const HTTPAPIError& error) {
        EXPECT_TRUE(error.isTimedOut());
    }
}

TEST(GoDaddyStrategy, hugeAndOddValuesOfOneDomain) {
    struct Row {
        const char* element;
        std::optional<DomainRecord> expected; // absent: skipped
    };
    // An expiry or renewAuto that cannot be read becomes absent and the domain stays; a renewAuto
    // of 0 is not taken for false. Names are put in lower case. A status that is an object is not
    // text, so the CANCELLED inside it does not remove the domain. An empty name is still text and
    // is kept, while a missing name or one of another type skips the element.
    const Row rows[] = {
        {R"({"domain":"a.com","expires":"1e300"})", DomainRecord("a.com", std::nullopt, std::nullopt)},
        {R"({"domain":"a.com","expires":"1e999"})", DomainRecord("a.com", std::nullopt, std::nullopt)},
        {R"({"domain":"a.com","expires":"99999-01-01T00:00:00Z"})", DomainRecord("a.com", std::nullopt, std::nullopt)},
        {R"({"domain":"a.com","expires":12345678901234567890})", DomainRecord("a.com", std::nullopt, std::nullopt)},
        {R"({"domain":"a.com","renewAuto":0})", DomainRecord("a.com", std::nullopt, std::nullopt)},
        {R"({"domain":"A.COM","status":{"code":"CANCELLED"}})", DomainRecord("a.com", std::nullopt, std::nullopt)},
        {R"({"domain":"","status":"ACTIVE"})", DomainRecord("", std::nullopt, std::nullopt)},
        {R"({"domain":{"name":"a.com"}})", std::nullopt},
        {R"({"domain":true})", std::nullopt},
        {R"({"status":"ACTIVE"})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.element);
        Fixture f;
        f.http->enqueue(Reply::json(std::string("[") + row.element + "]"));
        const UsageSnapshot snapshot = f.fetch();
        // When the only element is skipped, the list must be present and empty; an absent list
        // would be a different result.
        EXPECT_EQ(*snapshot.domains,
                  row.expected ? std::vector<DomainRecord>{*row.expected} : std::vector<DomainRecord>{});
    }
}

} // namespace
} // namespace tw
