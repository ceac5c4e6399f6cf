// Turso cycle usage: the exact requests, how an organisation is chosen (case rules included), the
// slug as one path segment, plan and block texts, rows read and written, and every failure.
#include "Providers/Turso/TursoDescriptor.hpp"
#include "Providers/Turso/TursoStrategy.hpp"
#include "TallywickCoreTests/Providers/AccountScoped/AccountScopedHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// Runs TursoStrategy against scripted HTTP and compares what it sent and returned. A test queues
// its replies before calling fetch, which takes the organisation list first and then the usage of
// the chosen organisation, whose slug becomes part of the second URL. The static steps
// organization() and usage() are also called directly with hand-made replies, so that choosing and
// parsing can be checked without a request. The constants and small builders below are shared by
// the tests.
const std::string provider = "Turso";
const std::string organizations = "https://api.turso.tech/v1/organizations";
// Expected both from organization() called directly and from a whole fetch, so the wording is kept
// in one place. ProviderError values are compared as a whole, text included.
const ProviderError noOrganizations = ProviderError::notAvailable(
    provider,
    "this token can see no organizations. A database auth token cannot read usage; mint a platform API token.");

// The default token has blanks around it on purpose: the header check expects "Bearer tur_tok",
// which holds only if the strategy trims it. Passing nullopt stands for an account with no token.
test::ProviderFixture fixture(std::optional<std::string> token = "\n tur_tok ") {
    return test::ProviderFixture({"api.turso.tech"}, std::move(token));
}

// A bare 200 response for the static parsers, which take an HTTPResponse and need no fixture or
// queue.
HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// The smallest body that usage() accepts, for tests that look only at the URL. Without a readable
// rows_read the fetch would throw before the URL could be compared.
const std::string rowsRead = R"({"organization":{"usage":{"rows_read":1}}})";

TEST(TursoStrategy, listsOrganizationsThenReadsTheFirstOnesUsage) {
    auto f = fixture();
    f.http->enqueue(Reply::json(test::providerFixture("Turso/organizations.json")));
    f.http->enqueue(Reply::json(test::providerFixture("Turso/usage.json")));
    const UsageSnapshot snapshot = TursoStrategy().fetch(f.context);

    const std::vector<test::RecordedRequest> sent = f.http->requests();
    // Stops the test here if the count is wrong, because the lines below index both requests.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url(), organizations);
    EXPECT_EQ(sent[1].url(), organizations + "/jo-bloggs/usage");
    for (const test::RecordedRequest& request : sent) {
        EXPECT_EQ(request.method(), "GET");
        // The whole map is compared, so an additional header fails the test just as a missing one
        // does.
        EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                               {"Authorization", "Bearer tur_tok"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_FALSE(request.request.body.has_value());
    }

    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::turso);
    // The main figure stands alone: the usage reply sets no limit here, so limit and remaining
    // stay empty instead of being 0, which would read as used up.
    EXPECT_EQ(snapshot.used, 1250000);
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, std::nullopt);
    EXPECT_EQ(snapshot.resetsAt, std::nullopt);
    EXPECT_EQ(snapshot.unit, UsageUnit::requests);
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "turso.cycle-usage");
    // The identity shows "personal", while the path above carried the slug "jo-bloggs": the two
    // texts are kept apart.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "personal", "free"}));
    // Rows written get a window of their own and are not added to used, which stays at 1250000.
    EXPECT_EQ(snapshot.extraWindows, (std::vector<NamedWindow>{{"rows-written", "Rows written", 4200, std::nullopt,
                                                                UsageUnit::requests, std::nullopt}}));
}

