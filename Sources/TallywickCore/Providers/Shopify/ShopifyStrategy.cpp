// The Shopify fetch: token and shop host, the daily sales report, its per-day series and window
// figures, and the newest orders as a feed.
#include "Providers/Shopify/ShopifyStrategy.hpp"

#include "Foundation/ISO8601Format.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/BestEffort.hpp"
#include "Providers/Shared/EchoedSecrets.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/GraphQLQuery.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TypedAddress.hpp"
#include "Providers/Shopify/ShopifyDescriptor.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <utility>

namespace tw {
namespace {

// Reads a shop's sales with one required GraphQL call and its newest orders with a second,
// optional one, and folds both into a snapshot. fetch settles the token and the host first, so
// nothing is sent while either is unusable. sales then turns the report into window totals and raw
// day entries, series lays those entries on the local calendar, and fetchRecentOrders supplies the
// feed. A sales reply other than 200 ends the fetch with an error, while such an orders reply only
// leaves the feed absent.
const std::string provider(ShopifyDescriptor::providerName);
constexpr double timeout = 15;
constexpr std::size_t recentOrderCount = 6;

// A report figure: a JSON number or a text that reads whole as one. Unlike the lenient reader, a
// boolean is no figure.
std::optional<double> figure(const nlohmann::json* value) {
    // A column the row lacks arrives as a null pointer. It gives no figure, which sales keeps
    // apart from a reported 0.
    if (value == nullptr || value->is_boolean()) {
        return std::nullopt;
    }
    return JSONNumber::parse(value);
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    return BalanceJSON::walk(&object, {key});
}

// {"query": text} as the JSON writer writes it, and the POST that carries it with the shop's token.
HTTPRequest graphQLRequest(const URL& url, const std::string& query, const std::string& token) {
    // The query holds quotation marks and line breaks. Going through the encoder escapes them,
    // where plain concatenation would give invalid JSON.
    const std::string body = JSONEncoder().encode(std::map<std::string, std::string>{{"query", query}});
    return ProviderHTTP::post(url, std::vector<uint8_t>(body.begin(), body.end()), {{"X-Shopify-Access-Token", token}},
                              timeout);
}

// "1 item", "3 items", or nothing for a count below one.
std::optional<std::string> itemsPart(const nlohmann::json& node) {
    const std::optional<double> read = JSONNumber::parse(member(node, "subtotalLineItemsQuantity"));
    if (!read) {
        return std::nullopt;
    }
    // The fraction is cut before the test, so 0.9 gives nothing and 1.9 reads "1 item".
    const int64_t items = truncInt64(*read);
    if (items < 1) {
        return std::nullopt;
    }
    return items == 1 ? std::string("1 item") : std::to_string(items) + " items";
}

// "PARTIALLY_REFUNDED" reads "Partially refunded".
std::optional<std::string> statusPart(const nlohmann::json& node) {
    const std::optional<std::string> status = BalanceJSON::string(node, "displayFinancialStatus");
    if (!status || status->empty()) {
        return std::nullopt;
    }
    std::string words = Text::lowercased(*status);
    std::replace(words.begin(), words.end(), '_', ' ');
    // The first character may take several bytes, so its own size, not 1, decides where the rest
    // begins.
    const std::string first = Text::firstCharacter(words);
    return Text::uppercased(first) + words.substr(first.size());
}

std::optional<RecentActivity> recentOrder(const nlohmann::json& node) {
    const std::optional<std::string> id = BalanceJSON::string(node, "id");
    const std::optional<std::string> name = BalanceJSON::string(node, "name");
    const std::optional<std::string> created = BalanceJSON::string(node, "createdAt");
    const std::optional<Date> at = created ? ISO8601Format::parseInternetDateTime(*created) : std::nullopt;
    const std::optional<double> amount = BalanceJSON::number(node, "currentTotalPriceSet", "shopMoney", "amount");
    // An order without an id, name, readable time or amount is dropped whole. The detail text and
    // the currency have fallbacks and never cost an order its place.
    if (!id || !name || !at || !amount) {
        return std::nullopt;
    }
    std::string detail;
    // The separator goes in only when something precedes it: "3 items · Paid" with both parts,
    // "Paid" with the status alone.
    for (const std::optional<std::string>& part : {itemsPart(node), statusPart(node)}) {
        if (part) {
            detail += (detail.empty() ? "" : " · ") + *part;
        }
    }
    const std::string currency =
        BalanceJSON::string(node, "currentTotalPriceSet", "shopMoney", "currencyCode").value_or("USD");
    return RecentActivity(*id, *name, std::move(detail), *amount, currency, *at, RecentActivity::Kind::payment);
}

// The window figures: one per column that some row carried, money rounded to the currency's minor
// unit, then the average order value when there were orders.
std::vector<SpendMetric> windowMetrics(const std::map<std::string, double>& totals, const std::string& currency) {
    std::vector<SpendMetric> metrics;
    // Walking the columns, not the map, keeps the metrics in the declared order instead of
    // alphabetical order. A column that no row carried is left out, not shown as 0.
    for (const ShopifyStrategy::Column& column : ShopifyStrategy::columns) {
        const auto found = totals.find(std::string(column.column));
        if (found == totals.end()) {
            continue;
        }
        const double value =
            column.kind == SpendMetric::Kind::money ? Money::round(found->second, currency) : found->second;
        metrics.push_back({std::string(column.column), std::string(column.title), value, column.kind, std::nullopt});
    }
    const auto gross = totals.find("gross_sales");
    const auto orders = totals.find("orders");
    // The test for more than 0 orders keeps the division below defined.
    if (gross != totals.end() && orders != totals.end() && orders->second > 0) {
        const auto discounts = totals.find("discounts");
        // Discounts are added, so a report that gives them as negative amounts lowers the result:
        // gross 200, discounts -20 and 6 orders make 180 / 6 = 30. The totals used here are the
        // unrounded ones.
        const double discounted = gross->second + (discounts == totals.end() ? 0 : discounts->second);
        // The two ids are the keys under which sales stores each day's numerator and order count,
        // so they have to be renamed together with those.
        metrics.push_back({"average_order_value", "Avg order value", discounted / orders->second,
                           SpendMetric::Kind::money, std::vector<std::string>{"order_value", "orders"}});
    }
    return metrics;
}

} // namespace

std::string ShopifyStrategy::shopDomain(const FetchContext& context) {
    std::string typed;
    // An override that is present decides alone, even when it is empty. The second typed value is
    // read only when the override is absent.
    if (const auto found = context.overrides.find(std::string(ShopifyDescriptor::shopOverrideKey));
        found != context.overrides.end()) {
        typed = found->second;
    } else if (context.secondarySecret) {
        typed = *context.secondarySecret;
    }
    const std::string host = ShopifyDescriptor::shopHost(typed);
    // shopComplaint has nothing to say about a blank text, so without this test an empty host
    // would pass and be returned.
    if (host.empty()) {
        const std::string domain(ShopifyDescriptor::shopDomain);
        throw ProviderError::missingSetting(provider, "the shop's domain is not set. Add its " + domain +
                                                          " address as Shop domain in Settings, Accounts, Edit.");
    }
    if (std::optional<std::string> complaint = ShopifyDescriptor::shopComplaint(typed)) {
        throw AccountSettings::unreadable(provider, ShopifyDescriptor::descriptor().settings.front(), *complaint);
    }
    return host;
}

// Looks for one readable sentence, from the most specific place to the least: "errors" as a text,
// the message of its first entry, its first field with a text, then a top-level "error" or
// "message". Nothing is returned for a body that is not a JSON object or holds no such text, and
// fetch then keeps the body as it came.
std::optional<std::string> ShopifyStrategy::errorMessage(const HTTPResponse& response) {
    const std::optional<JSONValue> body = JSONValue::parse(response.bodyText());
    if (!body || !body->isObject()) {
        return std::nullopt;
    }
    const nlohmann::json& root = body->json();
    const auto text = [](const nlohmann::json& node) -> std::optional<std::string> {
        // A blank text counts as no message, so the search goes on. A usable one is returned
        // untrimmed.
        if (node.is_string() && !Text::trimmed(node.get<std::string>()).empty()) {
            return node.get<std::string>();
        }
        return std::nullopt;
    };
    if (const auto errors = root.find("errors"); errors != root.end()) {
        if (std::optional<std::string> said = text(*errors)) {
            return said;
        }
        if (errors->is_array() && !errors->empty() && errors->front().is_object()) {
            if (const auto message = errors->front().find("message"); message != errors->front().end()) {
                if (std::optional<std::string> said = text(*message)) {
                    return said;
                }
            }
        }
        if (errors->is_object()) {
            for (const auto& [field, value] : errors->items()) {
                // Either a list or a bare value is accepted: {"shop": ["is invalid"]} reads "shop
                // is invalid". An empty list stands for itself, is no text, and lets the next
                // field be tried.
                const nlohmann::json& first = value.is_array() && !value.empty() ? value.front() : value;
                if (std::optional<std::string> said = text(first)) {
                    return field + " " + *said;
                }
            }
        }
    }
    // Also reached when "errors" was there but held no usable text.
    for (const char* key : {"error", "message"}) {
        if (const auto found = root.find(key); found != root.end()) {
            if (std::optional<std::string> said = text(*found)) {
                return said;
            }
        }
    }
    return std::nullopt;
}

std::string ShopifyStrategy::query(int64_t days) {
    std::string statement = "FROM sales SHOW ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        statement += (i == 0 ? "" : ", ") + std::string(columns[i].column);
    }
    // Today is one of the days, so the start lies days - 1 back: 7 gives "SINCE -6d", which spans
    // seven days. A count of 1 or less gives "-0d", today alone.
    statement +=
        " GROUP BY day SINCE -" + std::to_string(std::max<int64_t>(days - 1, 0)) + "d UNTIL today ORDER BY day";
    // The statement sits inside a quoted GraphQL string without being escaped, so column names
    // must not contain quotation marks or backslashes.
    return "{ shop { currencyCode }\n  shopifyqlQuery(query: \"" + statement +
           "\") {\n    tableData { columns { name dataType } rows }\n    parseErrors\n  } }";
}

