// The Kit fetch: one growth-statistics request for the days of the spend window.
#include "Providers/Kit/KitStrategy.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Kit/KitDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Fetches Kit's growth statistics in a single request and turns them into a usage snapshot. The
// fetch takes the key, derives the day range from the context's clock, sends the request and
// checks the status before stats reads the body. The subscriber count becomes the main figure, the
// joined and cancelled counts become extra windows, and the finished snapshot passes a finiteness
// check on its way out.
const std::string& provider() {
    static const std::string name(KitDescriptor::providerName);
    return name;
}

// The service answers with date-times; the range shows only their days.
constexpr std::size_t dayLength = 10;

} // namespace

KitStrategy::Stats KitStrategy::stats(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    Stats read;
    // The one count that must be present, as it becomes the snapshot's main figure; a 0 in its
    // place would look like an account with no subscribers.
    read.subscribers =
        BalanceJSON::require(BalanceJSON::number(root, "stats", "subscribers"), provider(), "stats.subscribers");
    read.newSubscribers = BalanceJSON::number(root, "stats", "new_subscribers").value_or(0);
    read.cancellations = BalanceJSON::number(root, "stats", "cancellations").value_or(0);
    const std::optional<std::string> starting = BalanceJSON::string(root, "stats", "starting");
    const std::optional<std::string> ending = BalanceJSON::string(root, "stats", "ending");
    // A range needs both ends, so one date alone leaves the label unset. A start of
    // "2026-09-01T00:00:00Z" is cut to "2026-09-01".
    if (starting && ending) {
        read.rangeLabel =
            Text::prefixCharacters(*starting, dayLength) + " to " + Text::prefixCharacters(*ending, dayLength);
    }
    return read;
}

UsageSnapshot KitStrategy::fetch(const FetchContext& context) const {
    // Comes before any other work, so a missing key ends the fetch without a request.
    const std::string key =
        context.requireSecret([] { return ProviderError::missingCredentials(provider(), "Paste a Kit V4 API key."); });

    // A window of 0 or fewer days is raised to 1, so the range is never asked for with an empty or
    // negative length.
    const int64_t days = std::max<int64_t>(context.windowDays, 1);
    const detail::LocalDays localDays;
    URLComponents parts(KitDescriptor::growthStatsURL());
    // Both ends come from the same context.now and the same LocalDays, so a fetch that runs across
    // midnight cannot mix two different todays.
    parts.queryItems =
        std::vector<URLQueryItem>{{"starting", localDays.dashedKey(localDays.windowStart(context.now, days))},
                                  {"ending", localDays.dashedKey(localDays.today(context.now))}};
    const std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the growth stats URL");
    }

    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {{"X-Kit-Api-Key", key}}, timeout));
    // Must precede stats, which expects a successful body; an error reply would otherwise surface
    // as a parse failure and hide its status.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    Stats read = stats(response);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::kit;
    snapshot.used = read.subscribers;
    snapshot.unit = UsageUnit::contacts;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // Only the label is moved out of read here; the counts used below are untouched. The label
    // takes the plan position of the identity.
    snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, std::move(read.rangeLabel)};
    snapshot.extraWindows = {
        NamedWindow{"new", "Joined", read.newSubscribers, std::nullopt, UsageUnit::contacts, std::nullopt},
        NamedWindow{"cancellations", "Cancelled", read.cancellations, std::nullopt, UsageUnit::contacts, std::nullopt},
    };
    return detail::requireFiniteSnapshot(std::move(snapshot), provider());
}

} // namespace tw
