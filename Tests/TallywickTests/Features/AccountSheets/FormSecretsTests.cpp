// A key pasted where no key goes, in every provider's add sheet, walkthrough and edit sheet: every
// input shown in the clear (a setting, the shop's or store's address, an identifier) is given each
// provider's own key, and no reason, warning or endpoint line of the form may hold it. The form
// says the key is misplaced and holds the button back instead.
#include "Features/AccountSheets/AddAccountForm.hpp"
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/ConnectionTestLines.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/EditAccountForm.hpp"
#include "Features/AccountSheets/FormReasons.hpp"
#include "Features/Onboarding/AddAccountInlineRules.hpp"
#include "HostAPI/Redaction.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/ProviderManifest.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using detail::FormReason;

// The part of a placeholder such as "shpat_…" before the ellipsis, when it is a key's prefix.
std::optional<std::string> prefixOf(const std::string& placeholder) {
    const std::string ellipsis = "…";
    if (!placeholder.ends_with(ellipsis) || placeholder.find(' ') != std::string::npos) {
        return std::nullopt;
    }
    std::string prefix = placeholder.substr(0, placeholder.size() - ellipsis.size());
    return prefix.empty() ? std::nullopt : std::optional<std::string>(prefix);
}

constexpr std::string_view filler = "Zq8vR2mK7pL4xN9wB3cT5yH1";

// A key of the provider's own shape, when its secret input shows one: its prefix and key characters.
std::optional<std::string> ownKey(const ProviderDescriptor& descriptor) {
    const CredentialKind& kind = descriptor.credentialKind;
    for (const auto& [field, isPublic] : {std::pair{kind.primaryField(), kind.primaryIsPublic()},
                                          std::pair{kind.secondaryField(), kind.secondaryIsPublic()}}) {
        if (field && !isPublic) {
            if (const std::optional<std::string> prefix = prefixOf(field->placeholder)) {
                return *prefix + std::string(filler);
            }
        }
    }
    return std::nullopt;
}

// One input in the clear: a setting by key, or the second credential input.
struct PlainInput {
    std::optional<std::string> settingKey;
    bool secondInput = false;
};

std::vector<PlainInput> plainInputs(const ProviderDescriptor& descriptor) {
    std::vector<PlainInput> inputs;
    for (const SettingField& field : descriptor.settings) {
        if (field.choices.empty()) {
            inputs.push_back({field.key, false});
        }
    }
    const CredentialKind& kind = descriptor.credentialKind;
    if (kind.isApiKeyPair() && kind.secondaryIsPublic() && !AccountSettings::secondInputKey(descriptor)) {
        inputs.push_back({std::nullopt, true});
    }
    return inputs;
}

// One paste: the key, and whether it is also typed into the form's secret input (a key of no known
// shape is known only that way).
struct Paste {
    std::string key;
    bool alsoInSecretInput = false;
};

std::vector<Paste> pastes(const ProviderDescriptor& descriptor) {
    std::vector<Paste> list{{"shpat_" + std::string(filler), false},
                            {"sk_live_" + std::string(filler), false},
                            {"ghp_" + std::string(filler), false},
                            {"0f3a9c7d2b4e6f8a1c3e5d7b9a0c2e4f", true}};
    if (const std::optional<std::string> own = ownKey(descriptor)) {
        list.push_back({*own, false});
        list.push_back({*own, true});
    }
    return list;
}

void expectNoTextHolds(const std::vector<std::string>& texts, const std::string& key) {
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find(key), std::string::npos) << text;
    }
}

std::vector<std::string> textsOf(const std::vector<FormReason>& reasons) {
    std::vector<std::string> texts;
    for (const FormReason& reason : reasons) {
        texts.push_back(reason.text);
    }
    return texts;
}

// The paste is said to be a key beside the input it went into, and holds the button back.
void expectSaidMisplaced(const std::vector<FormReason>& reasons, const PlainInput& input, FormReason::Place place) {
    const FormReason* reason = input.settingKey ? detail::FormReasons::at(reasons, place, *input.settingKey)
                                                : detail::FormReasons::at(reasons, FormReason::Place::secondary);
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->wrong);
    EXPECT_TRUE(reason->text.starts_with("That looks like an access token; ")) << reason->text;
}