const std::string& ShopifyStrategy::ordersQuery() {
    // Sorting by creation time in reverse puts the newest orders first, so the limit cuts off the
    // oldest.
    static const std::string text = "{ orders(first: " + std::to_string(recentOrderCount) +
                                    ", sortKey: CREATED_AT, reverse: true) {\n    nodes { id name createdAt "
                                    "displayFinancialStatus subtotalLineItemsQuantity\n      currentTotalPriceSet { "
                                    "shopMoney { amount currencyCode } } } } }";
    return text;
}

ShopifyStrategy::Sales ShopifyStrategy::sales(const HTTPResponse& response) {
    const BalanceJSON::Object root = GraphQLQuery::object(response, provider);
    const nlohmann::json* parseErrors = BalanceJSON::walk(&root, {"data", "shopifyqlQuery", "parseErrors"});
    // A rejected statement can come back in a reply with status 200, where the status test in
    // fetch does not see it. Testing it before the rows gives this error instead of the less exact
    // one about missing rows.
    if (parseErrors != nullptr && parseErrors->is_array() && !parseErrors->empty()) {
        throw ProviderError::parseFailed(provider, "Shopify rejected the sales query");
    }
    const std::vector<const BalanceJSON::Object*> rows =
        GraphQLQuery::objects(root, {"data", "shopifyqlQuery", "tableData", "rows"});
    // No rows at all is treated as a failed report, so it is never shown as a window with zero
    // sales.
    if (rows.empty()) {
        throw ProviderError::parseFailed(provider, "the sales report came back with no rows");
    }

    Sales read;
    read.currency = BalanceJSON::string(root, "data", "shop", "currencyCode").value_or("USD");
    double net = 0;
    double total = 0;
    std::map<std::string, double> totals;
    for (const BalanceJSON::Object* row : rows) {
        const double rowNet = JSONNumber::parse(member(*row, "net_sales")).value_or(0);
        net += rowNet;
        total += JSONNumber::parse(member(*row, "total_sales")).value_or(0);
        // The addition stops at the 64-bit limit, because signed overflow would be undefined.
        read.orders = saturatingAdd(read.orders, truncInt64(JSONNumber::parse(member(*row, "orders")).value_or(0)));

        std::map<std::string, double> values;
        for (const Column& column : columns) {
            const std::string key(column.column);
            // An entry in totals appears only once some row has a figure for the column.
            // windowMetrics relies on this to tell an absent column from one that sums to 0.
            if (const std::optional<double> value = figure(member(*row, key))) {
                values[key] = *value;
                totals[key] += *value;
            }
        }
        // The day's numerator for the average order value, by the same rule as the window's. It
        // goes into the day's values and not into totals, so it does not become a window metric
        // itself.
        if (const auto gross = values.find("gross_sales"); gross != values.end()) {
            const auto discounts = values.find("discounts");
            values["order_value"] = gross->second + (discounts == values.end() ? 0 : discounts->second);
        }
        // A row without a day still counts in the totals above but gets no day entry. The values
        // are moved here, so this has to stay their last use.
        if (std::optional<std::string> day = BalanceJSON::string(*row, "day"); day && !day->empty()) {
            read.daily.push_back({std::move(*day), rowNet, std::move(values)});
        }
    }
    // Rounded once, after adding: rounding each row first would let the small differences pile up.
    read.totalSales = Money::round(total, read.currency);
    read.netSales = Money::round(net, read.currency);
    read.metrics = windowMetrics(totals, read.currency);
    return read;
}

