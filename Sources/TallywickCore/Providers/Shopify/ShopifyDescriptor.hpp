// The Shopify provider: a shop's own sales report per day over the fetched days, and its newest
// orders as a feed, read from the shop's Admin API with an access token.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct ShopifyDescriptor {
    static const ProviderDescriptor& descriptor();

    ShopifyDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Shopify";
    // The account override that names the shop's host; it wins over the second typed value.
    static constexpr std::string_view shopOverrideKey = "shop";
    static constexpr std::string_view shopTitle = "Shop domain";
    // Every shop's permanent host is one name under this domain, which is also the allow-list.
    static constexpr std::string_view shopDomain = "myshopify.com";
    static constexpr std::string_view apiVersion = "2026-07";
    // How Admin API access tokens begin; and the app's API secret key, often pasted in their place.
    static constexpr std::string_view accessTokenPrefix = "shpat_";
    static constexpr std::string_view secretKeyPrefix = "shpss_";
    // Tokens of the other kinds of app, which work as well.
    static constexpr std::string_view customAppTokenPrefix = "shpca_";
    static constexpr std::string_view privateAppTokenPrefix = "shppa_";

    // A warning when the pasted text does not look like an Admin API access token; nothing for an
    // empty text or one with a token's prefix (compared case-sensitively).
    static std::optional<std::string> tokenComplaint(std::string_view pasted);

    // The shop's host as a typed shop is read: without blanks, the schemes pasted along and the "/"
    // around it, ASCII letters lower-cased. Empty when nothing is left.
    static std::string shopHost(std::string_view typed);
    // The one rule for a typed shop, used by the forms as it is typed and by the fetch before the
    // token goes anywhere: nothing for a blank text (that is a missing shop, said elsewhere) or a
    // valid host name under the shop domain; otherwise the sentence, which quotes the text as the user
    // typed it (cut when long), except a pasted key, which is only said to be one.
    static std::optional<std::string> shopComplaint(std::string_view typed);
};

} // namespace tw
