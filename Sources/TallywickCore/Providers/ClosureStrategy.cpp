// A strategy whose fetch and fallback rule are functions.
#include "Providers/ClosureStrategy.hpp"

#include "Providers/FetchContext.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <utility>

namespace tw {

// Adapts plain functions to the strategy interface: they are moved in at construction, then fetch
// and shouldFallback forward to them.
ClosureStrategy::ClosureStrategy(std::string id, std::string displayName, std::optional<FallbackPolicy> fallbackPolicy,
                                 Body fetch)
    : id_(std::move(id))
    , displayName_(std::move(displayName))
    , body_(std::move(fetch))
    , fallbackPolicy_(std::move(fallbackPolicy)) {}

// An empty body makes this call throw std::bad_function_call.
UsageSnapshot ClosureStrategy::fetch(const FetchContext& context) const {
    return body_(context);
}

bool ClosureStrategy::shouldFallback(const std::exception& error) const {
    // Both tests are needed: the optional may hold an empty function, which would throw if called.
    if (fallbackPolicy_ && *fallbackPolicy_) {
        return (*fallbackPolicy_)(error);
    }
    return defaultShouldFallback(error);
}

} // namespace tw