std::vector<DailySpend> ShopifyStrategy::series(const std::vector<Sales::Day>& days, int64_t count, Date now,
                                                const Calendar& calendar) {
    const detail::LocalDays localDays(calendar);
    detail::LocalDays::Sums net;
    std::map<Date, std::map<std::string, double>> metrics;
    for (const Sales::Day& entry : days) {
        // Ten characters hold the date, so "2026-03-05T00:00:00" is read as "2026-03-05". A row
        // whose day cannot be read is left out of the series.
        const std::optional<Date> day = localDays.dayFromDashedKey(Text::prefixCharacters(entry.day, 10));
        if (!day) {
            continue;
        }
        net[*day] += entry.net;
        // Creates the day's entry even when the row has no metrics, so the emptiness test below
        // means that no day was readable. Rows falling on the same day add up, here and in net.
        std::map<std::string, double>& merged = metrics[*day];
        for (const auto& [id, value] : entry.metrics) {
            merged[id] += value;
        }
    }
    // An empty series says that no day could be placed, which a window full of zeros would hide.
    if (metrics.empty()) {
        return {};
    }
    std::vector<DailySpend> series;
    // The window decides which days appear: a day without a row gets 0 and no metrics, and a row
    // outside the window is dropped.
    for (const Date day : localDays.window(now, count)) {
        const auto found = metrics.find(day);
        series.push_back({day, detail::LocalDays::sum(net, day), 0,
                          found == metrics.end() ? std::nullopt : std::optional(found->second)});
    }
    return series;
}