TEST(FormSecrets, everyProvidersKeyPastedIntoEveryPlainInputIsInNoTextOfAnyForm) {
    const detail::AddAccountForm::Catalogue& catalogue = ProviderManifest::all();
    for (const ProviderDescriptor& descriptor : catalogue) {
        const std::optional<std::string> hostKey = AccountSettings::secondInputKey(descriptor);
        for (const PlainInput& input : plainInputs(descriptor)) {
            for (const Paste& paste : pastes(descriptor)) {
                SCOPED_TRACE(std::string(rawValue(descriptor.id)) + " " + input.settingKey.value_or("second input") +
                             " " + paste.key);
                const std::string secret = paste.alsoInSecretInput ? paste.key : std::string();
                // The add sheet: the host setting is typed into the second input, as on screen.
                detail::AddAccountForm add = detail::AddAccountForm::start(descriptor.id, catalogue);
                add.secret = secret;
                const bool inSecondInput = input.secondInput || (input.settingKey && input.settingKey == hostKey);
                (inSecondInput ? add.secondarySecret : add.settings[*input.settingKey]) = paste.key;
                const std::vector<FormReason> added = add.reasons(catalogue);
                expectNoTextHolds(textsOf(added), paste.key);
                expectNoTextHolds({add.complaint(catalogue).value_or("")}, paste.key);
                expectSaidMisplaced(added, input,
                                    inSecondInput ? FormReason::Place::secondary : FormReason::Place::setting);
                EXPECT_FALSE(add.canSubmit(catalogue));

                // The walkthrough's compact form.
                AddAccountInlineRules::Form inline_{descriptor.id, descriptor.displayName, secret, {}, {}, {}};
                (inSecondInput ? inline_.secondary : inline_.settings[*input.settingKey]) = paste.key;
                const std::vector<FormReason> inlined = AddAccountInlineRules::reasons(inline_, &descriptor);
                expectNoTextHolds(textsOf(inlined), paste.key);
                EXPECT_FALSE(AddAccountInlineRules::canSubmit(inline_, &descriptor));

                // The edit sheet: every setting is a setting there, the host one included; a second
                // input in the clear is an identifier, read back and never quoted.
                detail::EditAccountForm edit;
                edit.label = "Alpha";
                edit.secret = secret;
                (input.secondInput ? edit.secondarySecret : edit.settings[*input.settingKey]) = paste.key;
                std::vector<std::string> edited = textsOf(edit.saveReasons(&descriptor));
                for (std::string& text : textsOf(edit.testReasons(&descriptor))) {
                    edited.push_back(std::move(text));
                }
                const detail::ConnectionTestLines lines = detail::ConnectionTestLines::make(
                    false, std::nullopt, &descriptor, descriptor.displayName, edit.hostOverride(&descriptor),
                    [](const UsageSnapshot&) { return std::string(); });
                edited.insert(edited.end(), lines.endpoints.begin(), lines.endpoints.end());
                expectNoTextHolds(edited, paste.key);
                if (input.settingKey) {
                    expectSaidMisplaced(edit.saveReasons(&descriptor), input, FormReason::Place::setting);
                    EXPECT_FALSE(edit.canSave(false, &descriptor));
                    EXPECT_FALSE(edit.canTest(false, false, &descriptor));
                }
            }
        }
    }
}

// The inputs in the clear hide a key for as long as they hold one: the shop's address and a setting.
TEST(FormSecrets, aPlainInputMasksAKeyWhileItHoldsOne) {
    test::ModelBench bench;
    AppModel& model = bench.make();
    for (const auto& [provider, key] :
         {std::pair{ProviderID::shopify, std::string()}, std::pair{ProviderID::sentry, std::string("organization")}}) {
        SCOPED_TRACE(std::string(rawValue(provider)));
        AddAccountSheet sheet(model, provider);
        sheet.show();
        CredentialBlock& block = *sheet.credentialBlock();
        auto* input = key.empty() ? block.input(true) : qobject_cast<QLineEdit*>(block.settingInput(key));
        ASSERT_NE(input, nullptr);
        input->setText(QStringLiteral("shpat_0123456789abcdef0123"));
        EXPECT_EQ(input->echoMode(), QLineEdit::Password);
        input->setText(QStringLiteral("acme.myshopify.com"));
        EXPECT_EQ(input->echoMode(), QLineEdit::Normal);
    }
}

// The sentence names what goes in the input, in the words of its own title.
TEST(FormSecrets, theMisplacedKeySentenceNamesWhatTheInputIsFor) {
    struct Row {
        const char* title;
        const char* sentence;
    };
    const Row rows[] = {
        {"Shop domain", "That looks like an access token; the shop's address goes here."},
        {"Store address", "That looks like an access token; the store's address goes here."},
        {"Project ID", "That looks like an access token; the project ID goes here."},
        {"Site", "That looks like an access token; the site goes here."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(AccountSettings::keyMisplacedSentence(row.title), row.sentence);
    }
}

} // namespace
} // namespace tw
