// What the tests of the single-request balance providers share: a fetch context on the scripted
// HTTP double and the unsuccessful replies every one of them maps the same way.
#pragma once

#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/ProviderTesting.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

struct ProviderFixture {
    std::shared_ptr<ScriptedHTTP> http = std::make_shared<ScriptedHTTP>();
    FetchContext context;

    // A context for the provider's hosts holding the two values as the keychain gave them.
    ProviderFixture(std::vector<std::string> allowedHosts, std::optional<std::string> secret,
                    std::optional<std::string> secondarySecret = std::nullopt);
};

// 401, 403 with and without a body, 429 with Retry-After, 201, 204 and a 5xx with a body, each
// with the error the common status mapping gives for `provider` at `now`.
std::vector<StatusCase> unsuccessfulStatusRows(const std::string& provider, Date now);

// Bodies of a 200 reply that are no JSON object, each with the parse error they must give.
std::vector<std::pair<std::string, std::string>> bodiesThatAreNoObject();

} // namespace tw::test
