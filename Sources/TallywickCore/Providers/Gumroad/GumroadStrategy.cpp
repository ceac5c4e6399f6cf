// The Gumroad fetch: the token, one summary request over the fetched days, and the summary read
// from its day breakdown and its window totals.
#include "Providers/Gumroad/GumroadStrategy.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Gumroad/GumroadDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/EchoedSecrets.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace tw {
namespace {

// Every error raised here carries this one string, built once from the descriptor's string_view.
const std::string provider(GumroadDescriptor::providerName);
constexpr double timeout = 15;

// The ids kept per day, in the order of the window metrics.
const std::vector<std::string>& dayMetricIDs() {
    // These ids must match the keys the breakdown loop in summarize writes and the first five ids
    // of metrics(). The average sale is left out because it is derived from gross and units, not
    // read from a day.
    static const std::vector<std::string> ids{"units", "refunded_units", "gross", "refunds", "net"};
    return ids;
}

// Every amount is in US cents, whatever "currency" says: Gumroad settles in dollars.
double dollars(const nlohmann::json& entry, std::string_view key) {
    // A missing or unreadable amount counts as 0 and does not fail the fetch; 1250 cents becomes
    // 12.5 dollars.
    return Money::fromMinorUnits(BalanceJSON::number(entry, key).value_or(0), "USD");
}

double count(const nlohmann::json& entry, std::string_view key) {
    return BalanceJSON::number(entry, key).value_or(0);
}

// Both dates are dashed day keys. Grouping by day is what makes the reply carry the breakdown that
// summarize reads. The result is empty when the parts form no URL, which fetch turns into
// parseFailed.
std::optional<URL> summaryURL(const std::string& token, const std::string& from, const std::string& to) {
    URLComponents parts;
    parts.scheme = "https";
    parts.host = std::string(GumroadDescriptor::apiHost);
    parts.setPath(GumroadDescriptor::summaryPath);
    parts.queryItems =
        std::vector<URLQueryItem>{{"access_token", token}, {"from", from}, {"to", to}, {"group_by", "day"}};
    return parts.url();
}

} // namespace

const std::vector<SpendMetric>& GumroadStrategy::metrics() {
    // The zeros are placeholders: summarize passes this list with the daily rows to
    // SpendMetric::narrow to get the window's figures. The average sale names gross and units as
    // its two sources.
    static const std::vector<SpendMetric> list{
        {"units", "Sales", 0, SpendMetric::Kind::count, std::nullopt},
        {"refunded_units", "Refunded sales", 0, SpendMetric::Kind::count, std::nullopt},
        {"gross", "Gross", 0, SpendMetric::Kind::money, std::nullopt},
        {"refunds", "Refunds", 0, SpendMetric::Kind::money, std::nullopt},
        {"net", "Net", 0, SpendMetric::Kind::money, std::nullopt},
        {"average_sale", "Avg sale", 0, SpendMetric::Kind::money, std::vector<std::string>{"gross", "units"}},
    };
    return list;
}

