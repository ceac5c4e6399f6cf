// The Upstash fetch: the database list, then at most ten stats requests, strictly one at a time.
#include "Providers/Upstash/UpstashStrategy.hpp"

#include "CryptoKit/Base64.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Upstash/UpstashDescriptor.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tw {
namespace {

// Turns an account's key pair into one dollar snapshot. The fetch checks both credentials, lists
// the databases, then reads their stats in turn, adding daily values to two running sums, by day
// and by database name, and the monthly totals to a third. The parsers skip incomplete entries,
// while a failed request or an unreadable stats body ends the whole fetch by exception. Once the
// loop is done, the sums become a summary and the summary becomes the snapshot. Nothing is kept
// between fetches.
const std::string provider(UpstashDescriptor::providerName);

// Only 200 passes, so the parsers never see an error body; any other status, other 2xx codes
// included, is thrown as the error mapStatus makes of it.
HTTPResponse sendExpectingOK(const FetchContext& context, const URL& url, const ProviderHTTP::Headers& headers) {
    HTTPResponse response = context.send(ProviderHTTP::get(url, headers, 15));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    return response;
}

// Works on a copy of the shared base URL. A refused segment and parts that form no URL end in the
// same parseFailed, before a request is sent.
URL statsURL(const std::string& databaseID) {
    URLComponents parts(UpstashDescriptor::statsURL());
    // The id is one path segment whatever it holds, so a "/" or ".." in it cannot reach another path.
    std::optional<URL> url = parts.appendPathSegment(databaseID) ? parts.url() : std::nullopt;
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the stats URL for " + databaseID);
    }
    return std::move(*url);
}

} // namespace

