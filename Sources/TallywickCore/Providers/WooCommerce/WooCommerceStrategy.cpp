// The WooCommerce fetch: the two halves of the key, the store host, one report request over the
// window's first and last local day, and the window totals of its first period.
#include "Providers/WooCommerce/WooCommerceStrategy.hpp"

#include "Foundation/HostName.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/BasicCredentials.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Providers/WooCommerce/WooCommerceDescriptor.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Reads one sales report from a store whose address the user typed. fetch() checks both halves of
// the key, takes the store and the currency from the account's overrides, builds the report
// address, sends a single request and turns the first period of the answer into totals.
// readStore() is the one reader of typed addresses, shared by the form's complaint, the displayed
// endpoint and the fetch, so they agree on what is readable. storeURL() likewise builds both the
// displayed and the requested address.
const std::string provider(WooCommerceDescriptor::providerName);
constexpr double timeout = 15;
constexpr std::string_view notAListOfPeriods = "the sales report was not a list of periods";

// The parts of `text` between the separators, empty ones included.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Each search starts just past the last separator, so "a//b" gives "a", "" and "b". The piece
    // after the last separator is added below the loop, which means an empty text still gives one
    // empty part.
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

// WordPress's own folders: an address pasted from the admin or the API names the site before them.
bool isWordPressFolder(std::string_view segment) {
    return segment == "wp-admin" || segment == "wp-json";
}

// An address on the store: whatever scheme the address was typed with, it is asked for over https;
// a WordPress in a sub-folder keeps its folders, each one encoded as a single segment, before the
// API's path. The host of the built address is checked once more, so the key can only ever go to the
// host that was validated.
std::optional<URL> storeURL(const WooCommerceStrategy::StoreAddress& store, std::string_view path,
                            std::optional<std::vector<URLQueryItem>> query = std::nullopt) {
    URLComponents parts;
    parts.scheme = "https";
    parts.host = store.host;
    parts.port = store.port;
    // Folders were decoded by readStore(), so one may itself contain a slash. Appending them one
    // at a time keeps such a name a single segment.
    for (const std::string& folder : store.folders) {
        if (!parts.appendPathSegment(folder)) {
            return std::nullopt;
        }
    }
    // The leading slash is dropped first, or the split would begin with an empty segment. The
    // report path gives five: wp-json, wc, v3, reports and sales.
    for (const std::string& segment : split(path.substr(path.starts_with('/') ? 1 : 0), '/')) {
        if (!parts.appendPathSegment(segment)) {
            return std::nullopt;
        }
    }
    parts.queryItems = std::move(query);
    std::optional<URL> url = parts.url();
    if (!url || url->host() != store.host) {
        return std::nullopt;
    }
    return url;
}

// The report address on the store over the two day keys.
std::optional<URL> reportURL(const WooCommerceStrategy::StoreAddress& store, const std::string& from,
                             const std::string& to) {
    return storeURL(store, WooCommerceDescriptor::reportPath,
                    std::vector<URLQueryItem>{{"date_min", from}, {"date_max", to}});
}

// Ties a field of the report to the metric shown for it. sales() adds the metric only when the
// report holds that field.
struct MetricRow {
    const char* key;
    const char* title;
    SpendMetric::Kind kind;
    // Discounts and refunds are reported as positive amounts but take money away.
    bool negated;
};

// The report's totals in the order they are shown; "orders" comes first and the average last.
constexpr MetricRow metricRows[] = {
    {"total_items", "Items sold", SpendMetric::Kind::count, false},
    {"total_sales", "Gross sales", SpendMetric::Kind::money, false},
    {"total_discount", "Discounts", SpendMetric::Kind::money, true},
    {"total_shipping", "Shipping", SpendMetric::Kind::money, false},
    {"total_tax", "Taxes", SpendMetric::Kind::money, false},
    {"total_refunds", "Refunds", SpendMetric::Kind::money, true},
    {"net_sales", "Net sales", SpendMetric::Kind::money, false},
    {"total_customers", "Customers", SpendMetric::Kind::count, false},
};

} // namespace

