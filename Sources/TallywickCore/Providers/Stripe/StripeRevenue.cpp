// Stripe's events and subscriptions: paging, feed entries, monthly values and recurring revenue.
#include "Providers/Stripe/StripeRevenue.hpp"

#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/BestEffort.hpp"
#include "Providers/Shared/CapitalizedWords.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Stripe/StripeDescriptor.hpp"
#include "Providers/Stripe/StripeList.hpp"

#include <string_view>
#include <utility>

namespace tw {
namespace {

using detail::RecurringRevenue;

// A major-unit amount of `object` under `key`: 0 when absent or not a number.
double money(const JSONValue& object, std::string_view key, std::string_view currency) {
    // The currency sets how many minor units make a major one, so callers pass the object's own
    // code: 1250 in usd gives 12.5.
    return Money::fromMinorUnits(BalanceJSON::number(object.json(), key).value_or(0), currency);
}

// The fallback is used only when no text is found; an empty text is returned as it is.
std::string textOr(const JSONValue& object, std::string_view key, std::string fallback) {
    return object.string(key).value_or(std::move(fallback));
}

// Unwraps a nested Stripe list, an object whose rows sit in its own "data" array. A missing list,
// a missing array and an empty one all give the same absent result.
std::optional<JSONValue> firstObject(const JSONValue& object, std::string_view list) {
    const std::optional<JSONValue> holder = object.object(list);
    const std::optional<std::vector<JSONValue>> data = holder ? holder->arrayOfObjects("data") : std::nullopt;
    if (!data || data->empty()) {
        return std::nullopt;
    }
    return data->front();
}

// What subscriptionEntry and moneyEntry decide about an event; activity adds the id, the time and
// the default currency. The amount is in major units and signed, negative for refunds and
// disputes.
struct Entry {
    std::string title;
    std::string detail;
    double amount = 0;
    RecentActivity::Kind kind = RecentActivity::Kind::payment;
    // The signed change in monthly revenue. When absent, mrrMovement passes the entry over, as it
    // does for trial starts and all of moneyEntry's results.
    std::optional<double> mrrDelta;
    std::optional<std::string> currency; // the object's currency when absent
};

// The entries of the three subscription event types, valued at the subscription's monthly value.
std::optional<Entry> subscriptionEntry(std::string_view type, const JSONValue& subscription,
                                       const std::optional<JSONValue>& previous) {
    const std::optional<RecurringRevenue::Monthly> monthly = StripeRevenue::monthlyValue(subscription);
    const std::optional<double> value = monthly ? std::optional<double>(monthly->amount) : std::nullopt;
    Entry entry;
    entry.detail = StripeRevenue::planNameSubscription(subscription);
    // The amount is in the currency monthlyValue settled on, so that code must go with it rather
    // than the one on the subscription.
    if (monthly) {
        entry.currency = monthly->currency;
    }
    const std::optional<std::string> status = subscription.string("status");
    if (type == "customer.subscription.created") {
        // A trial brings in nothing yet, so amount and change are left unset. The gain is booked
        // when the trial converts; booking it here as well would count it twice.
        if (status == "trialing") {
            entry.title = "Trial started";
            entry.kind = RecentActivity::Kind::trialStarted;
            return entry;
        }
        entry.title = "New subscription";
        entry.amount = value.value_or(0);
        entry.kind = RecentActivity::Kind::newSubscription;
        // A subscription that cannot be valued shows an amount of 0 but leaves the change absent,
        // so it adds no movement.
        entry.mrrDelta = value;
        return entry;
    }
    if (type == "customer.subscription.updated") {
        // Stripe's previous attributes hold only the fields an update changed. A status going from
        // "trialing" to "active" passes; a change of quantity alone has no earlier status and is
        // dropped.
        const std::optional<std::string> before = previous ? previous->string("status") : std::nullopt;
        if (before != "trialing" || status != "active") {
            return std::nullopt;
        }
        entry.title = "Trial converted";
        entry.amount = value.value_or(0);
        entry.kind = RecentActivity::Kind::trialConverted;
        entry.mrrDelta = value;
        return entry;
    }
    // Reached for the deleted type, the only other one activity sends here. The amount stays 0 and
    // the loss is in the change alone: a plan worth 20 a month gives -20.
    entry.title = "Subscription canceled";
    entry.kind = RecentActivity::Kind::canceled;
    if (value) {
        entry.mrrDelta = -*value;
    }
    return entry;
}

// The entry of every other event type the feed shows.
std::optional<Entry> moneyEntry(std::string_view type, const JSONValue& object, std::string_view currency) {
    using Kind = RecentActivity::Kind;
    if (type == "charge.succeeded") {
        // A charge that pays an invoice is shown by the invoice's own event.
        if (object.value("invoice")) {
            return std::nullopt;
        }
        return Entry{"Payment",
                     textOr(object, "description", "One-off charge"),
                     money(object, "amount", currency),
                     Kind::payment,
                     std::nullopt,
                     std::nullopt};
    }
    if (type == "invoice.paid") {
        // Invoices with another reason, or none, are dropped. A subscription's first invoice is
        // one of these, and its start is already shown by the created event.
        if (object.string("billing_reason") != "subscription_cycle") {
            return std::nullopt;
        }
        return Entry{"Renewal",
                     StripeRevenue::planNameInvoice(object),
                     money(object, "amount_paid", currency),
                     Kind::renewal,
                     std::nullopt,
                     std::nullopt};
    }
    if (type == "invoice.payment_failed") {
        // The amount due is shown as a positive figure although nothing was collected; the kind is
        // what marks it as a failure.
        return Entry{"Payment failed",
                     StripeRevenue::planNameInvoice(object),
                     money(object, "amount_due", currency),
                     Kind::paymentFailed,
                     std::nullopt,
                     std::nullopt};
    }
    if (type == "charge.refunded") {
        // Negated because the money goes back: 500 refunded in usd gives -5.
        return Entry{"Refund",
                     textOr(object, "description", "Charge refunded"),
                     -money(object, "amount_refunded", currency),
                     Kind::refund,
                     std::nullopt,
                     std::nullopt};
    }
    // The object of this event is the dispute itself, so reason and amount are the dispute's and
    // not the charge's.
    if (type == "charge.dispute.created") {
        return Entry{"Dispute opened",
                     textOr(object, "reason", "Chargeback"),
                     -money(object, "amount", currency),
                     Kind::dispute,
                     std::nullopt,
                     std::nullopt};
    }
    if (type == "payout.paid") {
        return Entry{"Payout",     "Sent to your bank", money(object, "amount", currency),
                     Kind::payout, std::nullopt,        std::nullopt};
    }
    return std::nullopt;
}

} // namespace

// A URL that cannot be formed, a status other than 200 and a body that is not an object all come
// back as absent, so list cannot tell why a page is missing.
std::optional<JSONValue> StripeRevenue::get(std::string_view path, const std::vector<URLQueryItem>& items,
                                            const std::string& key, const FetchContext& context) {
    return detail::bestEffort([&]() -> std::optional<JSONValue> {
        std::optional<URLComponents> parts = URLComponents::make(StripeDescriptor::apiAddress(path));
        if (!parts) {
            return std::nullopt;
        }
        parts->queryItems = items;
        const std::optional<URL> url = parts->url();
        if (!url) {
            return std::nullopt;
        }
        const HTTPResponse response = context.send(
            ProviderHTTP::get(*url, {{"Authorization", "Bearer " + key}, {"Accept", "application/json"}}, 15));
        if (response.statusCode != 200) {
            return std::nullopt;
        }
        return detail::StripeList::object(response);
    });
}

std::optional<StripeRevenue::Events> StripeRevenue::list(std::string_view path, const std::vector<URLQueryItem>& items,
                                                         std::size_t pageLimit, const std::string& key,
                                                         const FetchContext& context) {
    Events events;
    std::optional<std::string> cursor;
    // The loop has no condition of its own and ends through the returns inside. The counter covers
    // pages actually read, not requests made.
    for (std::size_t pages = 0;;) {
        // Copied afresh for each page, so that only the latest cursor is sent and earlier ones do
        // not pile up.
        std::vector<URLQueryItem> query = items;
        if (cursor) {
            query.emplace_back("starting_after", *cursor);
        }
        const std::optional<JSONValue> page = get(path, query, key, context);
        if (!page) {
            // With nothing read the whole list is absent; after at least one page, the rows so far
            // are kept and marked as cut short.
            if (pages == 0) {
                return std::nullopt;
            }
            events.truncated = true;
            return events;
        }
        ++pages;
        std::vector<JSONValue> data = page->arrayOfObjects("data").value_or(std::vector<JSONValue>{});
        // Must come before the rows are moved out below, because the cursor is the id of the last
        // row in this page's data.
        std::optional<std::string> next = detail::StripeList::nextCursor(*page, data);
        events.list.insert(events.list.end(), std::make_move_iterator(data.begin()),
                           std::make_move_iterator(data.end()));
        // Tested before the page cap, so a list that ends exactly on its last permitted page is
        // complete: with a cap of 5, only a fifth page that offers a cursor is marked truncated.
        if (!next) {
            return events;
        }
        if (pages == pageLimit) {
            events.truncated = true;
            return events;
        }
        cursor = std::move(next);
    }
}

std::optional<StripeRevenue::Events> StripeRevenue::fetchEvents(Date since, const std::string& key,
                                                                const FetchContext& context) {
    std::vector<URLQueryItem> items;
    // The same name is repeated once per type. A type added to the array also needs a branch in
    // moneyEntry or subscriptionEntry, or its events are fetched and then dropped.
    for (const std::string_view type : eventTypes) {
        items.emplace_back("types[]", std::string(type));
    }
    // Cutting the fraction moves the bound back, not forward: 1700000000.9 becomes 1700000000, so
    // no event at the start of the range is missed.
    items.emplace_back("created[gte]", std::to_string(truncInt64(since.timeIntervalSince1970())));
    items.emplace_back("limit", "100");
    return list("events", items, eventPageLimit, key, context);
}

std::optional<std::vector<JSONValue>> StripeRevenue::fetchSubscriptions(const std::string& key,
                                                                        const FetchContext& context) {
    // Trials have a status of their own and are not returned, which agrees with the feed adding
    // their value only on conversion.
    std::optional<Events> read =
        list("subscriptions", {{"status", "active"}, {"limit", "100"}}, subscriptionPageLimit, key, context);
    if (!read) {
        return std::nullopt;
    }
    return std::move(read->list);
}

std::optional<RecentActivity> StripeRevenue::activity(const JSONValue& event) {
    const std::optional<std::string> id = event.string("id");
    const std::optional<std::string> type = event.string("type");
    const std::optional<double> created = BalanceJSON::number(event.json(), "created");
    const std::optional<JSONValue> data = event.object("data");
    const std::optional<JSONValue> object = data ? data->object("object") : std::nullopt;
    // These four are indispensable; other gaps are filled by fallbacks, such as "usd" for a
    // missing currency.
    if (!id || !type || !created || !object) {
        return std::nullopt;
    }
    const std::string currency = textOr(*object, "currency", "usd");
    // The names must stay in step with subscriptionEntry, which treats whatever is neither created
    // nor updated as a cancellation. A further subscription type added here alone would appear as
    // canceled.
    const bool aboutSubscription = *type == "customer.subscription.created" ||
                                   *type == "customer.subscription.updated" || *type == "customer.subscription.deleted";
    const std::optional<Entry> entry = aboutSubscription
                                           ? subscriptionEntry(*type, *object, data->object("previous_attributes"))
                                           : moneyEntry(*type, *object, currency);
    if (!entry) {
        return std::nullopt;
    }
    // The currency chosen by the entry wins, and the object's is used only when the entry has
    // none.
    return RecentActivity(*id, entry->title, entry->detail, entry->amount, entry->currency.value_or(currency),
                          Date::fromTimeIntervalSince1970(*created), entry->kind, entry->mrrDelta);
}

std::string StripeRevenue::planNameInvoice(const JSONValue& invoice) {
    const std::optional<JSONValue> line = firstObject(invoice, "lines");
    const std::optional<std::string> description = line ? line->string("description") : std::nullopt;
    // An empty description is treated like a missing one, so the feed never shows a blank plan
    // name.
    return description && !description->empty() ? *description : "Subscription";
}

std::string StripeRevenue::planNameSubscription(const JSONValue& subscription) {
    const std::optional<JSONValue> item = firstObject(subscription, "items");
    const std::optional<JSONValue> price = item ? item->object("price") : std::nullopt;
    const std::optional<std::string> nickname = price ? price->string("nickname") : std::nullopt;
    if (nickname && !nickname->empty()) {
        return *nickname;
    }
    const std::optional<JSONValue> recurring = price ? price->object("recurring") : std::nullopt;
    const std::string interval = recurring ? recurring->string("interval").value_or("month") : "month";
    // Adding "ly" suits "month", "week" and "year", but "day" gives "Dayly plan", which the loop
    // below turns into "Daily plan".
    std::string name = detail::capitalizedWords(interval) + "ly plan";
    // The search resumes at the replaced spot and still ends, since "Daily" does not contain
    // "Dayly".
    for (std::size_t at = name.find("Dayly"); at != std::string::npos; at = name.find("Dayly", at)) {
        name.replace(at, 5, "Daily");
    }
    return name;
}

std::optional<RecurringRevenue::Monthly> StripeRevenue::monthlyValue(const JSONValue& subscription) {
    const std::optional<JSONValue> holder = subscription.object("items");
    const std::optional<std::vector<JSONValue>> items = holder ? holder->arrayOfObjects("data") : std::nullopt;
    if (!items) {
        return std::nullopt;
    }
    std::optional<std::string> currency;
    double sum = 0;
    for (const JSONValue& item : *items) {
        const std::optional<JSONValue> price = item.object("price");
        const std::optional<JSONValue> recurring = price ? price->object("recurring") : std::nullopt;
        const std::optional<double> unitAmount =
            price ? BalanceJSON::number(price->json(), "unit_amount") : std::nullopt;
        // An item without a recurring price or a fixed unit amount, as with tiered prices, is
        // skipped before it can set the currency.
        if (!recurring || !unitAmount) {
            continue;
        }
        const std::string itemCurrency = textOr(*price, "currency", "usd");
        // The first item that can be priced sets the currency. With usd, eur and usd items, the
        // first and third are summed and the second is left out.
        if (!currency) {
            currency = itemCurrency;
        } else if (*currency != itemCurrency) {
            continue;
        }
        // A missing quantity means one unit. Three units at 1200 usd with a factor of 1 add 3 × 12
        // = 36.
        const double quantity = BalanceJSON::number(item.json(), "quantity").value_or(1);
        const std::optional<std::string> interval = recurring->string("interval");
        const double factor =
            RecurringRevenue::monthlyFactor(interval, BalanceJSON::number(recurring->json(), "interval_count"));
        sum += factor * quantity * Money::fromMinorUnits(*unitAmount, itemCurrency);
    }
    // The currency doubles as the sign that something was priced, so a free plan gives a value of
    // 0 rather than an absent one.
    if (!currency) {
        return std::nullopt;
    }
    // Upper case is applied only here, after the items were compared by their raw codes. Since mrr
    // compares exactly, its caller must pass an upper-case code.
    return RecurringRevenue::finiteMonthly(sum, Text::asciiUppercased(*currency));
}

RecurringRevenue StripeRevenue::mrr(const std::vector<JSONValue>& subscriptions, std::string_view currency) {
    RecurringRevenue total;
    for (const JSONValue& subscription : subscriptions) {
        const std::optional<RecurringRevenue::Monthly> monthly = monthlyValue(subscription);
        // Subscriptions worth 20 USD, 10 EUR and 5 USD, asked for in "USD", give 25 from 2 active
        // ones. One that cannot be valued is not counted as active either.
        if (monthly && monthly->currency == currency) {
            total.mrr += monthly->amount;
            total.active = saturatingAdd(total.active, 1);
        }
    }
    return total;
}

RecurringRevenue::Movement StripeRevenue::mrrMovement(const std::vector<RecentActivity>& entries,
                                                      std::string_view currency, const Calendar& calendar) {
    RecurringRevenue::Movement movement;
    for (const RecentActivity& entry : entries) {
        // The code must match exactly, as nothing is converted between currencies.
        if (entry.currencyCode != currency || !entry.mrrDelta) {
            continue;
        }
        // An entry whose day cannot be worked out is left out rather than put on a wrong day.
        if (const std::optional<Date> day = calendar.startOfDay(entry.at)) {
            // The sign tells gain from loss: +20 and -5 on one day are added separately under the
            // same day.
            RecurringRevenue::add(movement, *day, *entry.mrrDelta);
        }
    }
    return movement;
}

} // namespace tw
