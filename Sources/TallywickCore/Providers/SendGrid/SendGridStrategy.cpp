// The SendGrid fetch: one global-stats request per day of the spend window.
#include "Providers/SendGrid/SendGridStrategy.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/SendGrid/SendGridDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/WholeCountLabel.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Fetches the e-mail statistics of the whole window with a single request, grouped by day, and
// turns them into a daily series, a total and counts of deliveries and bounces. fetch() picks the
// host, builds the URL, checks the status and passes the body to stats(), which does all the
// reading. Both work with the same day count, the same moment and the same calendar, so the days
// asked for are the days the series is built from. The provider name is a local static, ready
// whenever an error first needs it.
const std::string& provider() {
    static const std::string name(SendGridDescriptor::providerName);
    return name;
}

// Views the bytes as text without copying them into a string first. stats() reports an absent
// result as parseFailed.
std::optional<JSONValue> parseBody(const HTTPResponse& response) {
    return JSONValue::parse(
        std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
}

std::optional<URL> statsURL(const std::string& host, std::vector<URLQueryItem> query) {
    URLComponents parts;
    parts.scheme = "https";
    parts.host = host;
    parts.setPath(SendGridDescriptor::statsPath);
    parts.queryItems = std::move(query);
    std::optional<URL> url = parts.url();
    // The host is read back from the finished URL and compared with the one asked for, so the key,
    // added later as a header, goes only to the host that was chosen. A mismatch ends the fetch in
    // the same way as a URL that cannot be built.
    if (!url || url->host() != host) {
        return std::nullopt;
    }
    return url;
}

} // namespace

std::string SendGridStrategy::host(const FetchContext& context) {
    // The lookup goes through the descriptor, where the setting is declared. An override that is
    // not set becomes the empty string, and so the global host.
    const std::string region =
        Text::asciiLowercased(AccountSettings::readable(SendGridDescriptor::descriptor(),
                                                        SendGridDescriptor::regionOverrideKey, context.overrides)
                                  .value_or(""));
    return std::string(region == "eu" ? SendGridDescriptor::euHost : SendGridDescriptor::globalHost);
}

SendGridStrategy::Stats SendGridStrategy::stats(const HTTPResponse& response, int64_t days, Date now,
                                                const Calendar& calendar) {
    const std::optional<JSONValue> body = parseBody(response);
    const std::optional<std::vector<JSONValue>> dayObjects = body ? body->arrayOfObjects() : std::nullopt;
    // Only a body of the wrong shape fails. An empty array is accepted and leads to a total of 0.
    if (!dayObjects) {
        throw ProviderError::parseFailed(provider(), "the stats response was not a list of days");
    }

    const detail::LocalDays localDays(calendar);
    detail::LocalDays::Sums submitted;
    double delivered = 0;
    double bounces = 0;
    for (const JSONValue& dayObject : *dayObjects) {
        const std::optional<std::string> date = dayObject.string("date");
        const std::optional<Date> day = date ? localDays.dayFromDashedKey(*date) : std::nullopt;
        if (!day) {
            continue;
        }
        // A day may hold several entries, and they add up: requests of 40 and 2 on the same date
        // give that day 42. A day without a readable list adds nothing.
        for (const JSONValue& entry : dayObject.arrayOfObjects("stats").value_or(std::vector<JSONValue>{})) {
            const std::optional<JSONValue> metrics = entry.object("metrics");
            if (!metrics) {
                continue;
            }
            localDays.add(submitted, *day, BalanceJSON::number(metrics->json(), "requests").value_or(0));
            delivered += BalanceJSON::number(metrics->json(), "delivered").value_or(0);
            bounces += BalanceJSON::number(metrics->json(), "bounces").value_or(0);
        }
    }

    // The series is laid over the window's days, so submissions dated outside it remain in the
    // sums but do not reach the series.
    std::vector<DailySpend> daily = detail::LocalDays::series(localDays.window(now, days), submitted);
    // Totalled from the series and not from the raw sums, so the window's figure always equals the
    // days shown with it.
    double windowValue = 0;
    for (const DailySpend& entry : daily) {
        windowValue += entry.value;
    }
    std::optional<std::string> topLabel;
    if (bounces > 0) {
        topLabel = detail::wholeCountLabel(bounces, "bounced");
    }
    // Taken from the sums by today's day start, and 0 submissions are the natural result when the
    // reply has none for today.
    const double todayValue = detail::LocalDays::sum(submitted, localDays.today(now));
    // The day count is raised to at least 1 here as well, because stats() can be called without
    // going through fetch(). The series may be moved now that its total has been taken.
    return Stats{SpendSummary(UsageUnit::requests, todayValue, 0, windowValue, 0, std::max<int64_t>(days, 1),
                              std::move(topLabel), "Bounces", std::move(daily),
                              "SendGrid's global stats, counting emails submitted", false, false, false, std::nullopt,
                              "USD"),
                 delivered};
}

UsageSnapshot SendGridStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret([] {
        return ProviderError::missingCredentials(provider(), "Paste a SendGrid API key with stats read access.");
    });

    // A window of 0 or fewer days becomes 1, which asks for today alone.
    const int64_t days = std::max<int64_t>(context.windowDays, 1);
    // One calendar serves both the dates in the query and the reading of the reply; two different
    // ones could place the same date on different days.
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    // Both ends are included: a window of 7 days starts six days before today and ends with today.
    const std::optional<URL> url =
        statsURL(host(context), {{"start_date", localDays.dashedKey(localDays.windowStart(context.now, days))},
                                 {"end_date", localDays.dashedKey(localDays.today(context.now))},
                                 {"aggregated_by", "day"}});
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the stats URL");
    }

    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {{"Authorization", "Bearer " + key}}, timeout));
    // Tested before the body is read, so an error reply is reported by its status and not as a
    // malformed list.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    Stats read = stats(response, days, context.now, calendar);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::sendgrid;
    snapshot.used = read.summary.windowValue;
    snapshot.unit = UsageUnit::requests;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // Deliveries are a plain count, so the window carries no limit and no reset time.
    snapshot.extraWindows = {
        NamedWindow{"delivered", "Delivered", read.delivered, std::nullopt, UsageUnit::requests, std::nullopt}};
    snapshot.spendSummary = context.windowSummary(read.summary);
    return detail::requireFiniteSnapshot(std::move(snapshot), provider());
}

} // namespace tw
