// The Scaleway fetch: one page of consumption lines, summed in the account's currency.
#include "Providers/Scaleway/ScalewayStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Scaleway/ScalewayDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <utility>
#include <vector>

namespace tw {
namespace {

// Fetches the consumption of one organisation and reduces it to a total, a currency and a top
// product. fetch() checks both credentials before it sends anything, makes a single GET, and turns
// a status other than 200 into an error before the body is read. consumption() then adds up the
// lines without touching the network or any state, and fetch() copies its result into the
// snapshot, which has to pass a last check before it is returned.
const std::string provider(ScalewayDescriptor::providerName);

} // namespace

ScalewayStrategy::Consumption ScalewayStrategy::consumption(const HTTPResponse& response) {
    const JSONValue body(BalanceJSON::object(response, provider));
    // A body without a readable list counts as an empty one: the total is then 0 and the currency
    // stays "EUR".
    const std::vector<JSONValue> lines = body.arrayOfObjects("consumptions").value_or(std::vector<JSONValue>{});

    std::string currency = "EUR";
    double total = 0;
    detail::LabelTotals products;
    for (const JSONValue& line : lines) {
        const std::optional<JSONValue> value = line.object("value");
        // One of the two keys is enough, and only their presence is tested here. A part that is
        // absent or cannot be read as a number counts as 0 below.
        if (!value || (!value->json().contains("units") && !value->json().contains("nanos"))) {
            continue;
        }
        const double units = BalanceJSON::number(value->json(), "units").value_or(0);
        // The amount is split into whole units and billionths: units 12 with nanos 340000000 gives
        // 12 + 0.34 = 12.34.
        const double fraction = BalanceJSON::number(value->json(), "nanos").value_or(0) / 1'000'000'000.0;
        const double amount = units + fraction;
        // The last line that names a currency decides it for the whole total.
        if (const std::optional<std::string> code = value->string("currency_code"); code && !code->empty()) {
            currency = Text::uppercased(*code);
        }
        // Added before the product name is looked at, so a line without a name still counts in the
        // total but cannot become the top product.
        total += amount;
        if (const std::optional<std::string> product = line.string("product_name"); product && !product->empty()) {
            products.add(*product, amount);
        }
    }
    // Rounding happens once, on the sum. Three lines of 0.004 make 0.012 and round to 0.01 in a
    // currency with two decimals, while rounding each line first would lose them all.
    return Consumption{Money::round(total, currency), currency, products.top()};
}

UsageSnapshot ScalewayStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Scaleway secret key."); });
    // Trimmed before the test, so an ID made of blanks counts as missing and no request is sent
    // for it.
    const std::string organization = Text::trimmed(context.secondarySecret.value_or(""));
    if (organization.empty()) {
        throw ProviderError::missingCredentials(
            provider, "Add the Organization ID. Scaleway's consumption endpoint requires it.");
    }

    URLComponents parts(ScalewayDescriptor::consumptionsURL());
    parts.queryItems = std::vector<URLQueryItem>{{"organization_id", organization}, {"page_size", "100"}};
    const std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the consumptions URL");
    }
    const HTTPResponse response =
        context.send(ProviderHTTP::get(*url, {{"X-Auth-Token", key}, {"Accept", "application/json"}}, 15));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    Consumption read = consumption(response);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::scaleway;
    snapshot.used = read.total;
    // The unit is the same whatever the account's currency; the code that tells them apart goes
    // into the identity and the spend summary below.
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, read.currencyCode};
    // Only topProduct is moved out. The total and the currency code read in the same argument list
    // are separate members, so the order in which the arguments are evaluated does not matter.
    snapshot.spendSummary = SpendSummary(UsageUnit::usd, 0, 0, read.total, 0, 30, std::move(read.topProduct),
                                         "Top product", {}, "Scaleway's consumption for the open billing period", false,
                                         false, false, false, read.currencyCode);
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
