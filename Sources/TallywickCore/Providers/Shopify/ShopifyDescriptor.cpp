// The Shopify descriptor, built once, and the advice on a pasted token.
#include "Providers/Shopify/ShopifyDescriptor.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/Redaction.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/Shared/TypedAddress.hpp"
#include "Providers/Shopify/ShopifyStrategy.hpp"

#include <memory>

namespace tw {

// Describes the provider to the app and judges its two typed values, the access token and the
// shop. The descriptor is one constant record whose hooks lead back to tokenComplaint and
// shopComplaint, so the form texts and the checks share the same constants. Both checks return a
// sentence when something is wrong and nothing otherwise. shopComplaint works on the result of
// shopHost, which the fetch uses as well, so the form and the fetch judge the same host.
std::optional<std::string> ShopifyDescriptor::tokenComplaint(std::string_view pasted) {
    const std::string token = Text::trimmed(pasted);
    if (token.empty()) {
        return std::nullopt;
    }
    // Tested before the general case so that this mix-up gets its own advice: "shpss_abc" is told
    // which value to copy instead, while "abc" falls through to the last sentence.
    if (token.starts_with(secretKeyPrefix)) {
        return "That is the app's API secret key. The Admin API access token is the other value on that page and "
               "starts with " +
               std::string(accessTokenPrefix) + ".";
    }
    // Only the beginning is compared. Length and remaining characters are not looked at, so this
    // recognises the kind of token and does not show that it works.
    for (const std::string_view prefix : {accessTokenPrefix, customAppTokenPrefix, privateAppTokenPrefix}) {
        if (token.starts_with(prefix)) {
            return std::nullopt;
        }
    }
    return "A Shopify Admin API access token usually starts with " + std::string(accessTokenPrefix) +
           ". Check you copied the access token and not the API key or secret.";
}

std::string ShopifyDescriptor::shopHost(std::string_view typed) {
    const std::string withoutSchemes =
        detail::removingAll(detail::removingAll(Text::trimmed(typed), "https://"), "http://");
    // Only ASCII letters are folded: no other character may turn into part of a host name.
    return Text::asciiLowercased(detail::trimmingSlashes(withoutSchemes));
}

std::optional<std::string> ShopifyDescriptor::shopComplaint(std::string_view typed) {
    const std::string host = shopHost(typed);
    if (host.empty()) {
        return std::nullopt;
    }
    // The token is the value most often pasted here, and a sentence must never show it.
    if (Redaction::looksLikeKey(typed)) {
        // This has to come before the host test, because the sentence at the end quotes what was
        // typed.
        return AccountSettings::keyMisplacedSentence(shopTitle);
    }
    // The token goes to this host, so it has to be exactly a host name under the shop domain: a text
    // that merely ends with the domain can still name another host before a "#", "/" or "@".
    const std::string domain(shopDomain);
    // The dot belongs to the suffix: "notmyshopify.com" ends with the domain but not with
    // ".myshopify.com", and the bare domain fails too. The suffix alone is not enough, since
    // "other.com/x.myshopify.com" has it as well, so the whole text must also be a host name.
    if (host.ends_with("." + domain) && detail::isValidHostName(host)) {
        return std::nullopt;
    }
    return AccountSettings::quoted(typed) + " is not a " + domain +
           " address. Use the one under Settings, Domains in Shopify admin.";
}

const ProviderDescriptor& ShopifyDescriptor::descriptor() {
    // A function-local static is built on the first call, once even when threads race, and the
    // returned reference stays valid until the program exits. Nothing that runs during the build
    // may call descriptor(), since re-entering the initialiser is undefined behaviour.
    static const ProviderDescriptor built = [] {
        const std::string domain(shopDomain);
        const std::string sampleShop = "your-shop." + domain;
        ProviderDescriptor d;
        d.id = ProviderID::shopify;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        // The order of the two fields matters: the token comes first and the shop second, and
        // ShopifyStrategy reads the shop from the context's secondary secret when no override is
        // set.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Admin API access token",
                            std::string(accessTokenPrefix) + "…",
                            "In your Shopify admin, not the partner or dev dashboard:\n1. Settings, Apps and sales "
                            "channels, Develop apps\n2. Create an app, then Configure Admin API scopes\n3. Tick "
                            "read_reports, read_analytics and read_orders. read_analytics\n   is the one people miss, "
                            "and without it "
                            "the sales query is refused\n4. Install app, then API credentials, Admin API access "
                            "token, Reveal\nThe token starts with " +
                                std::string(accessTokenPrefix) +
                                ". The API key and secret key on\nthat same page are different values and will be "
                                "refused.",
                            "https://help.shopify.com/en/manual/apps/app-types/custom-apps",
                            false,
                            {"In Shopify admin, go to Settings, Apps and sales channels, then Develop apps.",
                             "Open your custom app, or create one, then choose Configure Admin API scopes.",
                             // The sales report is served to tokens holding read_reports.
                             "Tick read_reports, read_analytics and read_orders, then save.",
                             "Click Install app, then in API credentials reveal and copy the Admin API access "
                             "token."}},
            CredentialField{
                std::string(shopTitle),
                sampleShop,
                "The " + domain + " address, not your custom domain.",
                std::nullopt,
                false,
                {"In Shopify admin, go to Settings, then Domains.", "Copy the domain that ends in ." + domain + "."},
                true},
            true);
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://shopify.dev/docs/api/shopifyql";
        d.docCheckedAt = "2026-09-17";
        // Shown with the sample shop. The address actually called is put together in
        // ShopifyStrategy::fetch from the same apiVersion, so a change of path has to be made in
        // both places.
        d.endpoints = {{"POST", "https://" + sampleShop + "/admin/api/" + std::string(apiVersion) + "/graphql.json",
                        "orders, gross, discounts, returns, net, shipping, taxes and total sales over the chosen "
                        "window, via ShopifyQL, and the latest orders by number, amount and status, never by "
                        "customer. Your own shop's address replaces the host"}};
        // The parent domain stands here because each account calls its own shop's name below it.
        d.allowedHosts = {domain};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://admin.shopify.com";
        d.accentHex = 0x5A863E;
        d.symbolName = "bag.fill";
        d.caveat = "Reported in the shop's own currency, and totalled with other accounts in that same currency. "
                   "Nothing is converted. The token needs the read_analytics scope.";
        d.credentialComplaint = ProviderDescriptor::CredentialComplaint(&ShopifyDescriptor::tokenComplaint);
        // The same key names the override, the setting field below and the field that settingRule
        // checks. If they drift apart, the typed shop is no longer checked or found.
        d.hostFromOverrideKey = std::string(shopOverrideKey);
        d.settingRule = [](const SettingField& field, std::string_view typed) {
            return field.key == shopOverrideKey ? shopComplaint(typed) : std::nullopt;
        };
        d.reportsWindowAsRange = true;
        // The strategy quotes settings.front() when it rejects a shop, so the shop field has to
        // stay first in the list that follows.
        d.strategies = {std::make_shared<const ShopifyStrategy>()};
        // The shop's address is typed into the second credential input, which edits this setting.
        d.settings = {SettingField{std::string(shopOverrideKey),
                                   std::string(shopTitle),
                                   sampleShop,
                                   "The " + domain + " address, not your custom domain.",
                                   true,
                                   true,
                                   {}}};
        return d;
    }();
    return built;
}

} // namespace tw
