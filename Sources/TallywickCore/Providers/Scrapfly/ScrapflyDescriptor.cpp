// The Scrapfly row: its descriptor and the reading of its account answer.
#include "Providers/Scrapfly/ScrapflyDescriptor.hpp"

#include "Foundation/DateFormatter.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"
#include "Support/Model/ISO8601.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace tw {

namespace {

// Turns the account answer into a balance: the scrape quota as the main figure, with schedules,
// spiders and concurrency as extra windows beside it. descriptor() hands this endpoint and a
// pointer to parse() to SimpleBalanceSpec, so parse() itself sends nothing and only reads the
// response it is given. Within the answer, only the scrape limit is mandatory; other absent
// figures fall back to a default or leave their window out. The address is a single constant
// because the descriptor both lists it and sends the request to it.
constexpr const char* endpoint = "https://api.scrapfly.io/account";

// The period end as the service writes it, "yyyy-MM-dd HH:mm:ss" in UTC, or any form the lenient
// reader knows.
std::optional<Date> periodEnd(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    // The lenient reader goes first and sees the text as it came; the fixed form is tried only
    // when it finds no date.
    if (auto date = ISO8601::parse(*text)) {
        return date;
    }
    // Built once and reused. The fixed locale and UTC keep the result independent of the machine's
    // own settings; with a local zone the period end would shift by the offset.
    static const DateFormatter serviceForm("en_US_POSIX", "yyyy-MM-dd HH:mm:ss", TimeZone::utc());
    return serviceForm.date(Text::trimmed(*text));
}

} // namespace

BalanceReading ScrapflyDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    // Each step starts from the pointer the step before returned. The pointers refer into root, so
    // root must stay alive and unchanged until the last field is read.
    const BalanceJSON::Object* subscription = BalanceJSON::walk(&root, {"subscription"});
    const BalanceJSON::Object* usage = BalanceJSON::walk(subscription, {"usage"});
    const BalanceJSON::Object* scrape = BalanceJSON::walk(usage, {"scrape"});

    // A quota without a limit has no meaning here, so this is the one figure with no fallback. The
    // dotted path names the field in the error.
    const double limit =
        BalanceJSON::require(BalanceJSON::number(scrape, "limit"), name, "subscription.usage.scrape.limit");
    // An absent count means nothing used. With a limit of 1000, a count of 1200 and no "remaining"
    // in the answer, the remainder below is held at 0 instead of -200, while used keeps the full
    // 1200.
    const double current = BalanceJSON::number(scrape, "current").value_or(0);

    BalanceReading reading;
    // The service's own figure wins over one worked out here.
    reading.remaining = BalanceJSON::number(scrape, "remaining").value_or(std::max(limit - current, 0.0));
    reading.limit = limit;
    reading.used = current;
    // The first text of each pair is both the JSON key and the id of the window. A limit of 10
    // without a "current" gives a window of 0 out of 10; a limit that is absent or 0 gives no
    // window.
    for (const auto& [key, title] : {std::pair{"schedule", "Schedules"}, std::pair{"spider", "Spiders"}}) {
        if (const auto poolLimit = BalanceJSON::number(usage, key, "limit"); poolLimit && *poolLimit > 0) {
            reading.extraWindows.push_back(NamedWindow{key, title,
                                                       BalanceJSON::number(usage, key, "current").value_or(0),
                                                       *poolLimit, UsageUnit::requests, std::nullopt});
        }
    }
    // Concurrency sits in the scrape object as two flat fields, unlike the two pools above, which
    // are objects of their own under usage.
    if (const auto concurrent = BalanceJSON::number(scrape, "concurrent_limit"); concurrent && *concurrent > 0) {
        reading.extraWindows.push_back(NamedWindow{"concurrency", "Concurrency",
                                                   BalanceJSON::number(scrape, "concurrent_usage").value_or(0),
                                                   *concurrent, UsageUnit::requests, std::nullopt});
    }
    reading.resetsAt = periodEnd(BalanceJSON::string(subscription, "period", "end"));
    reading.identity = AccountIdentity{std::nullopt, std::nullopt, BalanceJSON::string(subscription, "plan_name")};
    return reading;
}

const ProviderDescriptor& ScrapflyDescriptor::descriptor() {
    // The spec is a temporary, so its descriptor is kept by value in the static; a reference into
    // the spec could dangle once this statement ends.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::scrapfly, std::string(providerName), UsageUnit::credits,
                                CredentialField{"API key",
                                                "Paste the API key",
                                                "Scrapfly dashboard, API keys. The account endpoint is free and does "
                                                "not consume scrape credits.",
                                                "https://scrapfly.io/dashboard",
                                                false,
                                                {"Sign in to the Scrapfly dashboard.",
                                                 "Copy the LIVE API key shown at the top of the dashboard for your "
                                                 "project."}},
                                "https://scrapfly.io/docs/account", "2026-09-18", endpoint,
                                "scrape requests used against the plan, the period, and the budget",
                                {"api.scrapfly.io"}, 0x2A6DF4, "arrow.down.doc", "https://scrapfly.io/dashboard",
                                "The subscription's scrape quota. Schedules and spiders are metered separately and "
                                "are shown beside it.",
                                300, SourceKind::api, SimpleRequest::query(endpoint, "key"), &parse)
            .descriptor();
    return built;
}

} // namespace tw