// Gives either the store's parts or a whole sentence for the user, never both. The typed scheme,
// query and fragment are not kept. A path of /blog/wp-admin/index.php leaves the single folder
// "blog".
std::variant<WooCommerceStrategy::StoreAddress, std::string> WooCommerceStrategy::readStore(std::string_view typed) {
    const std::string trimmed = Text::trimmed(typed);
    std::string address = trimmed;
    // A bare host gets a scheme, because the offsets below are counted from "://". Which scheme
    // stands here does not matter for requests, as storeURL() sets its own.
    if (address.find("://") == std::string::npos) {
        address = "https://" + address;
    }
    // Done before the offsets are taken, since rewriting the host can change its length.
    address = detail::withASCIIHost(address);
    const size_t authorityStart = address.find("://") + 3;
    const size_t pathStart = std::min(address.find_first_of("/?#", authorityStart), address.size());
    // Only the part before the path is handed over, so a bad folder is not reported as a bad host.
    const std::optional<std::string> host = UsageFetcher::hostComponent(address.substr(0, pathStart));
    if (!host) {
        return AccountSettings::quoted(trimmed) + " cannot be read as a host name. Type the address as in " +
               std::string(WooCommerceDescriptor::exampleStoreHost) + ".";
    }
    // What follows the host is the folder WordPress is installed in; it is said so when it is that
    // part that cannot be read.
    const std::string folderHint = " Type the address as the browser shows it, such as " +
                                   std::string(WooCommerceDescriptor::exampleStoreHost) + "/shop.";
    // Looks from the path onward and before the address is parsed, so a blank there gets a
    // sentence of its own rather than the general one about folders and ports.
    if (address.find_first_of(" \t", pathStart) != std::string::npos) {
        return AccountSettings::quoted(trimmed) + " has a blank in its folder, which an address cannot hold." +
               folderHint;
    }
    const std::optional<URLComponents> parts = URLComponents::make(address);
    if (!parts) {
        return AccountSettings::quoted(trimmed) + " has a folder or port that cannot be read." + folderHint;
    }
    StoreAddress store;
    store.host = *host;
    store.port = parts->port;
    // Split before decoding, so a "%2F" typed inside a folder's name stays inside it.
    for (const std::string& encoded : split(parts->percentEncodedPath(), '/')) {
        std::optional<std::string> segment = detail::percentDecoded(encoded);
        if (!segment) {
            return AccountSettings::quoted(trimmed) + " has a folder that cannot be read." + folderHint;
        }
        // Ends the walk before the test for dots, so whatever follows a WordPress folder is
        // neither checked nor kept.
        if (isWordPressFolder(*segment)) {
            break;
        }
        // A request is never sent with these: they would name a folder above the store's own.
        if (*segment == "." || *segment == "..") {
            return AccountSettings::quoted(trimmed) + " has “" + *segment +
                   "” in its folder, which would leave the store's own address." + folderHint;
        }
        // Leading, trailing and doubled slashes give empty parts. "/shop/" splits into "", "shop"
        // and "", and only "shop" is stored.
        if (!segment->empty()) {
            store.folders.push_back(std::move(*segment));
        }
    }
    return store;
}

std::optional<std::string> WooCommerceStrategy::storeComplaint(std::string_view typed) {
    // An empty field is no mistake while typing. storeAddress() reports the missing address when a
    // fetch needs it.
    if (Text::trimmed(typed).empty()) {
        return std::nullopt;
    }
    std::variant<StoreAddress, std::string> read = readStore(typed);
    if (std::string* sentence = std::get_if<std::string>(&read)) {
        return std::move(*sentence);
    }
    return std::nullopt;
}

