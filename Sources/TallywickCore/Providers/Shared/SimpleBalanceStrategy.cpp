// One authenticated GET, one JSON object, one snapshot.
#include "Providers/Shared/SimpleBalanceStrategy.hpp"

#include "Providers/FetchContext.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <utility>

namespace tw {

// Runs a simple-balance fetch from a spec: fetch takes the key from the context, hands it to the
// spec's request builder, sends the result and gives a 200 reply to the spec's parser. What
// differs between providers sits in the spec, which is moved in here once and only read by the
// const methods afterwards. The used amount is settled from the reading before the snapshot goes
// through the finite check.
SimpleBalanceStrategy::SimpleBalanceStrategy(SimpleBalanceSpec spec)
    : spec_(std::move(spec)) {}

std::string SimpleBalanceStrategy::id() const {
    return std::string(rawValue(spec_.id)) + ".balance";
}

UsageSnapshot SimpleBalanceStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [this] { return ProviderError::missingCredentials(spec_.name, "Paste a " + spec_.name + " API key."); });
    const HTTPResponse response = context.send(spec_.request(key));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(spec_.name, response, context.now);
    }
    BalanceReading reading = spec_.parse(response, context);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = spec_.id;
    // A used amount from the parser wins. Otherwise it is limit minus remaining, never below 0:
    // limit 100 with 30 remaining gives 70, and with 120 remaining gives 0, not -20.
    if (reading.used) {
        snapshot.used = *reading.used;
    } else if (reading.limit) {
        snapshot.used = std::max(*reading.limit - reading.remaining, 0.0);
    } else {
        snapshot.used = 0;
    }
    snapshot.limit = reading.limit;
    snapshot.remaining = reading.remaining;
    snapshot.unit = reading.unit.value_or(spec_.unit);
    snapshot.resetsAt = reading.resetsAt;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = std::move(reading.identity);
    snapshot.extraWindows = std::move(reading.extraWindows);
    snapshot.quotaNeedsApproval = false;
    return detail::requireFiniteSnapshot(std::move(snapshot), spec_.name);
}

} // namespace tw
