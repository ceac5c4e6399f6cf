// The WooCommerce provider: the sales report of the user's own store over the chosen spend window,
// in the currency the account states, with window totals only.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct WooCommerceDescriptor {
    static const ProviderDescriptor& descriptor();

    WooCommerceDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "WooCommerce";
    // The account override that names the store's address; its host is the only one reachable.
    static constexpr std::string_view storeOverrideKey = "store";
    // The account override that names the store's currency.
    static constexpr std::string_view currencyOverrideKey = "currency";
    static constexpr std::string_view reportPath = "/wp-json/wc/v3/reports/sales";
    // The host the missing-address hint gives as an example.
    static constexpr std::string_view exampleStoreHost = "shop.example.com";
};

} // namespace tw
