// The account settings' rules.
#include "Providers/AccountSettings.hpp"

#include "Foundation/Text.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/UsageFetcher.hpp"

#include <algorithm>
#include <iterator>

namespace tw {

bool AccountSettings::isUsable(const SettingField& field, std::string_view value) {
    const std::string trimmed = Text::trimmed(value);
    if (trimmed.empty()) {
        return !field.required;
    }
    if (field.namesHost) {
        return UsageFetcher::hostComponent(trimmed).has_value();
    }
    if (!field.choices.empty()) {
        return std::any_of(field.choices.begin(), field.choices.end(),
                           [&](const SettingField::Choice& choice) { return choice.value == trimmed; });
    }
    return true;
}

bool AccountSettings::areUsable(const std::vector<SettingField>& fields, const Values& values) {
    return std::all_of(fields.begin(), fields.end(), [&](const SettingField& field) {
        const auto found = values.find(field.key);
        return isUsable(field, found == values.end() ? std::string_view() : std::string_view(found->second));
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
        values[field.key] = found->second;
    }
    return values;
}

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
