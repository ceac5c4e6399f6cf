// The Postmark fetch: one outbound-sends request for the days of the spend window.
#include "Providers/Postmark/PostmarkStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Postmark/PostmarkDescriptor.hpp"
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

// Fetches one server's outbound counts with a single GET and turns the reply into a usage
// snapshot. The fetch takes the token, fixes the window length, puts the first and last day into
// the query, and passes the same length, clock value and calendar to the summary step, so the days
// asked for are the days laid out. Day entries are first summed by local day, then spread over the
// window. Any status but 200 is thrown as a mapped error before the body is read as counts.
const std::string& provider() {
    static const std::string name(PostmarkDescriptor::providerName);
    return name;
}

} // namespace

SpendSummary PostmarkStrategy::summarize(const HTTPResponse& response, int64_t days, Date now,
                                         const Calendar& calendar) {
    const JSONValue root(BalanceJSON::object(response, provider()));
    const detail::LocalDays localDays(calendar);

    detail::LocalDays::Sums perDay;
    // A missing "Days" list is read as empty, so a body holding only the root "Sent" still gives a
    // total.
    for (const JSONValue& entry : root.arrayOfObjects("Days").value_or(std::vector<JSONValue>{})) {
        const std::optional<std::string> date = entry.string("Date");
        const std::optional<Date> day = date ? localDays.dayFromDashedKey(*date) : std::nullopt;
        // An entry without a readable date has no day to belong to and is dropped alone; the rest
        // still count.
        if (!day) {
            continue;
        }
        localDays.add(perDay, *day, BalanceJSON::number(entry.json(), "Sent").value_or(0));
    }

    std::vector<DailySpend> daily = detail::LocalDays::series(localDays.window(now, days), perDay);
    double windowValue = 0;
    // Presence decides, not size: a root "Sent" of 120 beats days adding up to 100, and a root of
    // 0 stays 0. Only an absent or unreadable root falls back to the 100.
    if (const std::optional<double> sent = BalanceJSON::number(root.json(), "Sent")) {
        windowValue = *sent;
    } else {
        for (const DailySpend& day : daily) {
            windowValue += day.value;
        }
    }
    // Read from the sums by day, not from the total, so a root "Sent" never changes today's
    // figure.
    const double todayValue = detail::LocalDays::sum(perDay, localDays.today(now));
    return SpendSummary(UsageUnit::requests, todayValue, 0, windowValue, 0, std::max<int64_t>(days, 1),
                        detail::wholeCountLabel(windowValue, "emails"), "Volume", std::move(daily),
                        "Postmark's outbound sent counts for this server", false, false, false, std::nullopt, "USD");
}

UsageSnapshot PostmarkStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a Postmark server API token."); });

    // A window of 0 or less becomes 1, which asks for today alone. With 7 days ending on the 18th,
    // fromdate is the 12th and todate the 18th, both included.
    const int64_t days = std::max<int64_t>(context.windowDays, 1);
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    URLComponents parts(PostmarkDescriptor::sendsURL());
    parts.queryItems =
        std::vector<URLQueryItem>{{"fromdate", localDays.dashedKey(localDays.windowStart(context.now, days))},
                                  {"todate", localDays.dashedKey(localDays.today(context.now))}};
    const std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the stats URL");
    }

    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {{"X-Postmark-Server-Token", token}}, timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::postmark;
    snapshot.spendSummary = context.windowSummary(summarize(response, days, context.now, calendar));
    // Has to follow the line above: the optional summary is empty until then, and the figure must
    // be the one windowSummary handed back.
    snapshot.used = snapshot.spendSummary->windowValue;
    snapshot.unit = UsageUnit::requests;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    return detail::requireFiniteSnapshot(std::move(snapshot), provider());
}

} // namespace tw
