// The Magnific credit usage request and its summary by day and by tool.
#include "Providers/Magnific/MagnificAnalyticsStrategy.hpp"

#include "Providers/FetchContext.hpp"
#include "Providers/Magnific/MagnificDescriptor.hpp"
#include "Providers/Magnific/MagnificGrant.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <nlohmann/json.hpp>

namespace tw {

namespace {

// Posts one query for the last 30 days of credit consumption and folds the daily buckets into sums
// by day and by tool. fetch wraps spendSummary, which checks the key, sends the request and hands
// a 200 answer to summarize; the balance strategy calls spendSummary directly. The dates requested
// and the days summarized both derive from context.now and the same kind of calendar, so the two
// windows agree. summarize sends nothing and depends only on its arguments.
const std::string provider(MagnificDescriptor::providerName);

// Requests get this long.
constexpr double requestTimeout = 15;

} // namespace

std::string MagnificAnalyticsStrategy::dateString(Date date) {
    return detail::LocalDays(Calendar::tallywick()).dashedKey(date);
}

SpendSummary MagnificAnalyticsStrategy::spendSummary(const FetchContext& context) {
    const std::string key = context.requireSecret([] {
        return ProviderError::missingCredentials(provider,
                                                 "Paste a Magnific API key, or click Connect for the balance only.");
    });
    if (MagnificGrant::looksLikeGrant(key)) {
        // A grant pasted or stored where the key belongs must never travel as an API key.
        throw ProviderError::missingCredentials(provider, "This account was set up with a sign-in only. Paste an API "
                                                          "key to read consumption, or remove and re-add it.");
    }

    // The window includes today: when today is 30 June, start_date is 1 June and end_date 30 June.
    // dateString takes Calendar::tallywick() for itself, so another calendar here would shift the
    // dates sent against the days summed.
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays days(calendar);
    const Date end = days.today(context.now);
    const Date start = days.windowStart(context.now, windowDays);
    nlohmann::ordered_json body;
    body["granularity"] = "day";
    body["start_date"] = dateString(start);
    body["end_date"] = dateString(end);
    // Held in a named string because the begin and end iterators below must come from the same
    // object.
    const std::string text = body.dump();

    const HTTPResponse response = context.send(ProviderHTTP::post(MagnificDescriptor::creditUsageURL(),
                                                                  std::vector<uint8_t>(text.begin(), text.end()),
                                                                  {{"x-magnific-api-key", key}}, requestTimeout));
    if (response.statusCode == 200) {
        return context.windowSummary(
            summarize(ProviderHTTP::decode<MagnificCreditUsage>(response, provider), context.now, calendar));
    }
    // Handled ahead of mapStatus so that the user reads about the plan; the remaining statuses
    // take the shared mapping.
    if (response.statusCode == 403) {
        throw ProviderError::insufficientPermissions(provider, "the Analytics API needs a Business or Enterprise plan");
    }
    throw ProviderHTTP::mapStatus(provider, response, context.now);
}

// Keeps three tallies in one pass. With 5 credits for tool A and 3 for tool B today, and 10 for A
// forty days ago, today's value is 8, the total 18 and A leads with 15, while the series covers
// only the window's days.
SpendSummary MagnificAnalyticsStrategy::summarize(const MagnificCreditUsage& usage, Date now,
                                                  const Calendar& calendar) {
    const detail::LocalDays days(calendar);
    const Date today = days.today(now);
    detail::LocalDays::Sums byDay;
    detail::LabelTotals byTool;
    double total = 0;
    // An absent list reads as empty. The temporary from value_or lives as long as the loop, so the
    // references into it stay valid.
    for (const MagnificCreditUsage::Bucket& bucket : usage.data.value_or(std::vector<MagnificCreditUsage::Bucket>{})) {
        const std::optional<Date> parsed = ISO8601::parse(bucket.date);
        // Skips the whole bucket before anything is added, which keeps the day, total and tool
        // sums in step.
        if (!parsed || !days.dayOf(*parsed)) {
            continue;
        }
        for (const MagnificCreditUsage::Consumption& consumption :
             bucket.consumptions.value_or(std::vector<MagnificCreditUsage::Consumption>{})) {
            if (!consumption.userCredits || *consumption.userCredits <= 0) {
                continue;
            }
            const auto credits = static_cast<double>(*consumption.userCredits);
            days.add(byDay, *parsed, credits);
            total += credits;
            // Credits without a tool name stay in the day and the total, so the tool sums can add
            // up to less than the total.
            if (consumption.tool) {
                byTool.add(*consumption.tool, credits);
            }
        }
    }
    std::vector<DailySpend> series = detail::LocalDays::series(days.window(now, windowDays), byDay);
    return SpendSummary(UsageUnit::credits, detail::LocalDays::sum(byDay, today), 0, total, 0, windowDays, byTool.top(),
                        "Top tool", std::move(series), "Magnific's team credit usage API", false, false, false,
                        std::nullopt, "USD");
}

UsageSnapshot MagnificAnalyticsStrategy::fetch(const FetchContext& context) const {
    SpendSummary summary = spendSummary(context);
    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::magnific;
    // Must be read before the summary is moved into the snapshot below.
    snapshot.used = summary.todayValue;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.spendSummary = std::move(summary);
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
