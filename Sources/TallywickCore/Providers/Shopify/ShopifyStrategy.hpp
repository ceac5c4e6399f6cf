// Reads a Shopify shop's sales over the fetched days with two GraphQL requests to the shop's Admin
// API: the daily sales report, then, as an extra that may fail quietly, the six newest orders.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/DailySpend.hpp"
#include "Support/Model/RecentActivity.hpp"
#include "Support/Model/SpendMetric.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class ShopifyStrategy final : public UsageFetchStrategy {
public:
    struct Column {
        std::string_view column;
        std::string_view title;
        SpendMetric::Kind kind;
    };
    // The report columns asked for and read, in this order.
    static constexpr std::array<Column, 8> columns{{
        {"orders", "Orders", SpendMetric::Kind::count},
        {"gross_sales", "Gross sales", SpendMetric::Kind::money},
        {"discounts", "Discounts", SpendMetric::Kind::money},
        {"sales_reversals", "Sales reversals", SpendMetric::Kind::money},
        {"net_sales", "Net sales", SpendMetric::Kind::money},
        {"shipping_charges", "Shipping", SpendMetric::Kind::money},
        {"taxes", "Taxes", SpendMetric::Kind::money},
        {"total_sales", "Total sales", SpendMetric::Kind::money},
    }};

    struct Sales {
        // One report row that names its day.
        struct Day {
            // As sent, such as "2026-03-09".
            std::string day;
            double net = 0;
            // Every column the row carries with a number, and "order_value" (gross plus discounts)
            // when it carries gross sales.
            std::map<std::string, double> metrics;

            bool operator==(const Day&) const = default;
        };

        // Sums over every row, rounded to the currency's minor unit.
        double totalSales = 0;
        double netSales = 0;
        // Sums over every row; a sum beyond the range of a 64-bit count is its nearest end.
        int64_t orders = 0;
        // As Shopify sent it ("USD" when it sent none).
        std::string currency;
        std::vector<Day> daily;
        std::vector<SpendMetric> metrics;

        bool operator==(const Sales&) const = default;
    };

    std::string id() const override { return "shopify.shopifyql-sales"; }
    std::string displayName() const override { return "ShopifyQL sales"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The shop's host from the "shop" override when it is present (even empty), else the second
    // typed value: without blanks, schemes and surrounding "/", lower-cased. missingCredentials when
    // nothing is left; missingSetting with the forms' sentence unless it is a valid host name under
    // the shop domain.
    static std::string shopDomain(const FetchContext& context);
    // The message of an error answer's JSON body, where it has one: "errors" as text, the first
    // "message" of an "errors" list, the first text of an "errors" object (its key before it), or
    // "error" or "message" as text. Nothing for any other body.
    static std::optional<std::string> errorMessage(const HTTPResponse& response);

    // The GraphQL document of the daily report over the last `days` days, today included.
    static std::string query(int64_t days);
    // The GraphQL document of the six newest orders.
    static const std::string& ordersQuery();

    // Throws parseFailed for a body that is no JSON object, a refused statement or no rows, and
    // apiError with status 200 when the reply carries GraphQL errors.
    static Sales sales(const HTTPResponse& response);

    // The `days` days ending today, oldest first, each with the net and merged metrics of the rows
    // on it; empty when no row names a day that reads.
    static std::vector<DailySpend> series(const std::vector<Sales::Day>& days, int64_t count, Date now,
                                          const Calendar& calendar);

    // The orders feed, or nothing when its request or its reply fails; a cancellation still ends the
    // fetch.
    static std::optional<std::vector<RecentActivity>> fetchRecentOrders(const URL& url, const std::string& token,
                                                                        const FetchContext& context);
    // Nothing for a body without a list of order objects; orders that lack a field are left out.
    static std::optional<std::vector<RecentActivity>> recentOrders(const HTTPResponse& response);
};

} // namespace tw
