// One connected account as the configuration stores it: provider, the user's naming and grouping,
// the switches, provider-specific settings and where its secrets live. Secrets never appear here;
// the record only yields the names of the keychain items that hold them.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/ProviderID.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct AccountConfig {
    UUID id;
    ProviderID providerID{};
    std::string label;
    bool enabled = true;
    bool alertsEnabled = true;
    bool countsInTotals = true;
    Date createdAt;
    std::optional<std::string> clientGroup;
    // In the user's order.
    std::vector<std::string> tags;
    // Provider-defined settings, kept exactly as given.
    std::map<std::string, std::string> overrides;
    // When present (even empty) it names the primary keychain item instead of the default name.
    std::optional<std::string> keychainReferenceOverride;

    // The item names every keychain call for this account uses. They must never change form, or
    // existing items are no longer found: the override when present, else "tallywick." + the
    // lower-case UUID; the secondary item is the primary name + ".secondary".
    std::string keychainReference() const;
    std::string secondaryKeychainReference() const;
    // The default names for an id, ignoring any override.
    static std::string keychainReference(const UUID& id);
    static std::string secondaryKeychainReference(const UUID& id);

    // A typed tag trimmed of white space and line breaks at both ends; absent when nothing remains.
    static std::optional<std::string> normalizeTag(std::string_view tag);
    // Whether any tag equals `tag` ignoring case (locale-free); `tag` is not trimmed.
    bool hasTag(std::string_view tag) const;

    // Every key but the absent optionals; dates in the encoder's form.
    void encode(JSONEncoder::KeyedContainer& c) const;
    // "id" and "providerID" are required; every other key that is absent or null takes its default
    // (the label becomes the provider's raw text, the flags true, the creation time now). A present
    // value of the wrong type fails, naming its key.
    static AccountConfig decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const AccountConfig&) const = default;
};

} // namespace tw
