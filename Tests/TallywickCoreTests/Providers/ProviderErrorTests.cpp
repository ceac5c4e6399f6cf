// Provider errors: texts, user actions and the rate-limit time.
#include "Concurrency/Task.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "HostAPI/KeychainError.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tw {
namespace {

// Pins the full sentence and the user-action flag together for each kind of error, since the
// sentence tells the user what the flag makes the account wait for.
TEST(ProviderError, textsAndUserActionOfEveryCase) {
    struct Row {
        ProviderError error;
        const char* text;
        // True where waiting cannot help: a missing key or setting, a rejected key, a lacking
        // permission. Rate limits, server errors and unreadable replies may pass by themselves.
        bool needsUserAction;
    };
    // An apiError with an empty message reads the same as one with none: both give "Poe returned
    // HTTP 500." with a full stop, and neither leaves a colon with nothing after it.
    const Row rows[] = {
        {ProviderError::missingCredentials("Poe", "Paste a Poe API key."),
         "Poe: no key stored yet. Paste a Poe API key.", true},
        // The keys are stored and a setting is what is missing: the sentence says so, and the account
        // waits for the user all the same.
        {ProviderError::missingSetting("Shop", "the store's address is not set."),
         "Shop: the store's address is not set.", true},
        {ProviderError::invalidCredentials("Poe"),
         "Poe rejected this key. It may have been revoked or pasted incompletely.", true},
        {ProviderError::insufficientPermissions("Poe", "billing:read"),
         "Poe key lacks a required permission: billing:read", true},
        {ProviderError::rateLimited("Poe", std::nullopt), "Poe is rate limiting us. Try again in a few minutes.",
         false},
        {ProviderError::apiError("Poe", 502, "Bad gateway"), "Poe returned HTTP 502: Bad gateway", false},
        {ProviderError::apiError("Poe", 500, std::nullopt), "Poe returned HTTP 500.", false},
        {ProviderError::apiError("Poe", 500, ""), "Poe returned HTTP 500.", false},
        {ProviderError::notAvailable("Poe", "no strategy produced a result"), "Poe: no strategy produced a result",
         false},
        {ProviderError::parseFailed("Poe", "missing field balance"),
         "Could not read Poe's response: missing field balance", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(row.error.what(), row.text);
        // Callers may use either accessor, so both must give the same sentence.
        EXPECT_EQ(row.error.localizedDescription(), row.text);
        EXPECT_EQ(row.error.needsUserAction(), row.needsUserAction);
    }
}

TEST(ProviderError, rateLimitedNamesTheRetryTimeOnTheUsersClock) {
    // Set before the error is made and kept until its text is read, so the result does not depend
    // on which of the two steps formats the time.
    const TimeZone::ScopedOverride zone("Europe/London");
    // 08:05 UTC is 09:05 in London summer time.
    const ProviderError error = ProviderError::rateLimited("Poe", test::dateAt("2025-07-01T08:05:40Z"));
    // The 40 seconds are cut off, not rounded up to 09:06.
    EXPECT_STREQ(error.what(), "Poe is rate limiting us. Retrying after 09:05.");
}

TEST(ProviderError, equalityNeedsSameCaseAndPayloads) {
    EXPECT_EQ(ProviderError::apiError("A", 500, std::nullopt), ProviderError::apiError("A", 500, std::nullopt));
    // Equality looks at the payload and not at the sentence: these two read alike and still
    // differ.
    EXPECT_NE(ProviderError::apiError("A", 500, std::nullopt), ProviderError::apiError("A", 500, ""));
    EXPECT_NE(ProviderError::apiError("A", 500, "x"), ProviderError::apiError("A", 502, "x"));
    // The payloads are the same here, so only the case can tell the two apart.
    EXPECT_NE(ProviderError::notAvailable("A", "x"), ProviderError::parseFailed("A", "x"));
    EXPECT_NE(ProviderError::missingSetting("A", "x"), ProviderError::missingCredentials("A", "x"));
    // The retry time takes part in the comparison, so a later limit is not taken for the earlier
    // one.
    EXPECT_NE(ProviderError::rateLimited("A", Date{1}), ProviderError::rateLimited("A", Date{2}));
}

TEST(UsageFetchStrategy, defaultFallbackStopsOnlyForWhatTheUserMustMend) {
    // False ends the search: another strategy would hide a problem that the user has to solve with
    // the key.
    EXPECT_FALSE(UsageFetchStrategy::defaultShouldFallback(ProviderError::missingCredentials("A", "h")));
    EXPECT_FALSE(UsageFetchStrategy::defaultShouldFallback(ProviderError::invalidCredentials("A")));
    EXPECT_FALSE(UsageFetchStrategy::defaultShouldFallback(ProviderError::insufficientPermissions("A", "d")));
    // For the remaining provider errors the next strategy may still succeed where this one did
    // not.
    EXPECT_TRUE(UsageFetchStrategy::defaultShouldFallback(ProviderError::notAvailable("A", "d")));
    EXPECT_TRUE(UsageFetchStrategy::defaultShouldFallback(ProviderError::rateLimited("A", std::nullopt)));
    EXPECT_TRUE(UsageFetchStrategy::defaultShouldFallback(ProviderError::apiError("A", 500, std::nullopt)));
    EXPECT_TRUE(UsageFetchStrategy::defaultShouldFallback(ProviderError::parseFailed("A", "d")));
    // The rule takes errors of other types too, and these do not hold back the next strategy.
    EXPECT_TRUE(UsageFetchStrategy::defaultShouldFallback(HTTPAPIError::transport("reset")));
    EXPECT_TRUE(UsageFetchStrategy::defaultShouldFallback(HTTPAPIError::timedOut()));
    // A refused keychain read moves on as well, although a missing key stops: the two are
    // different types of error.
    EXPECT_TRUE(UsageFetchStrategy::defaultShouldFallback(KeychainError::accessDenied("tallywick.x")));
    // An exception the rule knows nothing about counts as a reason to go on.
    EXPECT_TRUE(UsageFetchStrategy::defaultShouldFallback(std::runtime_error("other")));
}

} // namespace
} // namespace tw
