// What the tests of every provider family share: the recorded bodies under Fixtures/Providers, a
// fetch context on the scripted HTTP double, the error a call throws, a request's address and
// decoded query, rows and metric values, and the row shape of the unsuccessful-status tables.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

// The text of Fixtures/Providers/<relative>; a test failure (and empty text) when it cannot be read.
std::string providerFixture(std::string_view relative);
// The text of Fixtures/Providers/<stem>/<name>.
std::string providerFixture(std::string_view stem, std::string_view name);

// Who is fetching and when: everything of a context but its hosts, client and secrets.
struct ContextOwner {
    std::string_view accountID;
    std::string label;
    Date now;
};

// One fetch of one account, the 30-day window, answered by `http` within `allowedHosts`.
FetchContext fetchContext(const ContextOwner& owner, std::vector<std::string> allowedHosts,
                          std::shared_ptr<ScriptedHTTP> http, std::optional<std::string> secret,
                          std::optional<std::string> secondarySecret = std::nullopt);

// The ProviderError `body` throws; a test failure when it throws none.
template <class Body> ProviderError providerErrorOf(Body&& body) {
    try {
        body();
    } catch (const ProviderError& error) {
        return error;
    }
    ADD_FAILURE() << "no ProviderError was thrown";
    return ProviderError::notAvailable("", "nothing thrown");
}

// The E that `body` throws; absent (and a test failure) when it throws nothing or something else.
template <class E, class Body> std::optional<E> thrownBy(Body body) {
    try {
        body();
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "threw another error: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "threw nothing";
    return std::nullopt;
}

// The ProviderError the fetch throws; fails the test (and gives absent) when it succeeds or throws
// anything else.
std::optional<ProviderError> fetchError(const UsageFetchStrategy& strategy, const FetchContext& context);

// The decoded query items of a recorded request, in the order sent.
std::vector<URLQueryItem> queryOf(const RecordedRequest& request);
// Scheme, host and path of a recorded request, without its query.
std::string addressOf(const RecordedRequest& request);

// Each text parsed as JSON (a test failure, and null, for one that is not).
std::vector<JSONValue> jsonRows(const std::vector<std::string>& texts);

// Each metric's value by id.
std::map<std::string, double> metricValues(const std::vector<SpendMetric>& metrics);

// A reply no provider takes as success and the error it must give.
struct StatusCase {
    std::string name;
    Reply reply;
    ProviderError expected;
};

} // namespace tw::test
