// The default fallback rule of every strategy.
#include "Providers/UsageFetchStrategy.hpp"

#include "Providers/ProviderError.hpp"

namespace tw {

bool UsageFetchStrategy::defaultShouldFallback(const std::exception& error) noexcept {
    // Only the user can mend these; another strategy would meet the same key and the same answer.
    if (const auto* provider = dynamic_cast<const ProviderError*>(&error)) {
        return !provider->needsUserAction();
    }
    return true;
}

} // namespace tw
