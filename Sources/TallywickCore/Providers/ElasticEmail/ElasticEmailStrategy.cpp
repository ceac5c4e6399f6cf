// The Elastic Email fetch: one statistics request over the spend window.
#include "Providers/ElasticEmail/ElasticEmailStrategy.hpp"

#include "Foundation/DateFormatter.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/ElasticEmail/ElasticEmailDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/WholeCountLabel.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Turns one GET request for Elastic Email's statistics into a usage snapshot. fetch takes the key,
// builds the query range with stamp, sends the request and passes a 200 reply to stats, whose
// numbers fill both the snapshot and its spend summary. A reply with another status becomes an
// error before its body is read. The provider name carried by the errors is built on first use and
// shared by stats and fetch.
const std::string& provider() {
    static const std::string name(ElasticEmailDescriptor::providerName);
    return name;
}

} // namespace

std::string ElasticEmailStrategy::stamp(Date date, const Calendar& calendar) {
    return DateFormatter("en_US_POSIX", "yyyy-MM-dd'T'HH:mm:ss", calendar.timeZone()).string(date);
}

ElasticEmailStrategy::Stats ElasticEmailStrategy::stats(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    Stats read;
    // The total is required because it becomes the account's used figure: a reply without it must
    // fail the fetch, not show up as zero usage.
    read.emailTotal = BalanceJSON::require(BalanceJSON::number(root, "EmailTotal"), provider(), "EmailTotal");
    read.delivered = BalanceJSON::number(root, "Delivered").value_or(0);
    read.bounced = BalanceJSON::number(root, "Bounced").value_or(0);
    return read;
}

UsageSnapshot ElasticEmailStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste an Elastic Email API key."); });

    // A window of 0 or fewer days counts as 1, so the range start and the summary's day count
    // agree on at least one day.
    const int64_t days = std::max<int64_t>(context.windowDays, 1);
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    URLComponents parts(ElasticEmailDescriptor::statisticsURL());
    // The stamps carry no zone, so both ends must be written on the same calendar that finds the
    // window's start. The range ends at the fetch time, not at the end of the day.
    parts.queryItems = std::vector<URLQueryItem>{{"from", stamp(localDays.windowStart(context.now, days), calendar)},
                                                 {"to", stamp(context.now, calendar)}};
    const std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the statistics URL");
    }

    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {{"X-ElasticEmail-ApiKey", key}}, timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    const Stats read = stats(response);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::elasticEmail;
    snapshot.used = read.emailTotal;
    snapshot.unit = UsageUnit::requests;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.extraWindows = {
        NamedWindow{"delivered", "Delivered", read.delivered, std::nullopt, UsageUnit::requests, std::nullopt}};
    std::optional<std::string> topLabel;
    // With 0 bounces the summary has no label at all; a count of 3 would get one.
    if (read.bounced > 0) {
        topLabel = detail::wholeCountLabel(read.bounced, "bounced");
    }
    snapshot.spendSummary = context.windowSummary(
        SpendSummary(UsageUnit::requests, 0, 0, read.emailTotal, 0, days, std::move(topLabel), "Bounces", {},
                     "Elastic Email's statistics for the window", false, false, false, false, "USD"));
    // Checked last, when the figures from the reply and the finished summary are both in the
    // snapshot.
    return detail::requireFiniteSnapshot(std::move(snapshot), provider());
}

} // namespace tw