std::optional<std::vector<RecentActivity>> ShopifyStrategy::recentOrders(const HTTPResponse& response) {
    const std::optional<nlohmann::json> root = detail::parseJSON(response.bodyText());
    if (!root || !root->is_object()) {
        return std::nullopt;
    }
    const nlohmann::json* list = BalanceJSON::walk(&*root, {"data", "orders", "nodes"});
    const std::vector<const BalanceJSON::Object*> nodes = GraphQLQuery::objects(*root, {"data", "orders", "nodes"});
    // The number of objects has to match the raw list, so a list with a stray non-object entry is
    // refused whole. An empty list passes and gives an empty feed, which is not the same as an
    // absent one.
    if (list == nullptr || !list->is_array() || nodes.size() != list->size()) {
        return std::nullopt;
    }
    std::vector<RecentActivity> feed;
    for (const BalanceJSON::Object* node : nodes) {
        // One order that cannot be read is skipped and the others stay.
        if (std::optional<RecentActivity> order = recentOrder(*node)) {
            feed.push_back(std::move(*order));
        }
    }
    return feed;
}

std::optional<std::vector<RecentActivity>> ShopifyStrategy::fetchRecentOrders(const URL& url, const std::string& token,
                                                                              const FetchContext& context) {
    return detail::bestEffort([&]() -> std::optional<std::vector<RecentActivity>> {
        const HTTPResponse response = context.send(graphQLRequest(url, ordersQuery(), token));
        // Here another status means no feed, not a mapped error as in fetch, so the sales already
        // read are kept.
        if (response.statusCode != 200) {
            return std::nullopt;
        }
        return recentOrders(response);
    });
}

