// Dodo Payments' five extra lists, read concurrently, and the feed and recurring revenue built on them.
#include "Providers/DodoPayments/DodoRevenue.hpp"

#include "Concurrency/Task.hpp"
#include "Concurrency/TaskGroup.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/BestEffort.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/JSONNumber.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <system_error>
#include <utility>

namespace tw {
namespace {

using detail::RecurringRevenue;
using Objects = DodoRevenue::Objects;

// A null result is part of the contract: `isTrue` reads it as false, and `DodoRevenue::amount`
// reads a null currency as "USD".
const nlohmann::json* member(const JSONValue& object, std::string_view key) {
    return BalanceJSON::walk(&object.json(), {key});
}

// A missing text and a text that does not parse both end up absent. The feed builders then drop
// the row, while `mrrMovement` leaves out just the side (created or cancelled) whose date is
// absent.
std::optional<Date> dateOf(const JSONValue& object, std::string_view key) {
    const std::optional<std::string> text = object.string(key);
    return text ? ISO8601::parse(std::string_view(*text)) : std::nullopt;
}

// The entry's currency: the object's "currency" text, "USD" otherwise (the entry upper-cases it).
std::string currencyOf(const JSONValue& object) {
    return object.string("currency").value_or("USD");
}

// Strict on the JSON type: the text "true" or the number 1 counts as false, so a refund is titled
// partial only on a real boolean.
bool isTrue(const JSONValue& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

// `first` followed by `second`, absent lists counting as empty.
std::vector<const JSONValue*> subscriptionsOf(const DodoRevenue::Lists& lists) {
    // The pointers refer to the objects inside `lists`, so the result must not outlive `lists` or
    // be used after one of its vectors has changed. Active comes before cancelled, which
    // `activity` relies on when a later object overrides an earlier one.
    std::vector<const JSONValue*> all;
    for (const std::optional<Objects>* list : {&lists.active, &lists.cancelled}) {
        if (*list) {
            for (const JSONValue& object : **list) {
                all.push_back(&object);
            }
        }
    }
    return all;
}

// Starts `read` as a child of `group`; where the system refuses another thread, runs it here instead,
// so the list is still read, only not at the same time as the others.
void start(TaskGroup& group, std::function<void()> read) {
    try {
        // `read` is passed without a move, because the handler below still has to call it when the
        // thread is refused.
        group.add(read);
    } catch (const std::system_error&) {
        // An exception from this inline read leaves through `start` itself, not through the errors
        // that `waitAll` collects.
        read();
    }
}

std::optional<RecentActivity> failedPayment(const JSONValue& row, const std::map<std::string, std::string>& products) {
    const std::optional<std::string> id = row.string("payment_id");
    const std::optional<Date> at = dateOf(row, "created_at");
    if (!id || !at) {
        return std::nullopt;
    }
    std::string detail = "Card declined";
    if (const std::optional<std::string> subscription = row.string("subscription_id")) {
        // The fixed text gives way to the product name only when the row names a subscription that
        // `activity` found in the active or cancelled list.
        if (const auto named = products.find(*subscription); named != products.end()) {
            detail = named->second;
        }
    }
    // The prefix keeps the entry's id apart from that of a succeeded payment, which uses the bare
    // payment id: "p1" becomes "failed-p1". The amount stays positive, unlike that of refunds and
    // disputes, so the kind is what tells that the payment failed.
    return RecentActivity("failed-" + *id, "Payment failed", std::move(detail),
                          DodoRevenue::amount(member(row, "total_amount"), member(row, "currency")), currencyOf(row),
                          *at, RecentActivity::Kind::paymentFailed);
}

std::optional<RecentActivity> refund(const JSONValue& row) {
    const std::optional<std::string> id = row.string("refund_id");
    const std::optional<Date> at = dateOf(row, "created_at");
    if (!id || !at) {
        return std::nullopt;
    }
    // The amount is negated because the money leaves the account: 1250 minor units in USD become
    // -12.50.
    return RecentActivity(*id, isTrue(row, "is_partial") ? "Partial refund" : "Refund",
                          row.string("reason").value_or("Refunded"),
                          -DodoRevenue::amount(member(row, "amount"), member(row, "currency")), currencyOf(row), *at,
                          RecentActivity::Kind::refund);
}

std::optional<RecentActivity> dispute(const JSONValue& row) {
    const std::optional<std::string> id = row.string("dispute_id");
    const std::optional<Date> at = dateOf(row, "created_at");
    if (!id || !at) {
        return std::nullopt;
    }
    std::string status = row.string("dispute_status").value_or("dispute_opened");
    // One pass from left to right, so that a removal never joins the text around it into a new match.
    for (std::size_t found = status.find("dispute_"); found != std::string::npos;
         found = status.find("dispute_", found)) {
        // 8 is the length of "dispute_", so "dispute_opened" becomes "opened". The search resumes
        // where the text was cut: "disdispute_pute_won" is cut at position 3 to "dispute_won" and
        // stays so, as nothing from position 3 on matches.
        status.erase(found, 8);
    }
    return RecentActivity(*id, "Dispute " + status, "Chargeback",
                          -DodoRevenue::amount(member(row, "amount"), member(row, "currency")), currencyOf(row), *at,
                          RecentActivity::Kind::dispute);
}

std::optional<RecentActivity> cancellation(const JSONValue& subscription, Date since) {
    const std::optional<std::string> id = subscription.string("subscription_id");
    const std::optional<Date> at = dateOf(subscription, "cancelled_at");
    // The cancelled list is requested without a start date, unlike failed payments, refunds and
    // disputes, so older cancellations have to be dropped here. One at exactly `since` is kept.
    if (!id || !at || *at < since) {
        return std::nullopt;
    }
    const std::optional<RecurringRevenue::Monthly> monthly = DodoRevenue::monthlyValue(subscription);
    // A cancellation moves no money itself, so the amount is 0 and the loss goes into the last
    // argument: a subscription worth 29 a month gives -29. Without a monthly value the entry is
    // still made, in "USD" and with no monthly change.
    return RecentActivity("cancel-" + *id, "Subscription canceled",
                          subscription.string("product_name").value_or("Subscription"), 0,
                          monthly ? monthly->currency : "USD", *at, RecentActivity::Kind::canceled,
                          monthly ? std::optional<double>(-monthly->amount) : std::nullopt);
}

} // namespace

std::optional<Objects> DodoRevenue::page(std::string_view host, std::string_view path,
                                         const std::vector<URLQueryItem>& items, const std::string& key,
                                         const FetchContext& context) {
    // Expected failures return an absent list from inside the lambda, and the wrapper does the
    // same for errors thrown on the way. A cancelled refresh still passes through, which `fetch`
    // depends on.
    return detail::bestEffort([&]() -> std::optional<Objects> {
        URLComponents parts;
        parts.scheme = "https";
        parts.host = std::string(host);
        parts.setPath(path);
        std::vector<URLQueryItem> query{{"page_size", std::to_string(pageSize)}};
        // `activeSubscriptions` names its own page. Adding the default as well would put
        // "page_number" into the query twice.
        const bool paged = std::any_of(items.begin(), items.end(),
                                       [](const URLQueryItem& item) { return item.name == "page_number"; });
        if (!paged) {
            query.emplace_back("page_number", "0");
        }
        query.insert(query.end(), items.begin(), items.end());
        parts.queryItems = std::move(query);
        const std::optional<URL> url = parts.url();
        if (!url) {
            return std::nullopt;
        }
        const HTTPResponse response = context.send(
            ProviderHTTP::get(*url, {{"Authorization", "Bearer " + key}, {"Accept", "application/json"}}, 15));
        if (response.statusCode != 200) {
            return std::nullopt;
        }
        // The view borrows the response's bytes without copying them, so `response` has to stay
        // alive until the parse is done.
        const std::optional<JSONValue> body = JSONValue::parse(
            std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
        if (!body || !body->isObject()) {
            return std::nullopt;
        }
        // An object without a usable "items" list counts as read and empty, not as a failure. In
        // `activeSubscriptions` that means a count of 0, which ends the paging.
        return body->arrayOfObjects("items").value_or(Objects{});
    });
}

std::optional<Objects> DodoRevenue::activeSubscriptions(std::string_view host, const std::string& key,
                                                        const FetchContext& context) {
    Objects all;
    // The loop has no condition of its own; it ends through one of the returns inside, after
    // `activePageLimit` requests at the latest.
    for (std::size_t number = 0;; ++number) {
        std::optional<Objects> read =
            page(host, "/subscriptions", {{"status", "active"}, {"page_number", std::to_string(number)}}, key, context);
        // Only a failure on page 0 makes the list absent. If page 0 gave 100 objects and page 1
        // cannot be read, those 100 are returned.
        if (!read) {
            if (number == 0) {
                return std::nullopt;
            }
            return all;
        }
        const std::size_t count = read->size();
        all.insert(all.end(), std::make_move_iterator(read->begin()), std::make_move_iterator(read->end()));
        // A page that is not full is the last one: 250 subscriptions take three requests (100,
        // 100, 50), while exactly 200 take a third that comes back empty. The second test stops
        // after page number 9.
        if (count < pageSize || number + 1 >= activePageLimit) {
            return all;
        }
    }
}

DodoRevenue::Lists DodoRevenue::fetch(std::string_view host, Date since, const std::string& key,
                                      const FetchContext& context) {
    const std::string createdSince = ISO8601::string(since);
    Lists lists;
    std::vector<std::exception_ptr> errors;
    {
        // Each child writes only its own list, and nothing is read until all five have been joined.
        TaskGroup group;
        // The children hold references to `lists`, `createdSince` and the parameters, so they must
        // all have ended before this function returns.
        start(group, [&] {
            lists.failed =
                page(host, "/payments", {{"created_at_gte", createdSince}, {"status", "failed"}}, key, context);
        });
        start(group, [&] {
            lists.refunds =
                page(host, "/refunds", {{"created_at_gte", createdSince}, {"status", "succeeded"}}, key, context);
        });
        start(group, [&] {
            lists.disputes = page(host, "/disputes", {{"created_at_gte", createdSince}}, key, context);
        });
        start(group, [&] { lists.cancelled = page(host, "/subscriptions", {{"status", "cancelled"}}, key, context); });
        // This child reads its pages one after another, so it can take up to ten requests where
        // the others take one.
        start(group, [&] { lists.active = activeSubscriptions(host, key, context); });
        errors = group.waitAll();
    }
    // A read only throws when the refresh was cancelled; that ends the fetch instead of leaving a
    // partial result that would be stored as a success.
    for (const std::exception_ptr& error : errors) {
        if (error) {
            // The first error in the collected order ends the fetch; further ones are dropped.
            std::rethrow_exception(error);
        }
    }
    // Covers a cancellation that no child reported, for example one that arrives after the last
    // read has finished.
    Task::checkCancellation();
    return lists;
}

double DodoRevenue::amount(const nlohmann::json* value, const nlohmann::json* currency) {
    const std::string code = currency != nullptr && currency->is_string() ? currency->get<std::string>() : "USD";
    // The currency goes along because it decides how minor units turn into major ones: 1999 in USD
    // is 19.99.
    return Money::fromMinorUnits(JSONNumber::parse(value).value_or(0), code);
}

std::optional<RecurringRevenue::Monthly> DodoRevenue::monthlyValue(const JSONValue& subscription) {
    // A missing price gives no value rather than 0, so `mrr` does not count such a subscription as
    // active.
    const std::optional<double> price = JSONNumber::parse(member(subscription, "recurring_pre_tax_amount"));
    if (!price) {
        return std::nullopt;
    }
    // `mrr` and `mrrMovement` compare currencies exactly, so without the upper-casing a
    // subscription in "usd" would be missed when "USD" is asked for.
    const std::string currency = Text::asciiUppercased(currencyOf(subscription));
    const std::optional<std::string> interval = subscription.string("payment_frequency_interval");
    const std::optional<std::string> lowered = interval ? std::optional(Text::lowercased(*interval)) : std::nullopt;
    // The factor turns the price of one billing period into a monthly one: with a factor of 1/12,
    // a price of 12000 minor units in USD is worth 10 a month.
    const double factor =
        RecurringRevenue::monthlyFactor(lowered, JSONNumber::parse(member(subscription, "payment_frequency_count")));
    return RecurringRevenue::finiteMonthly(factor * Money::fromMinorUnits(*price, currency), currency);
}

RecurringRevenue DodoRevenue::mrr(const Objects& subscriptions, std::string_view currency) {
    RecurringRevenue total;
    for (const JSONValue& subscription : subscriptions) {
        const std::optional<RecurringRevenue::Monthly> monthly = monthlyValue(subscription);
        // Other currencies are left out, not converted: with USD asked for, subscriptions worth 29
        // USD, 10 USD and 20 EUR give 39 and a count of 2.
        if (monthly && monthly->currency == currency) {
            total.mrr += monthly->amount;
            total.active = saturatingAdd(total.active, 1);
        }
    }
    return total;
}

RecurringRevenue::Movement DodoRevenue::mrrMovement(const Lists& lists, std::string_view currency, Date since,
                                                    const Calendar& calendar) {
    RecurringRevenue::Movement movement;
    // One subscription can count on two days: worth 29, created on the 3rd and cancelled on the
    // 20th, both in the window, it adds 29 to `new_` on the 3rd and 29 to `churned` on the 20th.
    for (const JSONValue* subscription : subscriptionsOf(lists)) {
        const std::optional<RecurringRevenue::Monthly> monthly = monthlyValue(*subscription);
        if (!monthly || monthly->currency != currency) {
            continue;
        }
        const std::optional<Date> created = dateOf(*subscription, "created_at");
        // The exact time is compared with `since` before it is reduced to its day; reducing first
        // could drop a creation later on the window's first day if `since` is not a midnight.
        const std::optional<Date> createdDay =
            created && *created >= since ? calendar.startOfDay(*created) : std::nullopt;
        if (createdDay) {
            movement[*createdDay].new_ += monthly->amount;
        }
        const std::optional<Date> cancelled = dateOf(*subscription, "cancelled_at");
        const std::optional<Date> cancelledDay =
            cancelled && *cancelled >= since ? calendar.startOfDay(*cancelled) : std::nullopt;
        if (cancelledDay) {
            // The loss is summed as a positive number here, whereas the feed's cancellation entry
            // carries it negated.
            movement[*cancelledDay].churned += monthly->amount;
        }
    }
    return movement;
}

std::optional<RecentActivity> DodoRevenue::payment(const JSONValue& row, const std::map<std::string, double>& monthly,
                                                   const std::map<std::string, std::string>& products) {
    const std::optional<std::string> id = row.string("payment_id");
    const std::optional<Date> at = dateOf(row, "created_at");
    if (!id || !at) {
        return std::nullopt;
    }
    const double value = amount(member(row, "total_amount"), member(row, "currency"));
    const std::optional<std::string> subscription = row.string("subscription_id");
    // An empty subscription id is treated like a missing one, so the payment counts as one-time.
    if (!subscription || subscription->empty()) {
        return RecentActivity(*id, "Payment", "One-time payment", value, currencyOf(row), *at,
                              RecentActivity::Kind::payment);
    }
    const auto named = products.find(*subscription);
    std::string detail = named == products.end() ? "Subscription" : named->second;
    // An absent "charge_type" compares unequal, so every subscription payment not marked as a
    // renewal becomes a new subscription. A renewal carries no monthly amount, since it adds no
    // recurring revenue.
    if (row.string("charge_type") == "renewal") {
        return RecentActivity(*id, "Renewal", std::move(detail), value, currencyOf(row), *at,
                              RecentActivity::Kind::renewal);
    }
    const auto worth = monthly.find(*subscription);
    // The amount is what was paid, the last argument what the subscription is worth a month: a
    // payment of 120 for a yearly plan can carry 10. It is absent when the subscription is in
    // neither list or has no price.
    return RecentActivity(*id, "New subscription", std::move(detail), value, currencyOf(row), *at,
                          RecentActivity::Kind::newSubscription,
                          worth == monthly.end() ? std::nullopt : std::optional<double>(worth->second));
}

std::vector<RecentActivity> DodoRevenue::activity(const Objects& payments, const Lists& lists, Date since) {
    std::map<std::string, double> monthly;
    std::map<std::string, std::string> products;
    // A later object with the same id overrides an earlier one, absences included.
    for (const JSONValue* subscription : subscriptionsOf(lists)) {
        const std::optional<std::string> id = subscription->string("subscription_id");
        if (!id) {
            continue;
        }
        if (const std::optional<RecurringRevenue::Monthly> value = monthlyValue(*subscription)) {
            monthly[*id] = value->amount;
        } else {
            // Without this, a subscription priced in the active list but not in the cancelled one
            // would keep its earlier amount.
            monthly.erase(*id);
        }
        if (const std::optional<std::string> name = subscription->string("product_name")) {
            products[*id] = *name;
        } else {
            products.erase(*id);
        }
    }

    std::vector<RecentActivity> entries;
    // Rows without an id or a readable date arrive here as absent and are skipped, so one bad row
    // does not cost the rest of the feed.
    const auto keep = [&](std::optional<RecentActivity> entry) {
        if (entry) {
            entries.push_back(std::move(*entry));
        }
    };
    for (const JSONValue& row : payments) {
        keep(payment(row, monthly, products));
    }
    // `value_or` returns a copy of the list, which the loop keeps alive until it ends.
    for (const JSONValue& row : lists.failed.value_or(Objects{})) {
        keep(failedPayment(row, products));
    }
    for (const JSONValue& row : lists.refunds.value_or(Objects{})) {
        keep(refund(row));
    }
    for (const JSONValue& row : lists.disputes.value_or(Objects{})) {
        keep(dispute(row));
    }
    for (const JSONValue& subscription : lists.cancelled.value_or(Objects{})) {
        keep(cancellation(subscription, since));
    }
    // The comparison must stay strict: with `>=`, two entries of the same time would each sort
    // before the other, which the sort does not allow.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RecentActivity& a, const RecentActivity& b) { return a.at > b.at; });
    return entries;
}

} // namespace tw
