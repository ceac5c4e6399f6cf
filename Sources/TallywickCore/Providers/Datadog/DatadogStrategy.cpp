// The Datadog fetch: the site rule, one estimated-cost request, the total and the top product.
#include "Providers/Datadog/DatadogStrategy.hpp"

#include "Foundation/DateFormatter.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/TimeZone.hpp"
#include "Foundation/URL.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/Datadog/DatadogDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TypedAddress.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace tw {
namespace {

const std::string provider(DatadogDescriptor::providerName);

bool isUnder(std::string_view host, std::string_view domain) {
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

// The cost request on `site`, whose host must come out as exactly "api." + site: the site was
// checked as a host name, and the built address is checked again so no other host can be reached.
std::optional<URL> costURL(const std::string& site, Date now) {
    const std::string host = "api." + site;
    const std::optional<URL> base = URL::make("https://" + host + std::string(DatadogDescriptor::costPath));
    if (!base || base->host() != host) {
        return std::nullopt;
    }
    URLComponents parts(*base);
    // The service wants the month it is to report on; the current one, in UTC as its months are,
    // gives the month so far.
    parts.queryItems = std::vector<URLQueryItem>{
        {"start_month", DateFormatter("en_US_POSIX", "yyyy-MM", TimeZone::utc()).string(now)}};
    std::optional<URL> url = parts.url();
    if (!url || url->host() != host) {
        return std::nullopt;
    }
    return url;
}

} // namespace

std::optional<std::string> DatadogStrategy::siteOf(std::string_view typed) {
    // Only ASCII letters are folded: a non-ASCII character never turns into part of a host name.
    const std::string text = std::string(detail::trimmingSlashes(
        detail::removingAll(detail::removingAll(Text::asciiLowercased(Text::trimmed(typed)), "https://"), "http://")));
    if (text.empty() || !detail::isValidHostName(text)) {
        return std::nullopt;
    }
    for (const std::string_view domain : {DatadogDescriptor::defaultSite, DatadogDescriptor::euSite}) {
        if (isUnder(text, domain)) {
            // The web application's host names the same site as its bare domain.
            return text.starts_with("app.") ? text.substr(4) : text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DatadogStrategy::siteComplaint(std::string_view typed) {
    const std::string trimmed = Text::trimmed(typed);
    if (trimmed.empty() || siteOf(trimmed)) {
        return std::nullopt;
    }
    const std::string example =
        " Type only the site, such as us3.datadoghq.com or " + std::string(DatadogDescriptor::euSite) + ".";
    // A page's address names its site before the first "/", but also a page the key has no business with.
    const std::string bare =
        detail::removingAll(detail::removingAll(Text::asciiLowercased(trimmed), "https://"), "http://");
    if (detail::trimmingSlashes(bare).find('/') != std::string_view::npos) {
        return AccountSettings::quoted(trimmed) + " is the address of a page, not a site." + example;
    }
    return AccountSettings::quoted(trimmed) + " is not a Datadog site." + example;
}

std::string DatadogStrategy::site(const FetchContext& context) {
    // A typed site that cannot be read stops the fetch with its reason: the keys never go to a site
    // the user did not choose.
    const std::optional<std::string> typed = AccountSettings::readable(
        DatadogDescriptor::descriptor(), DatadogDescriptor::siteOverrideKey, context.overrides);
    if (!typed) {
        return std::string(DatadogDescriptor::defaultSite);
    }
    if (std::optional<std::string> read = siteOf(*typed)) {
        return std::move(*read);
    }
    throw ProviderError::missingSetting(provider, siteComplaint(*typed).value_or("the site cannot be read."));
}

DatadogStrategy::Cost DatadogStrategy::cost(const HTTPResponse& response) {
    const JSONValue body(BalanceJSON::object(response, provider));
    const std::vector<JSONValue> entries = body.arrayOfObjects("data").value_or(std::vector<JSONValue>{});
    if (entries.empty()) {
        throw ProviderError::notAvailable(provider,
                                          "no cost was returned. This endpoint serves parent level organizations "
                                          "only, so a sub-organization's keys get an empty answer.");
    }

    Cost read;
    // A product is listed per charge type ("committed", "on_demand", ...) and again as its "total"
    // row; ranking by every row would count such a product twice. Its total rows are its cost when
    // it has any, else the sum of its other rows.
    detail::LabelTotals firstMet;
    detail::LabelTotals totalRows;
    detail::LabelTotals otherRows;
    for (const JSONValue& entry : entries) {
        const std::optional<JSONValue> attributes = entry.object("attributes");
        if (!attributes) {
            continue;
        }
        read.total += BalanceJSON::number(attributes->json(), "total_cost").value_or(0);
        if (!read.organization) {
            read.organization = attributes->string("org_name");
        }
        for (const JSONValue& charge : attributes->arrayOfObjects("charges").value_or(std::vector<JSONValue>{})) {
            const std::optional<std::string> product = charge.string("product_name");
            if (!product) {
                continue;
            }
            const double amount = BalanceJSON::number(charge.json(), "cost").value_or(0);
            firstMet.add(*product, 0);
            (charge.string("charge_type") == "total" ? totalRows : otherRows).add(*product, amount);
        }
    }
    detail::LabelTotals ranked;
    for (const auto& [product, unused] : firstMet.entries()) {
        ranked.add(product, totalRows.total(product).value_or(otherRows.total(product).value_or(0)));
    }
    read.topProduct = ranked.top();
    return read;
}

UsageSnapshot DatadogStrategy::fetch(const FetchContext& context) const {
    const std::string apiKey =
        context.requireSecret([] { return ProviderError::missingCredentials(provider, "Paste a Datadog API key."); });
    const std::string applicationKey = Text::trimmed(context.secondarySecret.value_or(""));
    if (applicationKey.empty()) {
        throw ProviderError::missingCredentials(provider,
                                                "Add an application key. Datadog's cost API needs both keys.");
    }

    const std::string chosenSite = site(context);
    const std::optional<URL> url = costURL(chosenSite, context.now);
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the cost URL for " + chosenSite);
    }
    const HTTPResponse response = context.send(ProviderHTTP::get(
        *url, {{"DD-API-KEY", apiKey}, {"DD-APPLICATION-KEY", applicationKey}, {"Accept", "application/json"}}, 15));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    Cost read = cost(response);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::datadog;
    snapshot.used = read.total;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::move(read.organization), std::nullopt};
    snapshot.spendSummary = SpendSummary(
        UsageUnit::usd, 0, 0, read.total, 0, 30, std::move(read.topProduct), "Top product", {},
        "Datadog's estimated cost for this month, which it notes can lag 72 hours", true, false, false, false, "USD");
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
