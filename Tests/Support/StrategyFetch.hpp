// A test fixture for one strategy's fetch: a fixed zone and time, a context for the descriptor's
// hosts on the scripted HTTP client, and short ways to answer, fetch and read the error thrown.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderTesting.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tw::test {

// One fetch of one account of `descriptor`, answered by `http`.
inline FetchContext providerContext(const ProviderDescriptor& descriptor, std::shared_ptr<ScriptedHTTP> http, Date now,
                                    std::optional<std::string> secret,
                                    std::optional<std::string> secondarySecret = std::nullopt) {
    return fetchContext({"0E5B3F4A-7C1D-4E2F-9A8B-6C5D4E3F2A1B", "Ops", now}, descriptor.allowedHosts, std::move(http),
                        std::move(secret), std::move(secondarySecret));
}

template <class Strategy> class StrategyFetch : public ::testing::Test {
protected:
    StrategyFetch(const char* zoneName, Date fixedNow, const ProviderDescriptor& descriptor,
                  std::optional<std::string> secret, std::optional<std::string> secondarySecret = std::nullopt)
        : zone(zoneName)
        , now(fixedNow)
        , context(providerContext(descriptor, http, fixedNow, std::move(secret), std::move(secondarySecret))) {}

    // A fresh client, so a table row sees only its own requests.
    void reset() {
        http = std::make_shared<ScriptedHTTP>();
        context.http = http;
    }
    // A fresh client holding this one reply.
    void answer(Reply reply) {
        reset();
        http->enqueue(std::move(reply));
    }
    UsageSnapshot fetch() const { return Strategy().fetch(context); }
    ProviderError failure() const {
        return providerErrorOf([&] { (void)fetch(); });
    }

    const TimeZone::ScopedOverride zone;
    std::shared_ptr<ScriptedHTTP> http = std::make_shared<ScriptedHTTP>();
    Date now;
    FetchContext context;
};

} // namespace tw::test
