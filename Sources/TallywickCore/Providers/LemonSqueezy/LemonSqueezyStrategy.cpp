// The Lemon Squeezy fetch: one request for the stores, summed.
#include "Providers/LemonSqueezy/LemonSqueezyStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Numeric.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/LemonSqueezy/LemonSqueezyDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

namespace tw {
namespace {

const std::string provider(LemonSqueezyDescriptor::providerName);

} // namespace

std::vector<SpendMetric> LemonSqueezyStrategy::Totals::metrics() const {
    using Kind = SpendMetric::Kind;
    std::vector<SpendMetric> list{{"sales", "Sales (30d)", static_cast<double>(sales), Kind::count, std::nullopt}};
    if (sales >= 1) {
        list.push_back(
            {"average_sale", "Avg sale (30d)", revenue / static_cast<double>(sales), Kind::money, std::nullopt});
    }
    if (stores >= 2) {
        list.push_back({"stores", "Stores", static_cast<double>(stores), Kind::count, std::nullopt});
    }
    return list;
}

LemonSqueezyStrategy::Totals LemonSqueezyStrategy::totals(const HTTPResponse& response) {
    const std::optional<JSONValue> body =
        JSONValue::parse(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    if (!body || !body->isObject()) {
        throw ProviderError::parseFailed(provider, "the response was not a JSON object");
    }
    const std::optional<std::vector<JSONValue>> stores = body->arrayOfObjects("data");
    if (!stores) {
        throw ProviderError::parseFailed(provider, "the response carried no data array");
    }

    Totals totals;
    double revenueCents = 0;
    std::string names;
    bool named = false;
    for (const JSONValue& store : *stores) {
        // A store without an attributes object reads as one with none of the figures.
        revenueCents += BalanceJSON::number(store.json(), "attributes", "thirty_day_revenue").value_or(0);
        // A count beyond the range of a whole number cannot be a number of sales: it is left out.
        if (const std::optional<int64_t> sales =
                JSONNumber::int_(BalanceJSON::walk(&store.json(), {"attributes", "thirty_day_sales"}))) {
            totals.sales = saturatingAdd(totals.sales, *sales);
        }
        if (const std::optional<std::string> name = BalanceJSON::string(store.json(), "attributes", "name")) {
            names += (named ? ", " : "") + *name;
            named = true;
        }
    }
    totals.revenue = Money::fromMinorUnits(revenueCents, "usd");
    totals.stores = static_cast<int64_t>(stores->size());
    if (named) {
        totals.label = std::move(names);
    }
    return totals;
}

UsageSnapshot LemonSqueezyStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Lemon Squeezy API key."); });
    // The service answers in its own JSON media type; it replaces the usual JSON Accept.
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/vnd.api+json"}};
    const HTTPResponse response = context.send(ProviderHTTP::get(LemonSqueezyDescriptor::storesURL(), headers, 15));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    const Totals sums = totals(response);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::lemonSqueezy;
    snapshot.used = sums.revenue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, sums.label, std::nullopt};
    snapshot.spendSummary = SpendSummary(UsageUnit::usd, 0, 0, sums.revenue, 0, windowDays, sums.label,
                                         sums.stores == 1 ? "Store" : "Stores", {}, "Lemon Squeezy's store records",
                                         false, false, false, false, "USD", sums.metrics());
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