UsageSnapshot ShopifyStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Shopify Admin API access token."); });
    const std::string host = shopDomain(context);
    const int64_t days = context.daysToFetch();

    const std::optional<URL> url =
        URL::make("https://" + host + "/admin/api/" + std::string(ShopifyDescriptor::apiVersion) + "/graphql.json");
    // The token goes wherever this URL points, so the host the URL parser sees has to equal the
    // one that was checked.
    if (!url || url->host() != host) {
        throw ProviderError::parseFailed(provider, "could not build the GraphQL URL for " + host);
    }
    const HTTPResponse response = context.send(graphQLRequest(*url, query(days), token));
    if (response.statusCode != 200) {
        // No redaction rule knows the shop's token header, so a reply that echoes the request has the
        // token blanked out before any excerpt of it is quoted.
        HTTPResponse answer = detail::withoutEchoedSecrets(response, {token});
        // The service's own sentence, where its body has one, reads better than the body as sent.
        if (const std::optional<std::string> message = errorMessage(answer)) {
            answer.body.assign(message->begin(), message->end());
        }
        throw ProviderHTTP::mapStatus(provider, answer, context.now);
    }
    Sales read = sales(response);
    const Calendar calendar = Calendar::tallywick();
    std::vector<DailySpend> daily = series(read.daily, days, context.now, calendar);
    // Sent only after the sales report has been read, so a rejected report costs no second
    // request.
    std::optional<std::vector<RecentActivity>> recent = fetchRecentOrders(*url, token, context);

    // Taken from the same calendar and time as the series, so that comparing day starts for
    // equality finds today's entry. With an empty series today's value stays 0.
    const Date today = detail::LocalDays(calendar).today(context.now);
    double todayValue = 0;
    for (const DailySpend& day : daily) {
        if (day.day == today) {
            todayValue = day.value;
        }
    }

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::shopify;
    // Net sales of the whole window, not of today; today's value goes into the summary. It comes
    // from all rows, so it can differ from the sum of the series when a row's day was unreadable.
    snapshot.used = read.netSales;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, host, read.currency};
    // The daily series is moved in here, so the search for today's value has to come first. The
    // unit stays usd for every shop, and the currency the shop reported travels beside it.
    snapshot.spendSummary = context.windowSummary(
        SpendSummary(UsageUnit::usd, todayValue, 0, read.netSales, 0, days, std::to_string(read.orders) + " orders",
                     "Volume", std::move(daily), "Shopify's own sales report, net of discounts and returns", false,
                     false, false, std::nullopt, read.currency, std::move(read.metrics), std::move(recent)));
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
