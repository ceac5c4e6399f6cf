// Everything of the Dodo Payments provider beyond the succeeded payments: five further lists (failed
// payments, refunds, disputes, cancelled and active subscriptions) read at once, the revenue feed
// built from them and the payments, recurring revenue, and recurring revenue gained and lost per day.
// A list that cannot be read is absent and never fails the fetch, though a cancelled refresh stops.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/Shared/RecurringRevenue.hpp"
#include "Support/Model/RecentActivity.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct FetchContext;

struct DodoRevenue {
    DodoRevenue() = delete;

    using Objects = std::vector<JSONValue>;

    // An absent list could not be read; an empty one was read and held nothing.
    struct Lists {
        std::optional<Objects> failed;    // failed payments since the window start, first page
        std::optional<Objects> refunds;   // succeeded refunds since the window start, first page
        std::optional<Objects> disputes;  // disputes since the window start, first page
        std::optional<Objects> active;    // active subscriptions, up to 10 pages
        std::optional<Objects> cancelled; // cancelled subscriptions, first page
    };

    static constexpr std::size_t pageSize = 100;
    static constexpr std::size_t activePageLimit = 10;

    // The five lists, read at the same time on `host`; returns once all five have ended. Throws only
    // when the refresh is cancelled, and then only after every read has stopped.
    static Lists fetch(std::string_view host, Date since, const std::string& key, const FetchContext& context);
    // One page of `path`: "page_size" 100, "page_number" 0 unless `items` names a page, then `items`.
    // The objects under "items" (none when that is not a list of objects); absent when the address
    // cannot be formed, the request fails, the status is not 200 or the body is no JSON object.
    static std::optional<Objects> page(std::string_view host, std::string_view path,
                                       const std::vector<URLQueryItem>& items, const std::string& key,
                                       const FetchContext& context);
    // Every active subscription, up to 10 pages; absent when the first page cannot be read.
    static std::optional<Objects> activeSubscriptions(std::string_view host, const std::string& key,
                                                      const FetchContext& context);

    // The feed, newest first: the succeeded payments, then failed payments, refunds, disputes and the
    // cancellations since `since`, entries of the same time keeping that order.
    static std::vector<RecentActivity> activity(const Objects& payments, const Lists& lists, Date since);
    // One succeeded payment as a feed entry, with its subscription's monthly amount and product name
    // looked up by subscription id; absent without a "payment_id" text or a readable "created_at".
    static std::optional<RecentActivity> payment(const JSONValue& row, const std::map<std::string, double>& monthly,
                                                 const std::map<std::string, std::string>& products);
    // Minor units in `currency` (a text, "USD" otherwise) as major units; an unreadable amount is 0.
    static double amount(const nlohmann::json* value, const nlohmann::json* currency);
    // What a subscription is worth a month; absent without a recurring price.
    static std::optional<detail::RecurringRevenue::Monthly> monthlyValue(const JSONValue& subscription);
    // The summed monthly value of the subscriptions valued in `currency` (exact comparison) and how
    // many they are.
    static detail::RecurringRevenue mrr(const Objects& subscriptions, std::string_view currency);
    // Recurring revenue in `currency` that subscriptions created, and cancellations lost, since `since`.
    static detail::RecurringRevenue::Movement mrrMovement(const Lists& lists, std::string_view currency, Date since,
                                                          const Calendar& calendar);
};

} // namespace tw