std::optional<std::string> WooCommerceStrategy::currencyComplaint(std::string_view typed) {
    const std::string code = Text::trimmed(typed);
    // Compared by range, so only unaccented Latin letters pass. The length is in bytes: "€" is
    // three bytes in UTF-8 and would fit it, but fails this test. Either case is fine, as
    // currency() raises the code to upper case.
    const bool letters =
        std::all_of(code.begin(), code.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    if (code.empty() || (code.size() == 3 && letters)) {
        return std::nullopt;
    }
    return AccountSettings::quoted(code) + " is not a three-letter currency code, such as EUR.";
}

std::optional<std::string> WooCommerceStrategy::endpointAddress(std::string_view documentedURL,
                                                                std::string_view typedStore) {
    if (Text::trimmed(typedStore).empty()) {
        return std::nullopt;
    }
    const std::variant<StoreAddress, std::string> read = readStore(typedStore);
    const StoreAddress* store = std::get_if<StoreAddress>(&read);
    const std::optional<URLComponents> documented = URLComponents::make(documentedURL);
    // An address that cannot be read gives no result here and no message; the sentence for the
    // user comes from storeComplaint().
    if (!store || !documented) {
        return std::nullopt;
    }
    // Only the documented path is carried over. With a folder "shop" the report path becomes
    // /shop/wp-json/wc/v3/reports/sales, made by the same builder as the real request but without
    // its dates.
    const std::optional<URL> url = storeURL(*store, documented->path());
    return url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
}

WooCommerceStrategy::StoreAddress WooCommerceStrategy::storeAddress(const FetchContext& context) {
    const auto found = context.overrides.find(std::string(WooCommerceDescriptor::storeOverrideKey));
    // An override of blanks alone counts as not set and ends in the missing-address error below.
    if (found != context.overrides.end() && !Text::trimmed(found->second).empty()) {
        // The forms' own rule: a typed address that cannot be read is said so, never sent.
        const SettingField& field = WooCommerceDescriptor::descriptor().settings.front();
        if (std::optional<std::string> complaint =
                AccountSettings::complaint(field, found->second, &WooCommerceDescriptor::descriptor())) {
            throw AccountSettings::unreadable(provider, field, *complaint);
        }
        // Read a second time because the check above yields only a sentence, not the host, port
        // and folders.
        std::variant<StoreAddress, std::string> read = readStore(found->second);
        if (StoreAddress* store = std::get_if<StoreAddress>(&read)) {
            return std::move(*store);
        }
    }
    // The keys may well be stored; what is missing is the address, so the sentence says that.
    throw ProviderError::missingSetting(provider, "the store's address is not set. Add it as Store address in "
                                                  "Settings, Accounts, Edit, for example " +
                                                      std::string(WooCommerceDescriptor::exampleStoreHost) + ".");
}

std::string WooCommerceStrategy::storeHost(const FetchContext& context) {
    return storeAddress(context).host;
}

std::string WooCommerceStrategy::currency(const FetchContext& context) {
    const std::optional<std::string> code = AccountSettings::readable(
        WooCommerceDescriptor::descriptor(), WooCommerceDescriptor::currencyOverrideKey, context.overrides);
    // Without a readable override the amounts are labelled as US dollars. A typed "eur" is
    // reported as "EUR".
    return code ? Text::uppercased(*code) : "USD";
}

WooCommerceStrategy::Sales WooCommerceStrategy::sales(const HTTPResponse& response, const std::string& currency) {
    const std::optional<JSONValue> body = JSONValue::parse(response.bodyText());
    const std::optional<std::vector<JSONValue>> periods = body ? body->arrayOfObjects() : std::nullopt;
    // One error covers a body that is not JSON, one that is not a list of objects, and an empty
    // list. The call to front() below depends on the last test.
    if (!periods || periods->empty()) {
        throw ProviderError::parseFailed(provider, std::string(notAListOfPeriods));
    }
    // Only the first period is read. This refers to data owned by `periods`, which therefore has
    // to live until the metrics are built.
    const nlohmann::json& first = periods->front().json();

    Sales read;
    read.currency = currency;
    if (const std::optional<double> orders = BalanceJSON::number(first, "total_orders")) {
        read.orders = truncInt64(*orders);
    }
    // A missing total becomes 0 in these two fields, whereas in the metrics below its row is left
    // out.
    read.net = BalanceJSON::number(first, "net_sales").value_or(0);
    read.gross = BalanceJSON::number(first, "total_sales").value_or(0);

    read.metrics.push_back({"orders", "Orders", static_cast<double>(read.orders), SpendMetric::Kind::count, {}});
    // The table's order becomes the order of the metrics. Negated rows change sign here, so a
    // total_discount of 10 is stored as -10.
    for (const MetricRow& row : metricRows) {
        if (const std::optional<double> value = BalanceJSON::number(first, row.key)) {
            read.metrics.push_back({row.key, row.title, row.negated ? -*value : *value, row.kind, {}});
        }
    }
    // Leaves the average out when there are no orders, which also avoids dividing by zero. It is
    // based on net sales: 90 over 3 orders gives 30.
    if (read.orders > 0) {
        read.metrics.push_back({"average_order_value",
                                "Avg order value",
                                read.net / static_cast<double>(read.orders),
                                SpendMetric::Kind::money,
                                {}});
    }
    return read;
}

UsageSnapshot WooCommerceStrategy::fetch(const FetchContext& context) const {
    // Both halves are checked before any address is read or request sent. With neither stored, the
    // key is the one asked for.
    const std::optional<std::string> key = detail::trimmedCredential(context.secret);
    if (!key) {
        throw ProviderError::missingCredentials(provider, "Paste the WooCommerce consumer key.");
    }
    const std::optional<std::string> secret = detail::trimmedCredential(context.secondarySecret);
    if (!secret) {
        throw ProviderError::missingCredentials(provider, "Paste the consumer secret as well. Both halves are needed.");
    }
    const StoreAddress store = storeAddress(context);
    // Refers into `store`, so it is valid only as long as that is. It is the bare host, without
    // port or folders, and serves the error text and the account's identity.
    const std::string& host = store.host;
    const std::string code = currency(context);

    const detail::LocalDays localDays;
    const DateInterval window = context.windowRange();
    // The report is asked for by whole days, so both ends of the window become local day keys.
    // Where no local day can be found, the moment itself is used for the key.
    const std::string from = localDays.dashedKey(localDays.dayOf(window.start).value_or(window.start));
    const std::string to = localDays.dashedKey(localDays.dayOf(window.end()).value_or(window.end()));
    const std::optional<URL> url = reportURL(store, from, to);
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the report URL for " + host);
    }
    const std::optional<std::string> authorization = BasicCredentials::header(*key, *secret);
    if (!authorization) {
        throw ProviderError::parseFailed(provider, "could not build the request");
    }
    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {{"Authorization", *authorization}}, timeout));
    // Only 200 is read as a report. Any other status, even another success code such as 204,
    // becomes an error.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    Sales read = sales(response, code);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::woocommerce;
    snapshot.used = read.net;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // The account is identified by its store's host and currency code.
    snapshot.identity = AccountIdentity{std::nullopt, host, code};
    // The report gives totals for the window only, so today's value is 0 and the list of days is
    // empty. The day count is held to at least 1. Moving the metrics out leaves read.net and
    // read.orders intact, so they can be used in the same call.
    snapshot.spendSummary = context.windowSummary(SpendSummary(
        UsageUnit::usd, 0, 0, read.net, 0, std::max<int64_t>(context.windowDays, 1),
        std::to_string(read.orders) + " orders", "Volume", {}, "WooCommerce's own sales report, net of refunds", false,
        false, false, false, code, std::move(read.metrics)));
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
