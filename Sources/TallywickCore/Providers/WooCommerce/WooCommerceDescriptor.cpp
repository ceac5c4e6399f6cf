// The WooCommerce descriptor, built once.
#include "Providers/WooCommerce/WooCommerceDescriptor.hpp"

#include "Providers/WooCommerce/WooCommerceStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the settings of the store provider once, on first call, and hands out the same object
// after that. There is no fixed host to list, so the allowed hosts stay empty and the store
// override is named as the place the host comes from. Checking typed settings and showing the real
// endpoint are left to static functions of WooCommerceStrategy, which in turn looks its settings
// up in this descriptor when it fetches.
const ProviderDescriptor& WooCommerceDescriptor::descriptor() {
    // Nothing run in here may call descriptor() again, even by way of WooCommerceStrategy's
    // storeAddress() or currency(): entering a static's initializer a second time while it runs is
    // undefined behaviour. The setting rule and the endpoint function are only stored at this
    // point, not called.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::woocommerce;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Consumer key",
                            "ck_…",
                            "WooCommerce, Settings, Advanced, REST API. Read permission is enough.",
                            "https://woocommerce.com/document/woocommerce-rest-api/",
                            false,
                            {"In WordPress admin, go to WooCommerce, Settings, Advanced, then REST API.",
                             "Click Add key, enter a description and choose your admin user.",
                             "Set Permissions to Read and click Generate API Key.",
                             "Copy the Consumer key, which starts with ck_."}},
            CredentialField{"Consumer secret",
                            "cs_…",
                            "Shown once when the key is created.",
                            std::nullopt,
                            false,
                            {"On the screen shown after Generate API Key, copy the Consumer secret, which starts "
                             "with cs_.",
                             "If you lost it, revoke the key and generate a new one."}},
            true);
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://woocommerce.github.io/woocommerce-rest-api-docs/#retrieve-sales-report";
        d.docCheckedAt = "2026-09-17";
        // The host is only an example. endpointAddress() keeps the path of this address and puts
        // the account's own store in front of it.
        d.endpoints = {{"GET", "https://your-store.example" + std::string(reportPath),
                        "net sales and order count over the chosen window. Your own store's address replaces the "
                        "host"}};
        // Empty on purpose: the fetcher adds the host of the account's store address, and nothing else is
        // ever reachable.
        d.allowedHosts = {};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = std::nullopt;
        d.accentHex = 0x7F54B3;
        d.symbolName = "storefront";
        d.caveat = "Runs on your own store's address, typed beside the keys. Reported in the store's own currency, "
                   "which you set in Advanced, and nothing is converted.";
        d.credentialComplaint = std::nullopt;
        // The same key is used by the first setting below and by storeAddress(), so all three
        // follow one constant.
        d.hostFromOverrideKey = std::string(storeOverrideKey);
        d.reportsWindowAsRange = true;
        d.strategies = {std::make_shared<const WooCommerceStrategy>()};
        // Picks the check by the field's key. A setting added later is accepted as typed until it
        // gets a branch here.
        d.settingRule = [](const SettingField& field, std::string_view typed) -> std::optional<std::string> {
            if (field.key == storeOverrideKey) {
                return WooCommerceStrategy::storeComplaint(typed);
            }
            if (field.key == currencyOverrideKey) {
                return WooCommerceStrategy::currencyComplaint(typed);
            }
            return std::nullopt;
        };
        d.endpointAddress = &WooCommerceStrategy::endpointAddress;
        // The store address has to stay first: storeAddress() takes the front entry as the field
        // it checks and names in its error.
        d.settings = {
            SettingField{std::string(storeOverrideKey),
                         "Store address",
                         std::string(exampleStoreHost),
                         "The address of the WordPress site your store runs on. Requests go to this host only.",
                         true,
                         true,
                         {}},
            SettingField{std::string(currencyOverrideKey),
                         "Currency",
                         "USD",
                         "The store's currency as its three-letter code, such as EUR. US dollars when not set.",
                         false,
                         false,
                         {}},
        };
        return d;
    }();
    return built;
}

} // namespace tw
