// The shared fixture and status table of the balance-provider tests.
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

namespace tw::test {

// Builds the inputs shared by balance-provider tests: a fetch context tied to a scripted HTTP
// double, plus two tables of replies a fetch must reject. The context receives the same `http`
// pointer the fixture keeps, so a reply queued there is what a fetch through `context` meets.
// `http` must stay declared before `context`, because members are initialised in declaration order
// and the context takes the pointer while being built.
ProviderFixture::ProviderFixture(std::vector<std::string> allowedHosts, std::optional<std::string> secret,
                                 std::optional<std::string> secondarySecret)
    : context(fetchContext({"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "Work", dateAt("2026-03-10T12:00:00Z")},
                           std::move(allowedHosts), http, std::move(secret), std::move(secondarySecret))) {}

// `now` matters only for the row with Retry-After: " 120 " is read despite its blanks and becomes
// `now` plus 120 seconds. The line break in the 403 body is expected as a blank, and the empty 204
// as no body text at all.
std::vector<StatusCase> unsuccessfulStatusRows(const std::string& provider, Date now) {
    return {
        {"401", Reply::status(401, R"({"message":"bad token"})"), ProviderError::invalidCredentials(provider)},
        {"403 with a body", Reply::status(403, "scope\nmissing"),
         ProviderError::insufficientPermissions(provider, "scope missing")},
        {"403 without a body", Reply::status(403),
         ProviderError::insufficientPermissions(provider, "the API refused this key")},
        {"429 with Retry-After", Reply::status(429, "slow down", {{"retry-after", " 120 "}}),
         ProviderError::rateLimited(provider, now.addingTimeInterval(120))},
        {"429 without Retry-After", Reply::status(429), ProviderError::rateLimited(provider, std::nullopt)},
        {"201 is no success", Reply::status(201, R"({"ok":true})"),
         ProviderError::apiError(provider, 201, R"({"ok":true})")},
        {"204 is no success", Reply::status(204), ProviderError::apiError(provider, 204, std::nullopt)},
        {"502", Reply::status(502, "<html>Bad gateway</html>"),
         ProviderError::apiError(provider, 502, "<html>Bad gateway</html>")},
    };
}

// Each pair is a label for the trace and the body to send. The bytes of the last row need an
// ordinary literal, since a raw one would send the characters of \xff instead of the byte.
std::vector<std::pair<std::string, std::string>> bodiesThatAreNoObject() {
    return {
        {"not JSON", "Service unavailable"},
        {"truncated", R"({"data":{"me":)"},
        {"an array at the top", R"([{"credit":1}])"},
        {"a string at the top", R"("12.5")"},
        {"empty", ""},
        {"a number beyond any double", R"({"credit":1e999,"value":1e999,"balance":1e999})"},
        {"invalid UTF-8", "{\"name\":\"\xff\"}"},
    };
}

} // namespace tw::test