std::vector<UpstashStrategy::Database> UpstashStrategy::parseDatabases(const HTTPResponse& response) {
    std::vector<Database> listed;
    const std::optional<JSONValue> body =
        JSONValue::parse(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    const std::optional<std::vector<JSONValue>> entries = body ? body->arrayOfObjects() : std::nullopt;
    if (!entries) {
        return listed;
    }
    for (const JSONValue& entry : *entries) {
        std::optional<std::string> id = entry.string("database_id");
        // The id is needed to address the stats request, so an entry without one is dropped and
        // the rest of the list still counts.
        if (!id || id->empty()) {
            continue;
        }
        // Copy the id as the fallback name before the next line moves it away. Only an absent name
        // falls back; an empty one is kept.
        std::string name = entry.string("database_name").value_or(*id);
        listed.push_back(Database{std::move(*id), std::move(name)});
    }
    return listed;
}

UpstashStrategy::Stats UpstashStrategy::parseStats(const HTTPResponse& response) {
    const JSONValue body(BalanceJSON::object(response, provider));
    Stats stats;
    // A missing "dailybilling" list reads as no billed days, not as an error. Below, a point
    // counts only if it has both its day and its number.
    for (const JSONValue& entry : body.arrayOfObjects("dailybilling").value_or(std::vector<JSONValue>{})) {
        std::optional<std::string> day = entry.string("x");
        const std::optional<double> value = BalanceJSON::number(entry.json(), "y");
        if (day && value) {
            stats.days.emplace_back(std::move(*day), *value);
        }
    }
    stats.monthToDate = BalanceJSON::number(body.json(), "total_monthly_billing").value_or(0);
    return stats;
}

SpendSummary UpstashStrategy::summarize(const detail::LocalDays::Sums& daily, const detail::LabelTotals& byDatabase,
                                        double monthToDate, Date now, const Calendar& calendar) {
    const detail::LocalDays localDays(calendar);
    const Date today = localDays.today(now);
    // Taking begin() as the earliest day relies on Sums being ordered by date. With nothing billed
    // the window starts, and ends, today.
    const Date start = daily.empty() ? today : daily.begin()->first;
    const int64_t spanned = localDays.daysBetween(start, today).value_or(0);
    // Both ends count, hence the + 1: a first billed day 6 days ago gives 7 days, one 45 days ago
    // gives 46, cut to 30. A start after today, or a span that cannot be computed, still gives 1.
    const int64_t windowDays = std::clamp<int64_t>(spanned + 1, 1, 30);

    std::vector<DailySpend> series = detail::LocalDays::series(localDays.window(now, windowDays), daily);
    // Added up from the series itself, so the total agrees with the days shown; this has to happen
    // before the series is moved into the summary.
    double windowValue = 0;
    for (const DailySpend& day : series) {
        windowValue += day.value;
    }
    return SpendSummary(UsageUnit::usd, detail::LocalDays::sum(daily, today), 0, windowValue, 0, windowDays,
                        byDatabase.top(), "Top database", std::move(series),
                        "Upstash's per database daily billing, $" + NumberText::fixed(monthToDate, 2) +
                            " month to date",
                        false, false, false, std::nullopt, "USD");
}

// Counts the databases listed, not those read: with 14 listed the label says "14 databases"
// although fetch reads 10.
std::string UpstashStrategy::label(const std::vector<Database>& databases) {
    if (databases.size() == 1) {
        return databases.front().name;
    }
    return std::to_string(databases.size()) + " databases";
}

UsageSnapshot UpstashStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste an Upstash management API key."); });
    // Absent and blank emails both end up empty here and are refused before any request. Trimming
    // matters because a stray space would become part of the encoded user name.
    const std::string email = Text::trimmed(context.secondarySecret.value_or(""));
    if (email.empty()) {
        throw ProviderError::missingCredentials(
            provider, "Add the email you sign in to Upstash with. The Management API takes both.");
    }
    // Basic authentication encodes "user:password" as one string, so the email must come first and
    // the key second. The same headers serve the list and each stats request.
    const ProviderHTTP::Headers headers{{"Authorization", "Basic " + Base64::encode(email + ":" + key)}};

    const std::vector<Database> databases =
        parseDatabases(sendExpectingOK(context, UpstashDescriptor::databasesURL(), headers));
    if (databases.empty()) {
        throw ProviderError::notAvailable(provider, "this key can see no Redis databases");
    }

    // The same calendar places the billed days here and builds the window in summarize; with
    // different ones, the day keys might not line up.
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    detail::LocalDays::Sums daily;
    detail::LabelTotals byDatabase;
    double monthToDate = 0;
    // Takes the first databases in response order: 3 listed means 3 read, 14 listed means 10.
    const std::size_t read = std::min(databases.size(), UpstashDescriptor::databaseLimit);
    for (std::size_t i = 0; i < read; ++i) {
        // Any failure here fails the fetch: no summary is built from the databases read so far.
        const Stats stats = parseStats(sendExpectingOK(context, statsURL(databases[i].id), headers));
        for (const auto& [text, value] : stats.days) {
            // Only the leading ten characters, the length of a YYYY-MM-DD day, are read, so a time
            // after them is ignored. Shorter text is skipped.
            if (Text::characterCount(text) < 10) {
                continue;
            }
            const std::optional<Date> day = localDays.dayFromDashedKey(Text::prefixCharacters(text, 10));
            // The database's sum grows only when the day's sum accepted the value, which keeps the
            // two in step.
            if (day && localDays.add(daily, *day, value)) {
                byDatabase.add(databases[i].name, value);
            }
        }
        monthToDate += stats.monthToDate;
    }
    // Adding finite totals can still overflow. This one reaches the snapshot only as text in the
    // source line, so it is tested while it is still a number.
    if (!std::isfinite(monthToDate)) {
        throw ProviderError::parseFailed(provider, std::string(detail::tooLargeToRead));
    }

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::upstash;
    snapshot.spendSummary = context.windowSummary(summarize(daily, byDatabase, monthToDate, context.now, calendar));
    // Read back from the stored summary, so the account's figure and the summary's today value
    // agree; the summary must be set first.
    snapshot.used = snapshot.spendSummary->todayValue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{email, label(databases), std::nullopt};
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
