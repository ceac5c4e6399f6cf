// Reads the sales report of the user's own WooCommerce store for exactly the chosen spend window:
// net sales, the order count and the report's other totals, in the currency the account states.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendMetric.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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

    // The one reading of a typed store address, for the forms as it is typed and for the fetch: the
    // host lower-cased (an internationalised one in its "xn--" form) and checked as a host name, the
    // typed port, and the path's segments up to WordPress's own "wp-admin" or "wp-json" folder,
    // decoded, without empty ones, the query or the fragment. Otherwise the sentence that says which
    // part cannot be read: the host, a blank in the folder, a "." or ".." folder (typed or encoded),
    // which no request is ever sent with.
    static std::variant<StoreAddress, std::string> readStore(std::string_view typed);
    // readStore's sentence; nothing for a readable address or a blank one.
    static std::optional<std::string> storeComplaint(std::string_view typed);
    // Nothing for a blank value or three letters; otherwise the sentence.
    static std::optional<std::string> currencyComplaint(std::string_view typed);
    // The address a documented request goes to on the typed store (port and folders included, no
    // query); nothing while the store cannot be read.
    static std::optional<std::string> endpointAddress(std::string_view documentedURL, std::string_view typedStore);
    // The host of the "store" override as storeAddress gives it.
    static std::string storeHost(const FetchContext& context);
    // The "store" override as readStore reads it. missingSetting with the address hint when there is
    // none, and with readStore's sentence when it cannot be read.
    static StoreAddress storeAddress(const FetchContext& context);
    // The "currency" override upper-cased, "USD" when it is not set; missingSetting with
    // currencyComplaint's sentence when it is not a code.
    static std::string currency(const FetchContext& context);
    // Throws parseFailed unless the body is a non-empty JSON array of objects.
    static Sales sales(const HTTPResponse& response, const std::string& currency);
};

} // namespace tw
