// Helpers for the tests of providers that report a daily cost: the answers every request of such a
// provider must map the same way, and bodies no such provider can read.
#pragma once

#include "Providers/FetchContext.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/ProviderTesting.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/StrategyFetch.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

// Every status but 200 is a failure, mapped the one way all providers map it.
inline std::vector<StatusCase> statusCases(const std::string& provider, Date now) {
    return {
        {"401", Reply::status(401, R"({"error":"unauthorized"})"), ProviderError::invalidCredentials(provider)},
        {"403 without a body", Reply::status(403),
         ProviderError::insufficientPermissions(provider, "the API refused this key")},
        {"403 with a body", Reply::status(403, "missing scope:\nbilling_read  "),
         ProviderError::insufficientPermissions(provider, "missing scope: billing_read")},
        {"429 with Retry-After", Reply::status(429, "", {{"retry-after", "120"}}),
         ProviderError::rateLimited(provider, now.addingTimeInterval(120))},
        {"429 without Retry-After", Reply::status(429), ProviderError::rateLimited(provider, std::nullopt)},
        {"another 2xx", Reply::json("[]", 201), ProviderError::apiError(provider, 201, "[]")},
        {"204", Reply::status(204), ProviderError::apiError(provider, 204, std::nullopt)},
        {"a 5xx", Reply::status(503, "<html>upstream unavailable</html>"),
         ProviderError::apiError(provider, 503, "<html>upstream unavailable</html>")},
    };
}

// Bodies that are not JSON at all, whatever shape the provider expects.
inline std::vector<std::pair<const char*, std::string>> unreadableBodies() {
    return {
        {"HTML", "<html><body>Bad gateway</body></html>"},
        {"truncated", R"({"data": [{"attributes": {"total_cost": 12.5)"},
        {"empty", ""},
        {"a number beyond a double", R"({"value": 1e999})"},
        {"invalid UTF-8", "{\"name\": \"\xff\xfe\"}"},
    };
}

} // namespace tw::test
