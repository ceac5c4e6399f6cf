// The compact add form's rules.
#include "Features/Onboarding/AddAccountInlineRules.hpp"

#include "Features/AccountSheets/AddAccountForm.hpp"
#include "Foundation/Text.hpp"
#include "Providers/AccountSettings.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"

#include <algorithm>

namespace tw {

namespace {

// Makes the add form's decisions on plain values, with no widget involved. The functions keep
// nothing between calls: the state is the caller's Form, which firstShow and selectProvider change
// and canSubmit, reasons and arguments read. A new form takes its provider from openingProvider,
// then passes the result of choices to firstShow, which may replace that provider and sets the
// label. Descriptors travel as pointers, and a null one stands for a provider the look-up does not
// know.
std::string nameOf(const ProviderDescriptor* descriptor) {
    return descriptor != nullptr ? descriptor->displayName : std::string();
}

bool hasKeyInput(const CredentialKind& kind) {
    return kind.needsSecret();
}

} // namespace

// The pointers refer to the catalogue's own elements, so the catalogue must outlive the result and
// must not be changed meanwhile.
std::vector<const ProviderDescriptor*> AddAccountInlineRules::choices(const std::vector<ProviderDescriptor>& catalogue,
                                                                      std::optional<LedgerSide> side) {
    std::vector<const ProviderDescriptor*> offered;
    for (const ProviderDescriptor& descriptor : catalogue) {
        if (!side || descriptor.ledgerSide == *side) {
            offered.push_back(&descriptor);
        }
    }
    // Sorted before the split, so the name order within each part depends on readingFirst keeping
    // the order it is given.
    std::stable_sort(offered.begin(), offered.end(), [](const ProviderDescriptor* a, const ProviderDescriptor* b) {
        return Text::localizedCaseInsensitiveCompare(a->displayName, b->displayName) < 0;
    });
    return ProviderCoverage::readingFirst(std::move(offered));
}

ProviderID AddAccountInlineRules::openingProvider(const std::vector<ProviderDescriptor>& catalogue) {
    return ProviderCoverage::firstReadingCostProvider(catalogue).value_or(ProviderID::elevenlabs);
}

void AddAccountInlineRules::firstShow(Form& form, const std::vector<const ProviderDescriptor*>& choices,
                                      const Lookup& lookup) {
    const bool offered = std::any_of(choices.begin(), choices.end(), [&](const ProviderDescriptor* descriptor) {
        return descriptor->id == form.providerID;
    });
    // With no choices the form keeps its provider, offered or not.
    if (!choices.empty() && !offered) {
        form.providerID = choices.front()->id;
    }
    form.label = nameOf(lookup(form.providerID));
}

void AddAccountInlineRules::selectProvider(Form& form, ProviderID next, const Lookup& lookup) {
    if (next == form.providerID) {
        return;
    }
    // Read while the form still holds the old provider; after the id changes, the label test below
    // would compare with the wrong name.
    const std::string previousName = nameOf(lookup(form.providerID));
    detail::TypedValues typed = form.drafts.change(form.providerID, {form.secret, form.secondary, form.settings}, next);
    form.secret = std::move(typed.secret);
    form.secondary = std::move(typed.secondarySecret);
    form.settings = std::move(typed.settings);
    form.providerID = next;
    // The match is exact: a typed label equal to the old name counts as untouched, while one
    // differing only in case stays.
    if (form.label.empty() || form.label == previousName) {
        form.label = nameOf(lookup(next));
    }
}

std::optional<URL> AddAccountInlineRules::keyLink(const ProviderDescriptor& descriptor, const CredentialField& field) {
    const std::optional<std::string> page = detail::AddAccountForm::keyPage(descriptor, field);
    if (!page) {
        return std::nullopt;
    }
    std::optional<URL> url = URL::make(*page);
    // The opener takes only https pages with a host; a link it would refuse is not offered at all.
    if (!url || !url->scheme() || Text::asciiLowercased(*url->scheme()) != "https" || !url->host() ||
        url->host()->empty()) {
        return std::nullopt;
    }
    return url;
}

namespace {

// The form shows no titles, so the example is all that says what goes into an input.
std::string placeholderOf(const CredentialField& field, bool secondary) {
    // Trimming serves the test only: a placeholder of blanks falls through to the title, any other
    // is returned with its spaces intact.
    if (!Text::trimmedWhitespaces(field.placeholder).empty()) {
        return field.placeholder;
    }
    return detail::AddAccountForm::shownTitle(field, secondary);
}

} // namespace

std::optional<AddAccountInlineRules::CredentialArea>
AddAccountInlineRules::credentialArea(const ProviderDescriptor* descriptor) {
    if (descriptor == nullptr) {
        return std::nullopt;
    }
    const CredentialKind& kind = descriptor->credentialKind;
    CredentialArea area;
    area.coverageNote = ProviderCoverage::note(*descriptor);
    // Leaves early with inputs at none and no link; the coverage note is set above so that keyless
    // providers carry it too.
    if (!hasKeyInput(kind)) {
        area.summary = kind.summary().value_or("");
        return area;
    }
    const CredentialField primary = kind.primaryField().value_or(CredentialField{});
    area.inputs = kind.isApiKeyPair() ? CredentialArea::Inputs::keyAndSecond : CredentialArea::Inputs::key;
    area.keyIsSecret = !kind.primaryIsPublic();
    area.keyPlaceholder = placeholderOf(primary, false);
    if (const std::optional<CredentialField> secondary = kind.secondaryField()) {
        area.secondIsSecret = !kind.secondaryIsPublic();
        area.secondPlaceholder = placeholderOf(*secondary, true);
    }
    area.link = keyLink(*descriptor, primary);
    return area;
}

bool AddAccountInlineRules::canSubmit(const Form& form, const ProviderDescriptor* descriptor) {
    // The null test comes first, so an unknown provider can never be submitted, whatever reasons
    // would return for it.
    return descriptor != nullptr && reasons(form, descriptor).empty();
}

std::vector<detail::FormReason> AddAccountInlineRules::reasons(const Form& form, const ProviderDescriptor* descriptor) {
    return detail::FormReasons::forAdd(form.label, descriptor, form.secret, form.secondary, form.settings);
}

// Does not ask canSubmit: an incomplete form still yields arguments, so holding it back is up to
// the disabled button.
std::optional<AddAccountInlineRules::AddArguments>
AddAccountInlineRules::arguments(const Form& form, const ProviderDescriptor* descriptor) {
    if (descriptor == nullptr) {
        return std::nullopt;
    }
    const CredentialKind& kind = descriptor->credentialKind;
    AddArguments arguments;
    arguments.providerID = form.providerID;
    arguments.label = form.label;
    // For the other kinds the secret is set even when empty, so absent and empty stay distinct.
    if (!kind.isLocalProbe() && !kind.isOauthConnect()) {
        arguments.secret = form.secret;
    }
    if (kind.isApiKeyPair()) {
        arguments.secondarySecret = form.secondary;
    }
    arguments.settings = AccountSettings::overrides(AccountSettings::ownFields(*descriptor), form.settings);
    return arguments;
}

} // namespace tw
