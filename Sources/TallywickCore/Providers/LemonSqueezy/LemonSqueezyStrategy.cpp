// The Lemon Squeezy fetch: the stores, page by page, summed.
#include "Providers/LemonSqueezy/LemonSqueezyStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/LemonSqueezy/LemonSqueezyDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tw {
namespace {

const std::string provider(LemonSqueezyDescriptor::providerName);

// Store records summed over one or more pages, brought to dollars once at the end.
struct StoreSums {
    double revenueCents = 0;
    int64_t sales = 0;
    int64_t stores = 0;
    std::string names;
    bool named = false;

    void add(const std::vector<JSONValue>& records) {
        for (const JSONValue& store : records) {
            // A store without an attributes object reads as one with none of the figures.
            revenueCents += BalanceJSON::number(store.json(), "attributes", "thirty_day_revenue").value_or(0);
            // A count beyond the range of a whole number cannot be a number of sales: it is left out.
            if (const std::optional<int64_t> count =
                    JSONNumber::int_(BalanceJSON::walk(&store.json(), {"attributes", "thirty_day_sales"}))) {
                sales = saturatingAdd(sales, *count);
            }
            if (const std::optional<std::string> name = BalanceJSON::string(store.json(), "attributes", "name")) {
                names += (named ? ", " : "") + *name;
                named = true;
            }
        }
        stores = saturatingAdd(stores, static_cast<int64_t>(records.size()));
    }

    LemonSqueezyStrategy::Totals totals() const {
        LemonSqueezyStrategy::Totals totals;
        totals.revenue = Money::fromMinorUnits(revenueCents, "usd");
        totals.sales = sales;
        totals.stores = stores;
        if (named) {
            totals.label = names;
        }
        return totals;
    }
};

std::vector<JSONValue> storesOf(const JSONValue& body) {
    std::optional<std::vector<JSONValue>> stores = body.arrayOfObjects("data");
    if (!stores) {
        throw ProviderError::parseFailed(provider, "the response carried no data array");
    }
    return std::move(*stores);
}

// The list is paged; a page says how many there are, or at least whether another follows.
bool hasPageAfter(const JSONValue& body, int64_t page) {
    if (const std::optional<double> lastPage = BalanceJSON::number(body.json(), "meta", "page", "lastPage")) {
        return *lastPage > static_cast<double>(page);
    }
    const std::optional<std::string> next = BalanceJSON::string(body.json(), "links", "next");
    return next && !next->empty();
}

URL pageURL(int64_t page) {
    URLComponents parts(LemonSqueezyDescriptor::storesURL());
    parts.queryItems = std::vector<URLQueryItem>{{"page[number]", std::to_string(page)},
                                                 {"page[size]", std::to_string(LemonSqueezyStrategy::pageSize)}};
    std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the stores URL");
    }
    return std::move(*url);
}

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
    StoreSums sums;
    sums.add(storesOf(detail::objectBody(response, provider)));
    return sums.totals();
}

UsageSnapshot LemonSqueezyStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Lemon Squeezy API key."); });
    // The service answers in its own JSON media type; it replaces the usual JSON Accept.
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/vnd.api+json"}};
    // A failed page fails the fetch: a sum over some of the stores would look like the whole.
    StoreSums read;
    for (int64_t page = 1; page <= maximumPages; ++page) {
        const HTTPResponse response = context.send(ProviderHTTP::get(pageURL(page), headers, 15));
        if (response.statusCode != 200) {
            throw ProviderHTTP::mapStatus(provider, response, context.now);
        }
        const JSONValue body = detail::objectBody(response, provider);
        const std::vector<JSONValue> stores = storesOf(body);
        read.add(stores);
        if (stores.empty() || !hasPageAfter(body, page)) {
            break;
        }
    }
    const Totals sums = read.totals();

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
