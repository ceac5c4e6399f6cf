// One way of reading a provider. Strategies are small stateless values listed in order in the
// provider's descriptor; the fetcher tries them first to last and asks each failing one whether the
// next may try (the chain in UsageFetcher).
#pragma once

#include <exception>
#include <string>

namespace tw {

struct FetchContext;
struct UsageSnapshot;

class UsageFetchStrategy {
public:
    virtual ~UsageFetchStrategy() = default;

    // Stable identifier recorded with every attempt: the provider identifier, a dot and what is read.
    virtual std::string id() const = 0;
    // A short human name of the way the provider is read.
    virtual std::string displayName() const = 0;
    // One snapshot for the context's account. Blocks while requests are in flight; throws
    // ProviderError for what the strategy recognises and lets service errors pass unchanged.
    virtual UsageSnapshot fetch(const FetchContext& context) const = 0;
    // Whether the fetcher may go on to the next strategy after `error` (thrown by fetch). Cancellation
    // never reaches this: the fetcher stops on it first.
    virtual bool shouldFallback(const std::exception& error) const { return defaultShouldFallback(error); }
    // Whether a fetch can ever end in a reading. False for a way of reading that this build knows
    // by name only, so the catalogue can say so before anyone types a key for it.
    virtual bool producesReadings() const { return true; }

    // False for the three ProviderError cases only the user can mend (missingCredentials,
    // invalidCredentials, insufficientPermissions); true for every other error, ours or not.
    static bool defaultShouldFallback(const std::exception& error) noexcept;
};

} // namespace tw
