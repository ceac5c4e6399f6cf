// The Twelve Data row: its descriptor and the reading of its API-usage answer.
#include "Providers/TwelveData/TwelveDataDescriptor.hpp"

#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Used both for the descriptor's endpoint listing and for the request itself, so the address shown
// is the address called.
constexpr const char* endpoint = "https://api.twelvedata.com/api_usage";

} // namespace

// Picks one of two readings: the daily cap when the plan reports one, with the minute as a side
// window, or the minute figures alone. The choice rests on the answer's fields, not on the plan's
// name.
BalanceReading TwelveDataDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    // All five fields are read as optional, since which of them is required depends on the branch
    // taken below.
    const std::optional<double> current = BalanceJSON::number(root, "current_usage");
    const std::optional<double> minuteLimit = BalanceJSON::number(root, "plan_limit");
    const std::optional<double> daily = BalanceJSON::number(root, "daily_usage");
    const std::optional<double> dailyLimit = BalanceJSON::number(root, "plan_daily_limit");
    const std::optional<std::string> category = BalanceJSON::string(root, "plan_category");

    BalanceReading reading;
    reading.unit = UsageUnit::requests;
    const char* mode = nullptr;
    // A daily cap stops work until tomorrow, so it leads whenever the plan has one.
    if (daily && dailyLimit && *dailyLimit > 0) {
        // With 120 used of a daily 800, this leaves 680. A daily limit that is missing or 0 never
        // gets here and falls to the per-minute branch.
        reading.remaining = *dailyLimit - *daily;
        reading.limit = dailyLimit;
        reading.used = daily;
        // The minute window needs both its count and its limit. If either is missing it is left
        // out without an error, because the daily figures already make a full reading.
        if (current && minuteLimit) {
            reading.extraWindows = {
                NamedWindow{"per-minute", "This minute", *current, minuteLimit, UsageUnit::requests, std::nullopt}};
        }
        mode = " \u00B7 daily";
    } else {
        // Without a usable daily pair this is the only usage figure left, so its absence is an
        // error here, though not in the daily branch.
        const double used = BalanceJSON::require(current, name, "current_usage");
        reading.used = used;
        reading.limit = minuteLimit;
        // With 3 used of 8 a minute, 5 remain. When the plan limit is missing, the limit stays
        // empty and remaining is set to 0.
        reading.remaining = minuteLimit ? *minuteLimit - used : 0;
        mode = " \u00B7 per minute";
    }
    // The category "Basic" becomes "Basic · daily" or "Basic · per minute". Both branches set the
    // suffix, so it is never null when joined; with no category the label is left out altogether.
    reading.identity = AccountIdentity{std::nullopt, std::nullopt,
                                       category ? std::optional<std::string>(*category + mode) : std::nullopt};
    return reading;
}

const ProviderDescriptor& TwelveDataDescriptor::descriptor() {
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::twelveData, std::string(providerName), UsageUnit::requests,
                                CredentialField{"API key",
                                                "Paste the Twelve Data key",
                                                "The usage endpoint is free and does not count against the limit.",
                                                "https://twelvedata.com/account/api-keys",
                                                false,
                                                {"Sign in to Twelve Data and open the API Keys page in your account.",
                                                 "Copy your API key."}},
                                "https://twelvedata.com/docs#api-usage", "2026-09-16", endpoint,
                                "requests used against the per minute and per day limits", {"api.twelvedata.com"},
                                0x00C29A, "chart.line.uptrend.xyaxis", "https://twelvedata.com/account/usage",
                                "The per minute limit recovers in a minute; a daily limit stops work until tomorrow.",
                                300, SourceKind::api, SimpleRequest::query(endpoint, "apikey"), &parse)
            .descriptor();
    return built;
}

} // namespace tw
