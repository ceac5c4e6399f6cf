// The account settings' rules.
#include "Providers/AccountSettings.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/Redaction.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/UsageFetcher.hpp"

#include <algorithm>
#include <iterator>

namespace tw {

// Judges what was typed for a provider's settings and moves the values between a form and the
// stored overrides. The complaint function is the one judge: isUsable and areUsable reduce its
// answer to yes or no, while readable throws its sentence when a fetch meets a bad stored value.
// The load and apply functions carry values out of and into the overrides, where a blank setting
// is an absent key. Nothing here keeps state between calls.
bool AccountSettings::isUsable(const SettingField& field, std::string_view value, const ProviderDescriptor* provider) {
    // Blank has to be settled here, because complaint returns nothing for a blank value and a
    // required setting left empty would otherwise pass.
    if (Text::trimmed(value).empty()) {
        return !field.required;
    }
    return !complaint(field, value, provider);
}

std::string AccountSettings::shownTitle(const SettingField& field) {
    return field.required ? field.title + " (required)" : field.title;
}

std::string AccountSettings::quoted(std::string_view value) {
    const std::string trimmed = Text::trimmed(value);
    // A value of 48 characters is quoted whole; one of 60 becomes its first 48 and an ellipsis.
    if (Text::characterCount(trimmed) <= quotedLength) {
        return "“" + trimmed + "”";
    }
    return "“" + Text::prefixCharacters(trimmed, quotedLength) + "…”";
}

std::string AccountSettings::subject(std::string_view title) {
    const std::string trimmed = Text::trimmed(title);
    for (const std::string_view ending : {" address", " domain"}) {
        // Each ending starts with a space, so a title that is just "Domain" does not match and
        // becomes "the domain" further down.
        if (trimmed.size() > ending.size() && trimmed.ends_with(ending)) {
            return "the " + Text::lowercased(trimmed.substr(0, trimmed.size() - ending.size())) + "'s address";
        }
    }
    // Only the first letter: "ID" and the like keep their capitals.
    std::string text = trimmed;
    // The range test covers ASCII capitals alone, so a title that starts with a multibyte letter
    // keeps its first byte intact.
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    }
    return "the " + text;
}

// Takes the title and not the value, so the key cannot slip into the sentence. "Project ID" gives
// "That looks like an access token; the project ID goes here."
std::string AccountSettings::keyMisplacedSentence(std::string_view title) {
    return "That looks like an access token; " + subject(title) + " goes here.";
}

std::optional<std::string> AccountSettings::segmentComplaint(const SettingField& field, std::string_view value) {
    const std::string trimmed = Text::trimmed(value);
    // Dots need no escaping, so these two would pass the comparison below and have to be refused
    // by name.
    if (trimmed == "." || trimmed == "..") {
        return quoted(trimmed) + " cannot be read as " + subject(field.title) + ". Copy it as the dashboard shows it.";
    }
    // Sent as it is or not at all: an id that needed escaping would not be the id the service gave.
    if (detail::percentEncodedUnreserved(trimmed) != trimmed) {
        return quoted(trimmed) + " cannot be read as " + subject(field.title) +
               ", which holds only letters, digits and - . _ ~. Copy it as the dashboard shows it.";
    }
    return std::nullopt;
}

// Returns the first objection found, so the order of the checks decides which sentence the user
// sees.
std::optional<std::string> AccountSettings::complaint(const SettingField& field, std::string_view value,
                                                      const ProviderDescriptor* provider) {
    const std::string trimmed = Text::trimmed(value);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // First, and without quoting: whatever else is wrong with a key here, it must not be shown.
    if (Redaction::looksLikeKey(trimmed)) {
        return keyMisplacedSentence(field.title);
    }
    if (provider && provider->settingRule) {
        // The provider's rule gets the trimmed value and speaks before the general checks, so its
        // more specific sentence wins. When it has no objection, the host and choice checks still
        // run.
        if (std::optional<std::string> own = (*provider->settingRule)(field, trimmed)) {
            return own;
        }
    }
    if (field.namesHost && !UsageFetcher::hostComponent(trimmed)) {
        std::string sentence = quoted(trimmed) + " cannot be read as a host name.";
        // Without this test a field with no placeholder would end in "as in ." with nothing named.
        if (!Text::trimmed(field.placeholder).empty()) {
            sentence += " Type the address as in " + Text::trimmed(field.placeholder) + ".";
        }
        return sentence;
    }
    // In any letter case, as the fetch reads it; an entry's title names it as well ("Live" for the
    // provider's default).
    const std::string folded = Text::asciiLowercased(trimmed);
    // An empty list means the setting takes free text. The typed value is lowercased but the
    // declared one is not, so choice values must be declared in lower case to match here.
    if (!field.choices.empty() &&
        std::none_of(field.choices.begin(), field.choices.end(), [&](const SettingField::Choice& choice) {
            return choice.value == folded || Text::asciiLowercased(choice.title) == folded;
        })) {
        return quoted(trimmed) + " is not one of the choices for " + field.title + ".";
    }
    return std::nullopt;
}

// The sentence must already end with its own full stop, since the advice is appended after a
// space.
ProviderError AccountSettings::unreadable(const std::string& provider, const SettingField& field,
                                          const std::string& sentence) {
    return ProviderError::missingSetting(provider,
                                         sentence + " Change " + field.title + " in Settings, Accounts, Edit.");
}

