// Reads the sales report of the user's own WooCommerce store for exactly the chosen spend window:
// net sales, the order count and the report's other totals, in the currency the account states.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendMetric.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class WooCommerceStrategy final : public UsageFetchStrategy {
public:
    // The first period of a report.
    struct Sales {
        // "total_sales", 0 when absent.
        double gross = 0;
        // "net_sales", 0 when absent.
        double net = 0;
        // "total_orders" without its fraction, 0 when absent; a value beyond the range of a 64-bit
        // count is its nearest end.
        int64_t orders = 0;
        std::string currency;
        std::vector<SpendMetric> metrics;

        bool operator==(const Sales&) const = default;
    };

    // Where the store answers: its host, the port when one was typed, and the folders of a
    // WordPress installed below the site's root, decoded, in order.
    struct StoreAddress {
        std::string host;
        std::optional<int64_t> port;
        std::vector<std::string> folders;

        bool operator==(const StoreAddress&) const = default;
    };

    std::string id() const override { return "woocommerce.sales-report"; }
    std::string displayName() const override { return "Sales report"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The host of the "store" override, lower-cased and checked as a host name; missingCredentials
    // with the address hint when there is none.
    static std::string storeHost(const FetchContext& context);
    // The whole address of the "store" override: the host as storeHost gives it, the typed port, and
    // the path's segments up to WordPress's own "wp-admin" or "wp-json" folder, without empty ones,
    // the query or the fragment. Throws as storeHost does.
    static StoreAddress storeAddress(const FetchContext& context);
    // The "currency" override trimmed and upper-cased when it is three characters long, else "USD".
    static std::string currency(const FetchContext& context);
    // Throws parseFailed unless the body is a non-empty JSON array of objects.
    static Sales sales(const HTTPResponse& response, const std::string& currency);
};

} // namespace tw
