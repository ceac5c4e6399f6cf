// The add-account sheet's decisions without a display: the starting provider and label, the label
// that follows the provider, the credential fields each kind shows, when the form may be tested or
// submitted, and exactly which values reach the coordinator's add.
#pragma once

#include "Features/AccountSheets/FormReasons.hpp"
#include "Providers/CredentialField.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderID.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw::detail {

// What was typed into one provider's inputs: its key, second value and settings.
struct TypedValues {
    std::string secret;
    std::string secondarySecret;
    std::map<std::string, std::string> settings;
    bool operator==(const TypedValues&) const = default;
};

// What an add form keeps of each provider the user typed for while the form is open, so that a
// provider change starts clean and a change back brings the values back into the very inputs they
// were typed into. Held in memory only, and only as long as the form.
struct TypedDrafts {
    std::map<ProviderID, TypedValues> kept;

    // Keeps `current` for `from` and hands back what was typed for `to` (nothing when nothing was).
    TypedValues change(ProviderID from, TypedValues current, ProviderID to);

    bool operator==(const TypedDrafts&) const = default;
};

struct AddAccountForm {
    // One input of the credential block, in the order shown.
    struct Field {
        enum class Binding { secret, secondarySecret };
        CredentialField field;
        Binding binding = Binding::secret;
        // The title with " (optional)" where it applies.
        std::string title;
        // A masked input; false for a second value that is an identifier and shown in the clear.
        bool isSecret = true;
        // "Where to find this": the field's own page, else the provider's documentation, when usable.
        std::optional<std::string> obtainURL;
        // "Setup guide": only under the first field.
        std::optional<std::string> setupGuideURL;
    };

    // What the coordinator's add receives.
    struct Arguments {
        ProviderID providerID{};
        std::string label;
        std::optional<std::string> secret;
        std::optional<std::string> secondarySecret;
        // The provider's settings as they go into the new account's overrides.
        std::map<std::string, std::string> settings;
        bool operator==(const Arguments&) const = default;
    };

    ProviderID providerID{};
    std::string label;
    std::string secret;
    std::string secondarySecret;
    // The provider's settings as typed, by key.
    std::map<std::string, std::string> settings;
    TypedDrafts drafts;

    // The catalogue the picker lists, in its fixed order (the provider manifest in the application).
    using Catalogue = std::vector<ProviderDescriptor>;

    // The given provider, else the catalogue's first that reads its service (the picker's first row),
    // else the catalogue's first, else ElevenLabs; labelled with its name.
    static AddAccountForm start(std::optional<ProviderID> initial, const Catalogue& catalogue);
    static const ProviderDescriptor* descriptor(ProviderID id, const Catalogue& catalogue);

    // A label that is empty or still some provider's name follows the new provider; a typed one
    // stays. The key, the second value and the settings start empty for the new provider, or as
    // they were typed for it earlier in this form: nothing typed for one provider reaches another,
    // and nothing typed masked reappears in a plain input.
    void changeProvider(ProviderID id, const Catalogue& catalogue);

    // What a connection test runs with. A verdict speaks only of the values it was given, so it stands
    // only while this is the same as when the test started.
    TypedValues typed() const { return {secret, secondarySecret, settings}; }

    // The keys are enough for the provider's kind and every setting is usable (a required one set).
    bool canSubmit(const Catalogue& catalogue) const;
    // Why Add and Test connection are held back, each beside its input; empty when they may run.
    std::vector<FormReason> reasons(const Catalogue& catalogue) const;
    // Whether Test connection may run: as Add, and only for a provider this build reads.
    bool canTest(const Catalogue& catalogue) const;
    // Absent when the provider has no descriptor (nothing is added then).
    std::optional<Arguments> arguments(const Catalogue& catalogue) const;
    // The warning for the primary value as typed, when the provider has one.
    std::optional<std::string> complaint(const Catalogue& catalogue) const;

    // The picker's rows as positions in the catalogue: the providers that read first, then those
    // listed by name only, each part in catalogue order.
    static std::vector<size_t> pickerOrder(const Catalogue& catalogue);
    // The sentence shown before the key for a provider this build cannot read; none otherwise.
    static std::optional<std::string> coverageNote(const ProviderDescriptor* descriptor);

    static std::vector<Field> fields(const ProviderDescriptor& descriptor);
    static std::string fieldTitle(const CredentialKind& kind, const CredentialField& field, bool secondary = false);
    // The field's own title, or, when it has none, the generic one of its place in the kind.
    static std::string shownTitle(const CredentialField& field, bool secondary);
    // Where the user finds the value: the field's own page, else the provider's documentation, when
    // either is an address the https-only opener takes.
    static std::optional<std::string> keyPage(const ProviderDescriptor& descriptor, const CredentialField& field);
    // The maker's page for the provider: "/docs/" and the provider's id.
    static std::string setupGuideURL(ProviderID id);
    // "Connect…" for a provider signed in through the browser, "Add" otherwise.
    static std::string primaryTitle(const ProviderDescriptor* descriptor);
    // The extra line under the block: the either-key note, or what a local or browser provider reads.
    static std::optional<std::string> noteLine(const CredentialKind& kind);
    static std::string connectAddsLine(const std::string& adds);

    // The label's help names where the label shows: the tray, or Tallywick's window without one.
    static constexpr std::string_view labelHelp(bool hasTray) {
        return hasTray ? "Name it after the client. This is what the tray shows."
                       : "Name it after the client. This is what Tallywick's window shows.";
    }
    static constexpr std::string_view genericKeyTitle = "API key";
    static constexpr std::string_view genericSecondTitle = "Second key";
    static constexpr std::string_view eitherKeyNote =
        "Either key on its own is enough. Paste both to see both numbers.";
    static constexpr std::string_view docsSite = "https://tallywick.orvane.com";
};

} // namespace tw::detail
