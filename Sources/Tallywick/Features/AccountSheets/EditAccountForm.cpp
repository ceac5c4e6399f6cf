// The edit-account sheet's rules.
#include "Features/AccountSheets/EditAccountForm.hpp"

#include "Foundation/Text.hpp"
#include "Providers/AccountSettings.hpp"

#include <algorithm>

namespace tw::detail {

namespace {

// The one duplicate test behind both addTag() and suggestedTags(), so a tag is not suggested when
// adding it would change nothing.
bool containsIgnoringCase(const std::vector<std::string>& list, std::string_view tag) {
    return std::any_of(list.begin(), list.end(),
                       [tag](const std::string& entry) { return Text::caseInsensitiveEquals(entry, tag); });
}

} // namespace

// The result is a view into this form's own string, so it is valid only while the form lives and
// secondarySecret is unchanged.
std::string_view EditAccountForm::secretSecond(const ProviderDescriptor* descriptor) const {
    return secondField(descriptor) == SecondField::secret ? std::string_view(secondarySecret) : std::string_view();
}

// Leaves secret and secondarySecret empty, since the account's keys are not read here. A form
// saved without touching them therefore yields no key writes. Without a descriptor the settings
// stay empty.
EditAccountForm EditAccountForm::load(const AccountConfig& account, const ProviderDescriptor* descriptor) {
    EditAccountForm form;
    form.label = account.label;
    form.clientGroup = account.clientGroup.value_or("");
    form.tags = account.tags;
    form.enabled = account.enabled;
    form.alertsEnabled = account.alertsEnabled;
    form.countsInTotals = account.countsInTotals;
    if (descriptor) {
        form.settings = AccountSettings::load(descriptor->settings, account.overrides);
    }
    return form;
}

// Returns the host as typed, without trimming. A setting not in the map gives the same "" as a
// provider that has no host key.
std::string EditAccountForm::hostOverride(const ProviderDescriptor* descriptor) const {
    if (!descriptor || !descriptor->hostFromOverrideKey) {
        return {};
    }
    const auto found = settings.find(*descriptor->hostFromOverrideKey);
    return found == settings.end() ? std::string() : found->second;
}

void EditAccountForm::addTag() {
    const std::optional<std::string> normalized = AccountConfig::normalizeTag(newTag);
    if (!normalized) {
        return;
    }
    // With "Work" in the list, typing "work" adds nothing, yet the input is still cleared below.
    if (!containsIgnoringCase(tags, *normalized)) {
        tags.push_back(*normalized);
    }
    newTag.clear();
}

bool EditAccountForm::canAddTag() const {
    return AccountConfig::normalizeTag(newTag).has_value();
}

void EditAccountForm::removeTag(const std::string& tag) {
    // Compares in Unicode normal form NFC, so an accented letter matches whether it is stored as
    // one code point or as a letter plus a combining mark.
    std::erase_if(tags, [&tag](const std::string& entry) { return Text::equalsNFC(entry, tag); });
}

std::vector<std::string> EditAccountForm::suggestedTags(const AppConfig& config) const {
    std::vector<std::string> suggestions;
    for (const std::string& tag : config.allTags()) {
        if (!containsIgnoringCase(tags, tag)) {
            suggestions.push_back(tag);
        }
    }
    return suggestions;
}

// Looks at the label alone. The overload with a descriptor also covers the settings and keys.
bool EditAccountForm::canSave(bool busy) const {
    return !busy && !Text::trimmedWhitespaces(label).empty();
}

bool EditAccountForm::canSave(bool busy, const ProviderDescriptor* descriptor) const {
    return !busy && saveReasons(descriptor).empty();
}

// The second value goes in through secretSecond(), so a host or public identifier is not judged as
// a key. A host is judged as one of the settings instead.
std::vector<FormReason> EditAccountForm::saveReasons(const ProviderDescriptor* descriptor) const {
    return FormReasons::forSave(label, descriptor, settings, secret, secretSecond(descriptor));
}

// The label is left out, so an account can be tested before it has a name.
std::vector<FormReason> EditAccountForm::testReasons(const ProviderDescriptor* descriptor) const {
    return FormReasons::forTest(descriptor, settings, secret, secretSecond(descriptor));
}

// testNeverReads() is asked apart from the reasons, so it can disable the test while testReasons()
// is empty.
bool EditAccountForm::canTest(bool busy, bool testing, const ProviderDescriptor* descriptor) const {
    return !busy && !testing && testReasons(descriptor).empty() && !FormReasons::testNeverReads(descriptor);
}

// Checks nothing itself: a blank label would be stored as an empty one, so canSave() has to be
// asked first.
void EditAccountForm::apply(AccountConfig& account, const ProviderDescriptor* descriptor) const {
    account.label = Text::trimmed(label);
    const std::string group = Text::trimmed(clientGroup);
    // A group typed as " Studio " is stored as "Studio", and one of only spaces clears the group.
    account.clientGroup = group.empty() ? std::nullopt : std::optional<std::string>(group);
    account.tags = tags;
    account.enabled = enabled;
    account.alertsEnabled = alertsEnabled;
    account.countsInTotals = countsInTotals;
    // Without a descriptor the account's overrides are left untouched, so settings of an unknown
    // provider survive a save.
    if (descriptor) {
        AccountSettings::apply(descriptor->settings, settings, account.overrides);
    }
}

std::vector<EditAccountForm::KeyWrite> EditAccountForm::keyWrites(const AccountConfig&,
                                                                  const ProviderDescriptor*) const {
    std::vector<KeyWrite> writes;
    // The trimmed copy serves only to detect a blank field. " abc " is written with its spaces.
    // The primary key comes first in the list.
    if (!Text::trimmedWhitespaces(secret).empty()) {
        writes.push_back({secret, false});
    }
    if (!Text::trimmedWhitespaces(secondarySecret).empty()) {
        writes.push_back({secondarySecret, true});
    }
    return writes;
}

bool EditAccountForm::showsCredentialBlock(const ProviderDescriptor* descriptor) {
    if (!descriptor) {
        return false;
    }
    const CredentialKind& kind = descriptor->credentialKind;
    return kind.isApiKey() || kind.isApiKeyPair() || kind.isApiKeyWithOptionalConnect();
}

EditAccountForm::SecondField EditAccountForm::secondField(const ProviderDescriptor* descriptor) {
    if (!descriptor || !descriptor->credentialKind.isApiKeyPair()) {
        return SecondField::none;
    }
    // Asked before secondaryIsPublic(), so a second input that is a setting is edited as the host
    // even if its kind also calls it public.
    if (AccountSettings::secondInputKey(*descriptor)) {
        return SecondField::host;
    }
    // Only a value the provider marks as not secret is read back and shown in the clear; the second
    // half of a key and secret pair stays masked even though both are required.
    return descriptor->credentialKind.secondaryIsPublic() ? SecondField::identifier : SecondField::secret;
}

// A hint of "1a2b" gives "Saved: ••••1a2b. Leave blank to keep it".
std::string EditAccountForm::hintText(const std::optional<std::string>& hint) {
    if (!hint) {
        return "Leave blank to keep the stored value";
    }
    return "Saved: ••••" + *hint + ". Leave blank to keep it";
}

// A missing descriptor gets the bill wording, as does any source other than a local file.
std::string_view EditAccountForm::countsNote(const ProviderDescriptor* descriptor) {
    if (descriptor && descriptor->source == SourceKind::localFile) {
        return subscriptionCountsNote;
    }
    return billCountsNote;
}

// The answer can change with a reading: a cost account counted in credits gives false before its
// first snapshot, and true once one arrives with a spend summary in dollars. An account not on the
// cost side is refused before its unit is looked at.
bool EditAccountForm::offersCountsInTotals(const AccountState& state) {
    if (state.descriptor.ledgerSide != LedgerSide::cost) {
        return false;
    }
    if (state.descriptor.unit == UsageUnit::usd) {
        return true;
    }
    return state.snapshot && state.snapshot->spendSummary && state.snapshot->spendSummary->unit == UsageUnit::usd;
}

} // namespace tw::detail