// An absent key and a blank value both give nothing, which leaves the default to the caller. A bad
// value throws instead.
std::optional<std::string> AccountSettings::readable(const ProviderDescriptor& provider, std::string_view key,
                                                     const std::map<std::string, std::string>& overrides) {
    const auto found = overrides.find(std::string(key));
    if (found == overrides.end()) {
        return std::nullopt;
    }
    std::string trimmed = Text::trimmed(found->second);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    const auto field = std::find_if(provider.settings.begin(), provider.settings.end(),
                                    [&](const SettingField& entry) { return entry.key == key; });
    // A key that no field declares has no rules to break, so its value is returned trimmed and
    // unchecked.
    if (field != provider.settings.end()) {
        if (std::optional<std::string> sentence = complaint(*field, trimmed, &provider)) {
            throw unreadable(provider.displayName, *field, *sentence);
        }
    }
    return trimmed;
}

std::string AccountSettings::neededSentence(const SettingField& field, std::string_view providerName) {
    // A title such as "Store address" names the thing it is the address of.
    for (const std::string_view ending : {" address", " domain"}) {
        // "Store address" on a host field gives "Store address is needed to read the store." The
        // same title on a field that names no host falls through to the provider's name.
        if (field.namesHost && field.title.size() > ending.size() && field.title.ends_with(ending)) {
            const std::string thing = Text::lowercased(field.title.substr(0, field.title.size() - ending.size()));
            return field.title + " is needed to read the " + thing + ".";
        }
    }
    return field.title + " is needed to read " + std::string(providerName) + ".";
}

bool AccountSettings::areUsable(const std::vector<SettingField>& fields, const Values& values,
                                const ProviderDescriptor* provider) {
    return std::all_of(fields.begin(), fields.end(), [&](const SettingField& field) {
        const auto found = values.find(field.key);
        // A declared field missing from the values counts as blank, so it fails only when it is
        // required.
        return isUsable(field, found == values.end() ? std::string_view() : std::string_view(found->second), provider);
    });
}

AccountSettings::Values AccountSettings::load(const std::vector<SettingField>& fields,
                                              const std::map<std::string, std::string>& overrides) {
    Values values;
    for (const SettingField& field : fields) {
        const auto found = overrides.find(field.key);
        if (found == overrides.end()) {
            continue;
        }
        if (field.namesHost && !UsageFetcher::hostComponent(found->second)) {
            continue;
        }
        // Copied as stored, without trimming; apply trims on the way back.
        values[field.key] = found->second;
    }
    return values;
}

// Walks the declared fields, not the typed values, so a value under an undeclared key is ignored.
// A declared field missing from the values counts as blank and its stored key is erased, so pass
// the full set and not just what changed. A host value that load left out is therefore removed
// here unless it is typed again.
void AccountSettings::apply(const std::vector<SettingField>& fields, const Values& values,
                            std::map<std::string, std::string>& overrides) {
    for (const SettingField& field : fields) {
        const auto found = values.find(field.key);
        const std::string trimmed = found == values.end() ? std::string() : Text::trimmed(found->second);
        if (trimmed.empty()) {
            overrides.erase(field.key);
        } else {
            overrides[field.key] = trimmed;
        }
    }
}

std::map<std::string, std::string> AccountSettings::overrides(const std::vector<SettingField>& fields,
                                                              const Values& values) {
    std::map<std::string, std::string> result;
    apply(fields, values, result);
    return result;
}

std::vector<SettingField> AccountSettings::required(const std::vector<SettingField>& fields) {
    std::vector<SettingField> result;
    std::copy_if(fields.begin(), fields.end(), std::back_inserter(result),
                 [](const SettingField& field) { return field.required; });
    return result;
}

std::vector<SettingField> AccountSettings::advanced(const std::vector<SettingField>& fields) {
    std::vector<SettingField> result;
    std::copy_if(fields.begin(), fields.end(), std::back_inserter(result),
                 [](const SettingField& field) { return !field.required; });
    return result;
}

std::optional<std::string> AccountSettings::secondInputKey(const ProviderDescriptor& descriptor) {
    const CredentialKind& kind = descriptor.credentialKind;
    // All three must hold: the provider has a host key, its credential is a pair, and the second
    // value is public.
    if (descriptor.hostFromOverrideKey && kind.isApiKeyPair() && kind.secondaryIsPublic()) {
        return descriptor.hostFromOverrideKey;
    }
    return std::nullopt;
}

std::vector<SettingField> AccountSettings::ownFields(const ProviderDescriptor& descriptor) {
    const std::optional<std::string> second = secondInputKey(descriptor);
    std::vector<SettingField> result;
    std::copy_if(descriptor.settings.begin(), descriptor.settings.end(), std::back_inserter(result),
                 [&](const SettingField& field) { return field.key != second; });
    return result;
}

// The exact pass runs over the whole list first, so an exact match wins over an earlier entry that
// matches only after folding. An empty list also returns 0, so check for choices before using the
// result as an index.
size_t AccountSettings::choiceIndex(const SettingField& field, std::string_view value) {
    for (size_t i = 0; i < field.choices.size(); ++i) {
        if (field.choices[i].value == value) {
            return i;
        }
    }
    const std::string folded = Text::asciiLowercased(Text::trimmed(value));
    for (size_t i = 0; i < field.choices.size(); ++i) {
        if (field.choices[i].value == folded) {
            return i;
        }
    }
    return 0;
}

} // namespace tw
