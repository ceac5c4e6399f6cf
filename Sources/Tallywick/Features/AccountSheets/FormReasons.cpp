// The reasons the account forms give for a held-back button.
#include "Features/AccountSheets/FormReasons.hpp"

#include "Features/AccountSheets/AddAccountForm.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/Redaction.hpp"
#include "Providers/AccountSettings.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"

#include <algorithm>
#include <initializer_list>

namespace tw::detail {

namespace {

// A value that trims to nothing counts as not filled in, so typing only blanks does not satisfy a
// required field.
bool isBlank(std::string_view text) {
    return Text::trimmed(text).empty();
}

// A setting with no entry reads as empty, so one never touched and one cleared by the user are
// judged alike. The returned view points into the map and must not outlive it.
std::string_view valueOf(const FormReasons::Values& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? std::string_view() : std::string_view(found->second);
}

// The keys typed in this form, trimmed: a value in the clear that is one of them is a key as well,
// whatever its shape.
using Secrets = std::vector<std::string>;

// Blank values are dropped, so the list holds real keys only. Callers pass an empty view for a
// value that is not to count as a key.
Secrets typedSecrets(std::initializer_list<std::string_view> values) {
    Secrets secrets;
    for (const std::string_view value : values) {
        if (std::string trimmed = Text::trimmed(value); !trimmed.empty()) {
            secrets.push_back(std::move(trimmed));
        }
    }
    return secrets;
}

// The second test compares whole trimmed values: with " abc123 " typed as the key, a setting of
// "abc123" is caught, while "abc123.example" is left to the shape test.
bool isKey(std::string_view value, const Secrets& secrets) {
    const std::string trimmed = Text::trimmed(value);
    return Redaction::looksLikeKey(trimmed) || std::find(secrets.begin(), secrets.end(), trimmed) != secrets.end();
}

// A required setting left empty, or a filled one that will not read; nothing for a usable value.
std::optional<FormReason> settingReason(const SettingField& field, std::string_view value,
                                        const ProviderDescriptor& descriptor, FormReason::Place place,
                                        bool blankHoldsBack, const Secrets& secrets) {
    // A blank value is settled here either way, so an optional setting left empty never reaches
    // the checks below.
    if (isBlank(value)) {
        if (field.required && blankHoldsBack) {
            // The last member is false for a value still missing and true for one that was typed
            // but cannot be used; every reason built below keeps to this.
            return FormReason{place, field.key, AccountSettings::neededSentence(field, descriptor.displayName), false};
        }
        return std::nullopt;
    }
    // Asked before the field's own complaint, so a key pasted into an address field is named as a
    // key and not as a malformed address.
    if (isKey(value, secrets)) {
        return FormReason{place, field.key, AccountSettings::keyMisplacedSentence(field.title), true};
    }
    if (std::optional<std::string> complaint = AccountSettings::complaint(field, value, &descriptor)) {
        return FormReason{place, field.key, std::move(*complaint), true};
    }
    return std::nullopt;
}

void addSettings(std::vector<FormReason>& reasons, const std::vector<SettingField>& fields,
                 const FormReasons::Values& values, const ProviderDescriptor& descriptor, bool blankHoldsBack,
                 const Secrets& secrets) {
    // Each field gives at most one reason, in the order of the fields. That order shows: the edit
    // sheet puts the first reason of a list in a button's tooltip.
    for (const SettingField& field : fields) {
        if (std::optional<FormReason> reason = settingReason(field, valueOf(values, field.key), descriptor,
                                                             FormReason::Place::setting, blankHoldsBack, secrets)) {
            reasons.push_back(std::move(*reason));
        }
    }
}

// "<title> is needed.", or, with the other half of a pair typed, that the provider reads with both.
std::string keyNeeded(const CredentialField& field, bool secondary, bool otherTyped, const std::string& provider) {
    const std::string title = AddAccountForm::shownTitle(field, secondary);
    if (otherTyped) {
        return title + " is needed as well: " + provider + " reads with both.";
    }
    return title + " is needed.";
}

void addKeys(std::vector<FormReason>& reasons, const ProviderDescriptor& descriptor, std::string_view secret,
             std::string_view secondary) {
    using Place = FormReason::Place;
    const CredentialKind& kind = descriptor.credentialKind;
    // These kinds take no typed key, so an empty key input must not hold the button back.
    if (kind.isLocalProbe() || kind.isOauthConnect()) {
        return;
    }
    const bool hasSecret = !isBlank(secret);
    const bool hasSecond = !isBlank(secondary);
    // A key in the second input when that one is in the clear: said, and the input masks it.
    const Secrets secrets = typedSecrets({kind.primaryIsPublic() ? std::string_view() : secret});
    // A single key has no other half, so keyNeeded never uses the provider name and an empty one
    // will do.
    if (!kind.isApiKeyPair()) {
        if (!hasSecret) {
            reasons.push_back({Place::primary, {}, keyNeeded(*kind.primaryField(), false, false, {}), false});
        }
        return;
    }
    // One typed value is enough here. With both blank a single reason is given, placed at the
    // first input, instead of one under each.
    if (kind.eitherFieldSuffices()) {
        if (!hasSecret && !hasSecond) {
            reasons.push_back({Place::primary, {}, std::string(FormReasons::eitherKeyNeeded), false});
        }
        return;
    }
    // The halves are judged separately: with both empty each is simply needed, and with one typed
    // the sentence for the other says that the provider reads with both.
    if (!hasSecret) {
        reasons.push_back(
            {Place::primary, {}, keyNeeded(*kind.primaryField(), false, hasSecond, descriptor.displayName), false});
    }
    // The second input of such a pair may be the account's own address: it is checked as that setting.
    if (const std::optional<std::string> hostKey = AccountSettings::secondInputKey(descriptor)) {
        const auto field = std::find_if(descriptor.settings.begin(), descriptor.settings.end(),
                                        [&](const SettingField& entry) { return entry.key == *hostKey; });
        // If the descriptor lists no setting under that key, the second value falls through and is
        // checked as an ordinary half of the pair.
        if (field != descriptor.settings.end()) {
            if (std::optional<FormReason> reason =
                    settingReason(*field, secondary, descriptor, Place::secondary, true, secrets)) {
                reasons.push_back(std::move(*reason));
            }
            // Returns even when the setting gave no reason, or a blank optional address would
            // still be reported as a missing key below.
            return;
        }
    }
    if (!hasSecond) {
        reasons.push_back(
            {Place::secondary, {}, keyNeeded(*kind.secondaryField(), true, hasSecret, descriptor.displayName), false});
    } else if (kind.secondaryIsPublic() && isKey(secondary, secrets)) {
        reasons.push_back(
            {Place::secondary,
             {},
             AccountSettings::keyMisplacedSentence(AddAccountForm::shownTitle(*kind.secondaryField(), true)),
             true});
    }
}

} // namespace

// Reasons come in the order label, keys, settings. Without a descriptor only the label can be
// judged.
std::vector<FormReason> FormReasons::forAdd(std::string_view label, const ProviderDescriptor* descriptor,
                                            std::string_view secret, std::string_view secondary,
                                            const Values& settings) {
    std::vector<FormReason> reasons;
    if (Text::trimmedWhitespaces(label).empty()) {
        reasons.push_back({FormReason::Place::label, {}, std::string(labelNeeded), false});
    }
    if (descriptor) {
        addKeys(reasons, *descriptor, secret, secondary);
        addSettings(
            reasons, AccountSettings::ownFields(*descriptor), settings, *descriptor, true,
            typedSecrets({secret, descriptor->credentialKind.secondaryIsPublic() ? std::string_view() : secondary}));
    }
    return reasons;
}

// Missing keys give no reason here; typed ones serve only to spot a key placed in a setting. The
// walk covers all the settings, so an address edited through the second input is reported under
// its setting's key, which is how the edit sheet looks it up.
std::vector<FormReason> FormReasons::forSave(std::string_view label, const ProviderDescriptor* descriptor,
                                             const Values& settings, std::string_view secret,
                                             std::string_view secondary) {
    std::vector<FormReason> reasons;
    if (Text::trimmedWhitespaces(label).empty()) {
        reasons.push_back({FormReason::Place::label, {}, std::string(labelNeeded), false});
    }
    if (descriptor) {
        addSettings(reasons, descriptor->settings, settings, *descriptor, true, typedSecrets({secret, secondary}));
    }
    return reasons;
}

// The label is not examined, so an account without a name can still be tested.
std::vector<FormReason> FormReasons::forTest(const ProviderDescriptor* descriptor, const Values& settings,
                                             std::string_view secret, std::string_view secondary) {
    std::vector<FormReason> reasons;
    if (descriptor) {
        addSettings(reasons, descriptor->settings, settings, *descriptor, true, typedSecrets({secret, secondary}));
    }
    return reasons;
}

// Gives the first match, or null when there is none. The pointer leads into the vector passed in,
// so it is valid only while that vector lives unchanged.
const FormReason* FormReasons::at(const std::vector<FormReason>& reasons, FormReason::Place place,
                                  std::string_view key) {
    const auto found = std::find_if(reasons.begin(), reasons.end(), [&](const FormReason& reason) {
        // The key counts only for settings, since many share that place. A reason at the second
        // input is found without it, even though it may carry its setting's key.
        return reason.place == place && (place != FormReason::Place::setting || reason.key == key);
    });
    return found == reasons.end() ? nullptr : &*found;
}

// No value means nothing is known to rule a test out, which is also the answer without a
// descriptor.
std::optional<std::string> FormReasons::testNeverReads(const ProviderDescriptor* descriptor) {
    return descriptor ? ProviderCoverage::note(*descriptor) : std::nullopt;
}

} // namespace tw::detail
