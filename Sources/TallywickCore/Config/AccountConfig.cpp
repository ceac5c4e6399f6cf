// Keychain item names and tag rules of an account.
#include "Config/AccountConfig.hpp"

#include "Foundation/Text.hpp"

#include <algorithm>

namespace tw {
namespace {

// Derives the names of an account's keychain items, cleans and compares tags, and maps the record
// to and from JSON. The static name functions work from the id alone; the member versions put the
// override first and fall back to them. No secret passes through here, only names.
constexpr std::string_view itemPrefix = "tallywick.";
constexpr std::string_view secondarySuffix = ".secondary";

} // namespace

std::string AccountConfig::keychainReference(const UUID& id) {
    return std::string(itemPrefix) + id.lowercaseString();
}

std::string AccountConfig::secondaryKeychainReference(const UUID& id) {
    return keychainReference(id) + std::string(secondarySuffix);
}

// Tests for presence, not content, so an empty override is used as it stands.
std::string AccountConfig::keychainReference() const {
    return keychainReferenceOverride ? *keychainReferenceOverride : keychainReference(id);
}

// Builds on the primary name, so an override of "work" moves the second item to "work.secondary"
// as well.
std::string AccountConfig::secondaryKeychainReference() const {
    return keychainReference() + std::string(secondarySuffix);
}

// Only the ends are trimmed: " big client " becomes "big client", with the inner space kept.
std::optional<std::string> AccountConfig::normalizeTag(std::string_view tag) {
    std::string trimmed = Text::trimmed(tag);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

bool AccountConfig::hasTag(std::string_view tag) const {
    return std::any_of(tags.begin(), tags.end(),
                       [&](const std::string& own) { return Text::caseInsensitiveEquals(own, tag); });
}

void AccountConfig::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("id", id);
    c.encode("providerID", providerID);
    c.encode("label", label);
    c.encode("enabled", enabled);
    c.encode("alertsEnabled", alertsEnabled);
    c.encode("countsInTotals", countsInTotals);
    c.encode("createdAt", createdAt);
    c.encodeIfPresent("clientGroup", clientGroup);
    c.encode("tags", tags);
    c.encode("overrides", overrides);
    c.encodeIfPresent("keychainReferenceOverride", keychainReferenceOverride);
}

AccountConfig AccountConfig::decode(const JSONDecoder::KeyedContainer& c) {
    AccountConfig account;
    account.id = c.decode<UUID>("id");
    account.providerID = c.decode<ProviderID>("providerID");
    // Needs providerID decoded first, since the fallback is that provider's raw text. A label that
    // is present but empty is kept.
    account.label = c.decodeIfPresent<std::string>("label").value_or(std::string(rawValue(account.providerID)));
    account.enabled = c.decodeIfPresent<bool>("enabled").value_or(true);
    account.alertsEnabled = c.decodeIfPresent<bool>("alertsEnabled").value_or(true);
    account.countsInTotals = c.decodeIfPresent<bool>("countsInTotals").value_or(true);
    // Without a stored time, each decode takes the current moment, so two reads of the same text
    // can give unequal records.
    account.createdAt = c.decodeIfPresent<Date>("createdAt").value_or(Date::now());
    account.clientGroup = c.decodeIfPresent<std::string>("clientGroup");
    account.tags = c.decodeIfPresent<std::vector<std::string>>("tags").value_or(std::vector<std::string>{});
    account.overrides = c.decodeIfPresent<std::map<std::string, std::string>>("overrides")
                            .value_or(std::map<std::string, std::string>{});
    account.keychainReferenceOverride = c.decodeIfPresent<std::string>("keychainReferenceOverride");
    return account;
}

} // namespace tw
