// The IPinfo row: its descriptor and the reading of its quota answer.
#include "Providers/IPinfo/IPinfoDescriptor.hpp"

#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <algorithm>
#include <string>

namespace tw {

namespace {

constexpr const char* endpoint = "https://ipinfo.io/me";
// Plans without a cap report a figure near the largest 32-bit integer as their limit, and what is
// left of it as remaining: anything from here up is no cap.
constexpr double unlimited = 2147483000;

bool isUncapped(const std::optional<double>& figure) {
    return figure && *figure >= unlimited;
}

} // namespace

BalanceReading IPinfoDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    const BalanceJSON::Object* requests = BalanceJSON::walk(&root, {"requests"});
    const double used = BalanceJSON::require(BalanceJSON::number(requests, "month"), name, "requests.month");
    std::optional<double> limit = BalanceJSON::number(requests, "limit");
    std::optional<double> remaining = BalanceJSON::number(requests, "remaining");
    if (isUncapped(limit) || isUncapped(remaining)) {
        // What is left of no cap is no figure to show either.
        limit.reset();
        remaining.reset();
    }
    if (limit && !(*limit > 0)) {
        limit.reset();
    }

    BalanceReading reading;
    reading.used = used;
    reading.limit = limit;
    reading.remaining = remaining.value_or(limit ? std::max(*limit - used, 0.0) : 0.0);
    // A day without requests yet still gets its window.
    if (const auto today = BalanceJSON::number(requests, "day")) {
        reading.extraWindows = {NamedWindow{"today", "Today", *today, std::nullopt, UsageUnit::requests, std::nullopt}};
    }
    return reading;
}

const ProviderDescriptor& IPinfoDescriptor::descriptor() {
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(
            ProviderID::ipinfo, std::string(providerName), UsageUnit::requests,
            CredentialField{"API token",
                            "Paste the IPinfo token",
                            "IPinfo dashboard, Token. Checking the quota does not count against it.",
                            "https://ipinfo.io/account/token",
                            false,
                            {"Sign in to IPinfo and open Token in the dashboard.", "Copy your access token."}},
            "https://ipinfo.io/developers", "2026-09-18", endpoint,
            "requests made today and this month, against the plan's allowance", {"ipinfo.io"}, 0x358AE6,
            "mappin.and.ellipse", "https://ipinfo.io/account",
            "The core request allowance. Per feature limits, such as privacy detection, are "
            "metered separately and are not counted here.",
            600, SourceKind::api, SimpleRequest::query(endpoint, "token"), &parse)
            .descriptor();
    return built;
}

} // namespace tw