// Reads the reply twice over: the per-day rows and today's figure come from the breakdown, while
// the window's net, sales count and refunded amount come from the totals at the root. The two are
// not reconciled, so a reply without a usable breakdown still gives window totals beside days of
// zero.
SpendSummary GumroadStrategy::summarize(const HTTPResponse& response, int64_t days, Date now,
                                        const Calendar& calendar) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider);
    // Only an explicit false is a refusal; a reply where the flag is missing or not a boolean is
    // read on.
    if (const nlohmann::json* success = BalanceJSON::walk(&root, {"success"});
        success != nullptr && success->is_boolean() && !success->get<bool>()) {
        throw ProviderError::apiError(provider, 200,
                                      BalanceJSON::string(root, "message").value_or("Gumroad refused the summary"));
    }

    const detail::LocalDays localDays(calendar);
    detail::LocalDays::Sums net;
    std::map<Date, std::map<std::string, double>> perDay;
    const nlohmann::json* breakdown = BalanceJSON::walk(&root, {"breakdown"});
    // One entry that is not an object sets the whole breakdown aside, so no partial set of days is
    // shown.
    if (breakdown != nullptr && breakdown->is_array() &&
        std::all_of(breakdown->begin(), breakdown->end(), [](const auto& entry) { return entry.is_object(); })) {
        for (const nlohmann::json& entry : *breakdown) {
            const std::optional<std::string> key = BalanceJSON::string(entry, "key");
            const std::optional<Date> day = key ? localDays.dayFromDashedKey(*key) : std::nullopt;
            // An entry whose key is missing or is no dashed date belongs to no day and is skipped.
            if (!day) {
                continue;
            }
            net[*day] += dollars(entry, "net_cents");
            // The zeros go in only when the day is first met; a second entry for the same day adds
            // to the first.
            auto [at, created] = perDay.try_emplace(*day, SpendMetric::zeros(dayMetricIDs()));
            std::map<std::string, double>& values = at->second;
            values["units"] += count(entry, "units");
            values["refunded_units"] += count(entry, "refunded_units");
            values["gross"] += dollars(entry, "gross_cents");
            // Refunds are kept as a negative amount: 500 refunded cents lower the day's value by 5
            // dollars.
            values["refunds"] -= dollars(entry, "refunded_cents");
            values["net"] += dollars(entry, "net_cents");
        }
    }

    std::vector<DailySpend> daily;
    // The window decides which days appear: a day without an entry gets a row of zeros, and an
    // entry dated outside the window gets no row.
    for (const Date day : localDays.window(now, days)) {
        const auto found = perDay.find(day);
        daily.push_back({day, detail::LocalDays::sum(net, day), 0,
                         found == perDay.end() ? SpendMetric::zeros(dayMetricIDs()) : found->second});
    }

    const double windowNet = dollars(root, "net_cents");
    // The count is cut to a whole number for the label, so 12.9 would read as 12 sales.
    const int64_t sales = truncInt64(count(root, "units"));
    const double refunded = dollars(root, "refunded_cents");
    const std::string source = refunded > 0
                                   ? "Gumroad's sales summary, net of $" + NumberText::fixed(refunded, 2) + " refunded"
                                   : std::string("Gumroad's sales summary, net of refunds");
    const std::string currency = Text::uppercased(BalanceJSON::string(root, "currency").value_or("usd"));
    std::vector<SpendMetric> narrowed =
        SpendMetric::narrow(metrics(), daily, daily).value_or(std::vector<SpendMetric>{});
    const double todayValue = detail::LocalDays::sum(net, localDays.today(now));
    return SpendSummary(UsageUnit::usd, todayValue, 0, windowNet, 0, days, std::to_string(sales) + " sales", "Volume",
                        std::move(daily), source, false, false, false, std::nullopt, currency, std::move(narrowed));
}

UsageSnapshot GumroadStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Gumroad access token."); });
    const int64_t days = context.daysToFetch();
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    // The same clock value and calendar go to summarize, so the days asked for and the days listed
    // agree.
    const std::optional<URL> url = summaryURL(token, localDays.dashedKey(localDays.windowStart(context.now, days)),
                                              localDays.dashedKey(localDays.today(context.now)));
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the summary URL");
    }
    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {}, timeout));
    // The token travels in the query, so a server that echoes its request quotes it: it is blanked out
    // of whatever text of the reply becomes an error, the excerpt of a failure and Gumroad's message.
    const std::vector<std::string> secrets{token};
    // This check must come before summarize, which reports a refusal with a fixed status of 200.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, detail::withoutEchoedSecrets(response, secrets), context.now);
    }
    std::optional<SpendSummary> summary;
    try {
        summary = summarize(response, days, context.now, calendar);
    } catch (const ProviderError& error) {
        // Only an apiError can quote Gumroad's message; other provider errors pass unchanged.
        if (!error.isApiError()) {
            throw;
        }
        throw ProviderError::apiError(provider, error.status(),
                                      detail::withoutEchoedSecrets(error.apiDetail().value_or(""), secrets));
    }

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::gumroad;
    snapshot.used = summary->windowValue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.spendSummary = context.windowSummary(*summary);
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
