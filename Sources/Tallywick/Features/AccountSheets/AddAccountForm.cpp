// The add-account sheet's rules.
#include "Features/AccountSheets/AddAccountForm.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URL.hpp"
#include "Providers/AccountSettings.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"

#include <algorithm>

namespace tw::detail {

namespace {

// Only an address the https-only opener would open is offered as a link at all.
std::optional<std::string> linkable(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const std::optional<URL> url = URL::make(*text);
    // The scheme is compared in lower case, so "HTTPS" passes too. An address without a host is
    // refused, and the text is handed back as it was written, not as the parsed URL would spell
    // it.
    if (!url || Text::asciiLowercased(url->scheme().value_or("")) != "https" || url->host().value_or("").empty()) {
        return std::nullopt;
    }
    return *text;
}

bool showsSecondField(const CredentialKind& kind) {
    return kind.isApiKeyPair();
}

// Other kinds get no input at all: fields() returns an empty list for them and does not ask for
// their primary field.
bool showsFirstField(const CredentialKind& kind) {
    return kind.isApiKey() || kind.isApiKeyPair() || kind.isApiKeyWithOptionalConnect();
}

} // namespace

// The pointer leads into the catalogue itself, so it holds only while that vector is alive and
// unchanged. An id the catalogue lacks gives null, which callers have to expect.
const ProviderDescriptor* AddAccountForm::descriptor(ProviderID id, const Catalogue& catalogue) {
    const auto found =
        std::find_if(catalogue.begin(), catalogue.end(), [id](const ProviderDescriptor& d) { return d.id == id; });
    return found == catalogue.end() ? nullptr : &*found;
}

// A given provider is taken even if the catalogue lacks it; the label then starts empty, as it
// does with an empty catalogue. The emptiness check must precede pickerOrder(...).front(), which
// needs at least one row.
AddAccountForm AddAccountForm::start(std::optional<ProviderID> initial, const Catalogue& catalogue) {
    AddAccountForm form;
    if (initial) {
        form.providerID = *initial;
    } else if (catalogue.empty()) {
        form.providerID = ProviderID::elevenlabs;
    } else {
        form.providerID = catalogue[pickerOrder(catalogue).front()].id;
    }
    const ProviderDescriptor* found = descriptor(form.providerID, catalogue);
    form.label = found ? found->displayName : std::string();
    return form;
}

// Choosing the same provider hands `current` straight back and stores nothing. Otherwise the entry
// for `to` is copied, not removed: it stays in `kept` until the user leaves that provider again
// and the newer values replace it. Going from one provider to a fresh one and back therefore
// restores the first one's values.
TypedValues TypedDrafts::change(ProviderID from, TypedValues current, ProviderID to) {
    if (from == to) {
        return current;
    }
    kept[from] = std::move(current);
    const auto found = kept.find(to);
    return found == kept.end() ? TypedValues{} : found->second;
}

void AddAccountForm::changeProvider(ProviderID id, const Catalogue& catalogue) {
    if (id == providerID) {
        return;
    }
    // Must run while providerID and the three inputs still belong to the old provider; assigning
    // any of them earlier would file the wrong values under the old id.
    TypedValues next = drafts.change(providerID, {secret, secondarySecret, settings}, id);
    secret = std::move(next.secret);
    secondarySecret = std::move(next.secondarySecret);
    settings = std::move(next.settings);
    providerID = id;
    // The label is compared with the names of the whole catalogue, not just the previous
    // provider's, so a typed label that equals any provider's name is replaced as well. The
    // comparison ignores whether accented letters are composed or decomposed.
    const bool isProviderName = std::any_of(catalogue.begin(), catalogue.end(), [this](const ProviderDescriptor& d) {
        return Text::equalsNFC(d.displayName, label);
    });
    const ProviderDescriptor* found = descriptor(id, catalogue);
    if (label.empty() || isProviderName) {
        label = found ? found->displayName : std::string();
    }
}

// The descriptor is checked separately, so an unknown provider cannot be submitted whatever
// reasons() returns for it.
bool AddAccountForm::canSubmit(const Catalogue& catalogue) const {
    return descriptor(providerID, catalogue) && reasons(catalogue).empty();
}

std::vector<FormReason> AddAccountForm::reasons(const Catalogue& catalogue) const {
    return FormReasons::forAdd(label, descriptor(providerID, catalogue), secret, secondarySecret, settings);
}

// canSubmit comes first, so testNeverReads is only asked about a descriptor that exists.
bool AddAccountForm::canTest(const Catalogue& catalogue) const {
    return canSubmit(catalogue) && !FormReasons::testNeverReads(descriptor(providerID, catalogue));
}

// Does not consult canSubmit, so it also returns values for an incomplete form; callers check that
// first. The key is passed on even when empty, while an empty second value is left absent.
std::optional<AddAccountForm::Arguments> AddAccountForm::arguments(const Catalogue& catalogue) const {
    const ProviderDescriptor* found = descriptor(providerID, catalogue);
    if (!found) {
        return std::nullopt;
    }
    const CredentialKind& kind = found->credentialKind;
    Arguments arguments{providerID, label, std::nullopt, std::nullopt,
                        AccountSettings::overrides(AccountSettings::ownFields(*found), settings)};
    // A local or browser provider has no key input, so its secret stays absent rather than
    // becoming an empty string.
    if (!kind.isLocalProbe() && !kind.isOauthConnect()) {
        arguments.secret = secret;
    }
    // Only a pair has a second input; whatever else is in that state was never on screen.
    if (kind.isApiKeyPair() && !secondarySecret.empty()) {
        arguments.secondarySecret = secondarySecret;
    }
    return arguments;
}

// Judges only the primary value; the second one is not passed to the provider's check.
std::optional<std::string> AddAccountForm::complaint(const Catalogue& catalogue) const {
    const ProviderDescriptor* found = descriptor(providerID, catalogue);
    if (!found || !found->credentialComplaint) {
        return std::nullopt;
    }
    return (*found->credentialComplaint)(secret);
}

std::vector<size_t> AddAccountForm::pickerOrder(const Catalogue& catalogue) {
    std::vector<size_t> order(catalogue.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The stable variant keeps catalogue order within both parts. If the second and fourth of four
    // providers read their service, the result is 1, 3, 0, 2. These are positions, so a picker row
    // must be looked up here before it indexes the catalogue.
    std::stable_partition(order.begin(), order.end(),
                          [&](size_t i) { return ProviderCoverage::readsService(catalogue[i]); });
    return order;
}

std::optional<std::string> AddAccountForm::coverageNote(const ProviderDescriptor* descriptor) {
    return descriptor ? ProviderCoverage::note(*descriptor) : std::nullopt;
}

// A title of nothing but spaces counts as missing; any other is returned untrimmed.
std::string AddAccountForm::shownTitle(const CredentialField& field, bool secondary) {
    if (!Text::trimmedWhitespaces(field.title).empty()) {
        return field.title;
    }
    return std::string(secondary ? genericSecondTitle : genericKeyTitle);
}

std::string AddAccountForm::fieldTitle(const CredentialKind& kind, const CredentialField& field, bool secondary) {
    const std::string title = shownTitle(field, secondary);
    // Where either field suffices, one of the two is still needed, so marking a field optional
    // would mislead; noteLine explains the choice instead.
    if (field.optional && !kind.eitherFieldSuffices()) {
        return title + " (optional)";
    }
    return title;
}

// The documentation also steps in when the field has a page of its own that linkable refuses.
std::optional<std::string> AddAccountForm::keyPage(const ProviderDescriptor& descriptor, const CredentialField& field) {
    if (std::optional<std::string> own = linkable(field.obtainURL)) {
        return own;
    }
    return linkable(descriptor.docURL);
}

std::string AddAccountForm::setupGuideURL(ProviderID id) {
    return std::string(docsSite) + "/docs/" + std::string(rawValue(id));
}

std::vector<AddAccountForm::Field> AddAccountForm::fields(const ProviderDescriptor& descriptor) {
    const CredentialKind& kind = descriptor.credentialKind;
    std::vector<Field> fields;
    if (!showsFirstField(kind)) {
        return fields;
    }
    // The dereference relies on the check above: only kinds with a first input get here.
    const CredentialField primary = *kind.primaryField();
    fields.push_back(Field{primary, Field::Binding::secret, fieldTitle(kind, primary), !kind.primaryIsPublic(),
                           keyPage(descriptor, primary), linkable(setupGuideURL(descriptor.id))});
    if (showsSecondField(kind)) {
        const CredentialField second = *kind.secondaryField();
        std::string title = fieldTitle(kind, second, true);
        // A second value that is the account's own address is that setting, and titled as it is.
        if (const std::optional<std::string> hostKey = AccountSettings::secondInputKey(descriptor)) {
            for (const SettingField& setting : descriptor.settings) {
                if (setting.key == *hostKey) {
                    title = AccountSettings::shownTitle(setting);
                }
            }
        }
        // Unlike the first field, the second does not fall back to the provider's documentation:
        // without a usable page of its own it has no link.
        fields.push_back(Field{second, Field::Binding::secondarySecret, std::move(title), !kind.secondaryIsPublic(),
                               linkable(second.obtainURL), std::nullopt});
    }
    return fields;
}

std::string AddAccountForm::primaryTitle(const ProviderDescriptor* descriptor) {
    return descriptor && descriptor->credentialKind.isOauthConnect() ? "Connect…" : "Add";
}

// A pair that needs both values gets no line, and neither does a plain key.
std::optional<std::string> AddAccountForm::noteLine(const CredentialKind& kind) {
    if (kind.isApiKeyPair() && kind.eitherFieldSuffices()) {
        return std::string(eitherKeyNote);
    }
    if (kind.isLocalProbe() || kind.isOauthConnect()) {
        return kind.summary();
    }
    return std::nullopt;
}

// `adds` lands in mid-sentence, so it should be a phrase without a closing full stop.
std::string AddAccountForm::connectAddsLine(const std::string& adds) {
    return "Adds " + adds + ". You can do this later from the account's Fix button.";
}

} // namespace tw::detail
