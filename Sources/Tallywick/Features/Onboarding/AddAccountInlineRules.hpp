// The decisions of the walkthrough's compact add-account form, without a display: which providers it
// offers for a side and in which order, the provider and label it opens on, what a change of
// provider does to the typed values, which inputs and link a provider's credential kind shows, when
// "Add account" is enabled, and exactly what reaches the coordinator's add.
#pragma once

#include "Features/AccountSheets/AddAccountForm.hpp"
#include "Foundation/URL.hpp"
#include "Providers/LedgerSide.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderID.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct AddAccountInlineRules {
    // What the user has chosen and typed.
    struct Form {
        ProviderID providerID = ProviderID::elevenlabs;
        std::string label;
        std::string secret;
        std::string secondary;
        // The provider's settings as typed, by key.
        std::map<std::string, std::string> settings;
        // What was typed for the other providers while the form is open.
        detail::TypedDrafts drafts;
        bool operator==(const Form&) const = default;
    };

    // The descriptor of a provider in this build, or null (the manifest's look-up in the form).
    using Lookup = std::function<const ProviderDescriptor*(ProviderID)>;

    // What the credential area under the label shows for a provider.
    struct CredentialArea {
        // The key alone, or the key and the second value of a pair.
        enum class Inputs { none, key, keyAndSecond };
        Inputs inputs = Inputs::none;
        // Each input is masked unless its provider marks the value as not secret.
        bool keyIsSecret = true;
        bool secondIsSecret = true;
        // The field's own example, else its title, else the kind's generic title: never blank.
        std::string keyPlaceholder;
        std::string secondPlaceholder;
        // "Where to find this key": the field's page, else the provider's documentation; only an
        // address the browser opener accepts.
        std::optional<URL> link;
        // For providers without a key: the sentence saying how they connect.
        std::optional<std::string> summary;
        // For a provider this build cannot read: said before anything is typed.
        std::optional<std::string> coverageNote;
    };

    // The values handed to the coordinator's add.
    struct AddArguments {
        ProviderID providerID{};
        std::string label;
        std::optional<std::string> secret;
        std::optional<std::string> secondarySecret;
        // The provider's settings as they go into the new account's overrides.
        std::map<std::string, std::string> settings;
        bool operator==(const AddArguments&) const = default;
    };

    // The catalogue's providers of `side` (every provider without a side): those that read their
    // service first, then those listed by name only, each part in display-name order of the user's
    // language ignoring case; equal names keep their catalogue order.
    static std::vector<const ProviderDescriptor*> choices(const std::vector<ProviderDescriptor>& catalogue,
                                                          std::optional<LedgerSide> side);
    // The provider a new form starts on: the first cost provider of the catalogue, in its order, that
    // reads its service (so with no side or the cost side the form opens on one that works);
    // ElevenLabs when there is none.
    static ProviderID openingProvider(const std::vector<ProviderDescriptor>& catalogue);
    // The form's first showing: a provider that is not offered gives way to the first one that is,
    // and the label becomes the provider's name.
    static void firstShow(Form& form, const std::vector<const ProviderDescriptor*>& choices, const Lookup& lookup);
    // The user picked `next`: a label that is empty or still the previous provider's name follows
    // the new name, a label the user typed stays. The key, the second value and the settings start
    // empty, or as they were typed for `next` earlier in this form, as in the add sheet.
    static void selectProvider(Form& form, ProviderID next, const Lookup& lookup);
    // None without a descriptor.
    static std::optional<CredentialArea> credentialArea(const ProviderDescriptor* descriptor);
    static std::optional<URL> keyLink(const ProviderDescriptor& descriptor, const CredentialField& field);
    static bool canSubmit(const Form& form, const ProviderDescriptor* descriptor);
    // Why "Add account" is held back, each beside its input, as in the add sheet.
    static std::vector<detail::FormReason> reasons(const Form& form, const ProviderDescriptor* descriptor);
    // None without a descriptor. The label goes as typed; no key for providers that need none; a
    // second value, empty or not, only for key pairs.
    static std::optional<AddArguments> arguments(const Form& form, const ProviderDescriptor* descriptor);
};

} // namespace tw
