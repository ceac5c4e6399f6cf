// Everything of the Stripe provider beyond the balance ledger: its events turned into the revenue
// feed, its active subscriptions turned into recurring revenue, and the recurring revenue gained and
// lost per day. Every read here is an extra: a list that cannot be read is absent and never fails the
// fetch, though a cancelled refresh still stops.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/Shared/RecurringRevenue.hpp"
#include "Support/Model/RecentActivity.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct FetchContext;

struct StripeRevenue {
    StripeRevenue() = delete;

    // The events read, in the order of the answers, and whether more were left unread.
    struct Events {
        std::vector<JSONValue> list;
        bool truncated = false;
    };

    // The event types asked for, in the order they are sent.
    static constexpr std::array<std::string_view, 9> eventTypes{
        "charge.succeeded",
        "invoice.paid",
        "invoice.payment_failed",
        "charge.refunded",
        "charge.dispute.created",
        "customer.subscription.created",
        "customer.subscription.updated",
        "customer.subscription.deleted",
        "payout.paid",
    };
    static constexpr std::size_t eventPageLimit = 5;
    static constexpr std::size_t subscriptionPageLimit = 10;

    // The events created since `since`, at most 5 pages of 100. Absent when the first page cannot be
    // read; a later page that cannot be read ends the list there, marked truncated. Throws only when
    // the refresh is cancelled.
    static std::optional<Events> fetchEvents(Date since, const std::string& key, const FetchContext& context);
    // The active subscriptions, at most 10 pages of 100; absent when the first page cannot be read. A
    // later page that cannot be read ends the list there, unmarked. Throws only when cancelled.
    static std::optional<std::vector<JSONValue>> fetchSubscriptions(const std::string& key,
                                                                    const FetchContext& context);

    // One event as a feed entry; absent for an event type the feed does not show, or one lacking what
    // its entry needs.
    static std::optional<RecentActivity> activity(const JSONValue& event);
    // The description of an invoice's first line, or "Subscription".
    static std::string planNameInvoice(const JSONValue& invoice);
    // The nickname of a subscription's first price, or its interval as "Monthly plan", "Yearly plan".
    static std::string planNameSubscription(const JSONValue& subscription);

    // What a subscription is worth a month, in the currency of its first priced item; items priced in
    // another currency are left out. Absent when no item has a recurring price.
    static std::optional<detail::RecurringRevenue::Monthly> monthlyValue(const JSONValue& subscription);
    // The summed monthly value of the subscriptions valued in `currency` (exact comparison) and how
    // many they are.
    static detail::RecurringRevenue mrr(const std::vector<JSONValue>& subscriptions, std::string_view currency);
    // Per day of `calendar`, the recurring revenue the feed entries in `currency` gained and lost.
    static detail::RecurringRevenue::Movement mrrMovement(const std::vector<RecentActivity>& entries,
                                                          std::string_view currency, const Calendar& calendar);

private:
    // One GET of "/v1/" + path; the page when the answer is 200 with a JSON object, otherwise absent.
    static std::optional<JSONValue> get(std::string_view path, const std::vector<URLQueryItem>& items,
                                        const std::string& key, const FetchContext& context);
    // Pages of one list until it ends, a page cannot be read or `pageLimit` pages were read.
    static std::optional<Events> list(std::string_view path, const std::vector<URLQueryItem>& items,
                                      std::size_t pageLimit, const std::string& key, const FetchContext& context);
};

} // namespace tw