TEST(TursoStrategy, thePinChoosesBySlugThenNameIgnoringCase) {
    const std::string listed = test::providerFixture("Turso/organizations.json");
    // "STRASSE" folds to "straße"; "Cafe\xCC\x81" is "Café" with a combining accent.
    const std::string unicode =
        R"([{"slug":"first"},{"slug":"stra\u00dfe","name":"x"},{"slug":"c","name":"Caf\u00e9"}])";
    // The pin "B" fits the first entry by name and the second by slug. The expected "a" means each
    // organisation is tried by slug and name before the next one is looked at; a search through
    // all the slugs first would give "b".
    const std::string earlier = R"([{"slug":"a","name":"b"},{"slug":"b"}])";
    struct Row {
        const char* name;
        std::string body;
        std::optional<std::string> pin;
        std::string slug;
    };
    // A pin that is blank or matches nothing falls back to the first organisation and is no error.
    // Lowering letters one by one is not enough: "ß" must fold to "ss", and "E" plus a combining
    // accent must equal the single character "é". The "straße" literal is split because a \x
    // escape takes in every hex digit after it, so an "e" straight after \x9F would become part of
    // the escape.
    const Row rows[] = {
        {"no override", listed, std::nullopt, "jo-bloggs"},
        {"a blank override", listed, " \t", "jo-bloggs"},
        {"a slug in another case, trimmed", listed, " ACME\n", "acme"},
        {"a name in another case", listed, "acme DATA", "acme"},
        {"a pin matching nothing reads the first", listed, "someone-else", "jo-bloggs"},
        {"full case folding", unicode, "STRASSE",
         "stra\xC3\x9F"
         "e"},
        {"canonically equal accents", unicode, "CAFE\xCC\x81", "c"},
        {"an earlier organisation's name beats a later slug", earlier, "B", "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The slug comes back as the list spells it, not as the pin was typed: " ACME\n" gives
        // "acme".
        EXPECT_EQ(TursoStrategy::organization(reply(row.body), row.pin).slug, row.slug);
    }

    // The fetch reads the override and always lists first.
    auto f = fixture();
    // The override is looked up under the key "organization". Its value "Acme" differs in case
    // from the slug, so the URL below shows which of the two is sent.
    f.context.overrides = {{"organization", "Acme"}};
    f.http->enqueue(Reply::json(listed));
    f.http->enqueue(Reply::json(rowsRead));
    (void)TursoStrategy().fetch(f.context);
    ASSERT_EQ(f.http->requestCount(), 2u);
    EXPECT_EQ(f.http->lastRequest().url(), organizations + "/acme/usage");
}

// Each text is tried twice: merely present in the list, and chosen by the pin. An awkward slug
// that is not chosen must not disturb the fetch; a chosen one must be encoded into one segment or
// refused.
TEST(TursoStrategy, aSlugGoesIntoThePathAsOneSegment) {
    for (const test::PathText& unsafe : test::unsafePathTexts()) {
        SCOPED_TRACE(unsafe.name);
        for (const bool pinned : {false, true}) {
            // A new fixture for each pass, since the request counts and the reply queue belong to
            // it.
            auto f = fixture();
            if (pinned) {
                // The pin only picks among listed organisations; their slug is what is sent.
                f.context.overrides = {{"organization", unsafe.text}};
            }
            // dump() adds the quotes and escapes the text, so that quotes, backslashes or control
            // characters in it still make valid JSON and reach the strategy unchanged.
            f.http->enqueue(
                Reply::json("[{\"slug\":\"first\"},{\"slug\":" + nlohmann::json(unsafe.text).dump() + "}]"));
            // Queued in every pass, though a slug that cannot be encoded leaves it unused.
            f.http->enqueue(Reply::json(rowsRead));
            if (!pinned) {
                (void)TursoStrategy().fetch(f.context);
                EXPECT_EQ(f.http->lastRequest().url(), organizations + "/first/usage");
            } else if (unsafe.encoded.empty()) {
                // An empty encoded member marks a text for which no URL can be built. The error
                // then names the slug itself.
                EXPECT_EQ(test::fetchError(TursoStrategy(), f.context),
                          ProviderError::parseFailed(provider, "could not build the usage URL for " + unsafe.text));
                // The one request is the list; the refusal comes before anything is sent for
                // usage.
                EXPECT_EQ(f.http->requestCount(), 1u);
            } else {
                (void)TursoStrategy().fetch(f.context);
                EXPECT_EQ(f.http->lastRequest().url(), organizations + "/" + unsafe.encoded + "/usage");
            }
        }
    }
}

TEST(TursoStrategy, organizationPlanAndBlocks) {
    using Organization = TursoStrategy::Organization;
    struct Row {
        const char* name;
        std::string organization;
        std::optional<Organization> expected; // absent: no organisations
    };
    // A block takes the place of the plan text, so "free" disappears once reads or writes are
    // blocked. Only a JSON true counts: 1 and "true" are ignored, and without a plan_id the plan
    // stays empty. A name or plan of another type is dropped without an error, but the slug must
    // be a non-empty string.
    const Row rows[] = {
        {"plan id and name", R"({"slug":"s","name":"N","plan_id":"scaler"})", Organization{"s", "N", "scaler"}},
        {"reads blocked wins over writes blocked",
         R"({"slug":"s","plan_id":"free","blocked_reads":true,"blocked_writes":true})",
         Organization{"s", std::nullopt, "Reads blocked, over quota"}},
        {"writes blocked", R"({"slug":"s","plan_id":"free","blocked_reads":false,"blocked_writes":true})",
         Organization{"s", std::nullopt, "Writes blocked, over quota"}},
        {"a block that is not a JSON boolean", R"({"slug":"s","blocked_reads":1,"blocked_writes":"true"})",
         Organization{"s", std::nullopt, std::nullopt}},
        {"members of other types", R"({"slug":"s","name":5,"plan_id":["free"]})",
         Organization{"s", std::nullopt, std::nullopt}},
        {"no slug", R"({"name":"N"})", std::nullopt},
        {"an empty slug", R"({"slug":""})", std::nullopt},
        {"a numeric slug", R"({"slug":12})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A usable organisation always follows the one under test. The rows without a valid slug
        // still expect an error, which shows that a bad first entry is not skipped in favour of
        // "later".
        const std::string body = "[" + row.organization + R"(,{"slug":"later"}])";
        if (row.expected) {
            EXPECT_EQ(TursoStrategy::organization(reply(body), std::nullopt), *row.expected);
        } else {
            try {
                (void)TursoStrategy::organization(reply(body), std::nullopt);
                // Reached only when nothing was thrown; without it a call that returned normally
                // would pass unnoticed.
                ADD_FAILURE() << "an organisation was chosen";
            } catch (const ProviderError& error) {
                EXPECT_EQ(error, noOrganizations);
            }
        }
    }
}

TEST(TursoStrategy, usageRowsReadAreRequiredRowsWrittenAreNot) {
    using Usage = TursoStrategy::Usage;
    // One error covers every way of not finding the count, also when usage or organization is
    // itself missing or of another type.
    const ProviderError noRows =
        ProviderError::parseFailed(provider, "organization.usage.rows_read was missing or not a number");
    struct Row {
        const char* name;
        std::string body;
        std::optional<Usage> expected; // absent: the rows-read error
    };
    // Numeric text is read like a number, so "12" gives 12, and fractions are kept. Rows written
    // fall back to 0 when missing or unreadable, while rows read have no fallback: a real 0 is
    // accepted, but null is an error. The huge counts are far beyond any 64-bit integer and must
    // come through as doubles.
    const Row rows[] = {
        {"both as numbers and text", R"({"organization":{"usage":{"rows_read":"12","rows_written":3.5}}})",
         Usage{12, 3.5}},
        {"rows written missing", R"({"organization":{"usage":{"rows_read":0}}})", Usage{0, 0}},
        {"rows written unreadable", R"({"organization":{"usage":{"rows_read":1,"rows_written":"n/a"}}})", Usage{1, 0}},
        {"huge counts", R"({"organization":{"usage":{"rows_read":1.7e308,"rows_written":1e300}}})",
         Usage{1.7e308, 1e300}},
        {"rows read missing", R"({"organization":{"usage":{"rows_written":3}}})", std::nullopt},
        {"rows read null", R"({"organization":{"usage":{"rows_read":null}}})", std::nullopt},
        {"rows read as words", R"({"organization":{"usage":{"rows_read":"many"}}})", std::nullopt},
        {"usage of another type", R"({"organization":{"usage":[1]}})", std::nullopt},
        {"no organization", R"({"usage":{"rows_read":1}})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected) {
            EXPECT_EQ(TursoStrategy::usage(reply(row.body)), *row.expected);
        } else {
            try {
                (void)TursoStrategy::usage(reply(row.body));
                ADD_FAILURE() << "usage was read";
            } catch (const ProviderError& error) {
                EXPECT_EQ(error, noRows);
            }
        }
    }
}

TEST(TursoStrategy, failuresGiveTheirOwnErrors) {
    // An unreadable list is no organisation at all, not a parse error.
    const std::pair<const char*, const char*> lists[] = {
        {"not JSON", "<html>Bad gateway</html>"},
        {"truncated", R"([{"slug":"a")"},
        {"an object at the top", R"({"organizations":[{"slug":"a"}]})"},
        {"an empty list", "[]"},
        {"a list holding a non-object", R"([{"slug":"a"},"b"])"},
        {"empty", ""},
    };
    for (const auto& [name, body] : lists) {
        SCOPED_TRACE(std::string("list: ") + name);
        auto f = fixture();
        f.http->enqueue(Reply::json(body));
        // The list is refused as a whole: in the row with "b" the first entry has a good slug, yet
        // no organisation is chosen.
        EXPECT_EQ(test::fetchError(TursoStrategy(), f.context), noOrganizations);
        EXPECT_EQ(f.http->requestCount(), 1u);
    }
    // Here the list is good and the second body is bad. Unlike an unreadable list, an unreadable
    // usage body is reported as a parse error.
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        SCOPED_TRACE("usage: " + name);
        auto f = fixture();
        f.http->enqueue(Reply::json(R"([{"slug":"a"}])"));
        f.http->enqueue(Reply::json(body));
        EXPECT_EQ(test::fetchError(TursoStrategy(), f.context),
                  ProviderError::parseFailed(provider, "the response was not a JSON object"));
    }

    // A factory and not a single fixture, so that the helper can start from an unused queue.
    const std::function<test::ProviderFixture()> make = [] { return fixture(); };
    // With no replies ahead of it the tested status meets the list request. The next call puts a
    // good list first, so that the same statuses meet the usage request.
    test::expectStatusMapping(TursoStrategy(), make, {}, provider);
    test::expectStatusMapping(TursoStrategy(), make, {Reply::json(R"([{"slug":"a"}])")}, provider);

    // No reply is queued: the token is checked before the first request, as the count of 0
    // confirms.
    auto f = fixture(std::nullopt);
    EXPECT_EQ(test::fetchError(TursoStrategy(), f.context),
              ProviderError::missingCredentials(provider, "Paste a Turso platform API token."));
    EXPECT_EQ(f.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
