// Keychain item names and tag rules of an account.
#include "Config/AccountConfig.hpp"

#include "Foundation/Text.hpp"

#include <algorithm>

namespace tw {
namespace {

constexpr std::string_view itemPrefix = "tallywick.";
constexpr std::string_view secondarySuffix = ".secondary";

} // namespace

std::string AccountConfig::keychainReference(const UUID& id) {
    return std::string(itemPrefix) + id.lowercaseString();
}

std::string AccountConfig::secondaryKeychainReference(const UUID& id) {
    return keychainReference(id) + std::string(secondarySuffix);
}

std::string AccountConfig::keychainReference() const {
    return keychainReferenceOverride ? *keychainReferenceOverride : keychainReference(id);
}

std::string AccountConfig::secondaryKeychainReference() const {
    return keychainReference() + std::string(secondarySuffix);
}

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

} // namespace tw
