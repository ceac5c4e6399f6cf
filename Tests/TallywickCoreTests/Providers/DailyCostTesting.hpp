// Helpers for the tests of providers that report a daily cost: a fetch context on the scripted
// HTTP double, recorded-style bodies from the fixtures folder, the answers every request of such a
// provider must map the same way, and a look at a request's decoded query.
#pragma once

#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

// A body under Tests/Fixtures/Providers/<stem>/.
inline std::string providerFixture(std::string_view stem, std::string_view name) {
    return readFile(std::string(TW_FIXTURES_DIR) + "/Providers/" + std::string(stem) + "/" + std::string(name));
}

// The ProviderError `body` throws; a test failure when it throws none.
template <class Body> ProviderError providerErrorOf(Body body) {
    try {
        body();
    } catch (const ProviderError& error) {
        return error;
    }
    ADD_FAILURE() << "no ProviderError was thrown";
    return ProviderError::notAvailable("", "");
}

// One fetch of one account of `descriptor`, answered by `http`.
inline FetchContext providerContext(const ProviderDescriptor& descriptor, std::shared_ptr<ScriptedHTTP> http, Date now,
                                    std::optional<std::string> secret,
                                    std::optional<std::string> secondarySecret = std::nullopt) {
    FetchContext context;
    context.accountID = *UUID::fromString("0E5B3F4A-7C1D-4E2F-9A8B-6C5D4E3F2A1B");
    context.label = "Ops";
    context.secret = std::move(secret);
    context.secondarySecret = std::move(secondarySecret);
    context.allowedHosts = descriptor.allowedHosts;
    context.http = std::move(http);
    context.now = now;
    context.windowDays = 30;
    return context;
}

// The decoded query items of a request, in order.
inline std::vector<URLQueryItem> queryOf(const RecordedRequest& request) {
    return URLComponents(request.request.url).queryItems.value_or(std::vector<URLQueryItem>{});
}

// The request's address without its query.
inline std::string addressOf(const RecordedRequest& request) {
    const std::string& url = request.url();
    return url.substr(0, url.find('?'));
}

struct StatusCase {
    const char* name;
    Reply reply;
    ProviderError expected;
};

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
