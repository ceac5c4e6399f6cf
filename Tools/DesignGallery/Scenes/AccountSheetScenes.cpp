// Scenes of the account sheets: the add sheet for each kind of credential, a store with its address
// and settings, a provider change, the edit sheet with a test's results, with a failed save and
// with its settings open, and the backup sheet in both modes.
#include "Scenes/Scenes.hpp"

#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/BackupSheet.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/AccountSheets/SettingsBlock.hpp"
#include "GalleryModel.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/ProviderManifest.hpp"

#include <QLineEdit>
#include <QToolButton>

namespace tw::gallery {
namespace {

// The manifest, plus a browser-connected provider so that kind has a scene too.
detail::AddAccountForm::Catalogue catalogueWithBrowserSignIn() {
    detail::AddAccountForm::Catalogue catalogue = ProviderManifest::all();
    // This is a copy, so the manifest's own descriptor keeps its credential kind;
    // apiKeyWithOptionalConnect below depends on that. The provider must be in the manifest, as
    // the lookup is dereferenced untested.
    ProviderDescriptor connected = *ProviderManifest::descriptor(ProviderID::magnific);
    connected.credentialKind = CredentialKind::oauthConnect(
        "Sign in with your Magnific account in the browser. The grant is kept in your keyring, never on disk.");
    connected.caveat.reset();
    // The entry is replaced where it stands, so the provider keeps its place in the picker and
    // does not appear twice.
    for (ProviderDescriptor& entry : catalogue) {
        if (entry.id == connected.id) {
            entry = connected;
        }
    }
    return catalogue;
}

// Builds an add sheet over an empty preview with the changed catalogue. The sheet takes the model
// by reference, so the model has to be made first, without an owner, and is handed over
// afterwards. `fill` then types into the finished sheet.
QWidget* addSheet(ProviderID provider, const std::function<void(AddAccountSheet&)>& fill = {}) {
    AppModel* model = previewModel({});
    auto* sheet = new AddAccountSheet(*model, provider, catalogueWithBrowserSignIn());
    // As a child, the model is deleted by the sheet's base class, after the sheet's own members
    // are gone, so their reference to it stays good until then.
    model->setParent(sheet);
    // `fill` may be left out, and calling an empty std::function would throw.
    if (fill) {
        fill(*sheet);
    }
    return sheet;
}

// A configuration holding the edited account and a second one, so there are tags in use elsewhere.
// For the shop below, Acme is on both accounts, while Retainer and Europe come from the other one
// alone.
AppConfig tagged(const AccountConfig& edited) {
    AppConfig config;
    AccountConfig other;
    other.label = "Acme Analytics";
    other.providerID = ProviderID::plausible;
    other.tags = {"Acme", "Retainer", "Europe"};
    config.accounts = {edited, other};
    return config;
}

// A saved shop account with a client group, tags and an address, but no snapshot.
AccountState shopState() {
    const ProviderDescriptor& descriptor = *ProviderManifest::descriptor(ProviderID::shopify);
    AccountState state;
    state.descriptor = ProviderDescriptorSummary(descriptor);
    state.account.providerID = descriptor.id;
    state.account.label = "Acme Shop";
    state.account.clientGroup = "Acme";
    state.account.tags = {"Acme", "Retail"};
    // The key is taken from the descriptor, so the address is stored where the provider looks for
    // its host. The descriptor must have such a key, as it is dereferenced untested.
    state.account.overrides = {{*descriptor.hostFromOverrideKey, "acme-retail.myshopify.com"}};
    return state;
}

// Builds an edit sheet whose model already knows the account. `fill` is called without a test,
// unlike in addSheet, so a scene with nothing to do still passes an empty lambda. It also gets the
// model, for state that is set there and not on the sheet.
QWidget* editSheet(const AccountState& state, const std::function<void(EditAccountSheet&, AppModel&)>& fill) {
    AppModel::Preview preview;
    // The configuration, the model's states and the sheet all start from the same account, so the
    // sheet never edits one the model does not have.
    preview.config = tagged(state.account);
    preview.states = {state};
    AppModel* model = previewModel(std::move(preview));
    auto* sheet = new EditAccountSheet(*model, state);
    model->setParent(sheet);
    fill(*sheet, *model);
    return sheet;
}

// A saved store with an address and a currency. The override keys are the names the scenes below
// pass to settingInput, so they have to stay the same in both places.
AccountState storeState() {
    const ProviderDescriptor& descriptor = *ProviderManifest::descriptor(ProviderID::woocommerce);
    AccountState state;
    state.descriptor = ProviderDescriptorSummary(descriptor);
    state.account.providerID = descriptor.id;
    state.account.label = "Acme Store";
    state.account.overrides = {{"store", "shop.acme-retail.com"}, {"currency", "EUR"}};
    return state;
}

// A test that succeeded on its second way of reading: the first attempt lacks a permission, the
// next one works, and the snapshot holds the amount it read. The result list thus shows a failed
// and a successful line together.
FetchOutcome testedOutcome() {
    FetchOutcome outcome;
    UsageSnapshot snapshot;
    snapshot.used = 1840;
    snapshot.unit = UsageUnit::usd;
    outcome.snapshot = snapshot;
    outcome.attempts = {
        {"shopify.reports", false, "Shopify key lacks a required permission: read_reports"},
        {"shopify.orders", true, std::nullopt},
    };
    return outcome;
}

// Types both keys and the address of a store. It suits only a provider with two credential inputs
// and a "store" setting that is a line edit, because the cast is not checked.
void typeStore(CredentialBlock& block, const char* store) {
    block.input(false)->setText(QStringLiteral("ck_5f0c2a7d91e84b3c"));
    block.input(true)->setText(QStringLiteral("cs_81d9b0e3a6f24c57"));
    static_cast<QLineEdit*>(block.settingInput("store"))->setText(QString::fromUtf8(store));
}

// Add held back, each time with the reason beside the input it is about.
void reasonSheets(SceneList& list) {
    list.add(
        "AddAccountSheet", "storeAddressNeeded",
        [] {
            return addSheet(ProviderID::woocommerce, [](AddAccountSheet& sheet) {
                // Both keys are filled, so the empty address is the only thing left to ask for.
                typeStore(*sheet.credentialBlock(), "");
                sheet.revealFirstReason();
            });
        },
        440);
    list.add(
        "AddAccountSheet", "storeAddressNotAHost",
        [] {
            return addSheet(ProviderID::woocommerce, [](AddAccountSheet& sheet) {
                // The spaces alone keep this text from being a host name.
                typeStore(*sheet.credentialBlock(), "not a host");
                sheet.revealFirstReason();
            });
        },
        440);
    list.add(
        "AddAccountSheet", "pairHalfMissing",
        [] {
            // Only the first key of the pair is typed. revealFirstReason is not called, so the
            // scene shows what the sheet says by itself.
            return addSheet(ProviderID::datadog, [](AddAccountSheet& sheet) {
                sheet.credentialBlock()->input(false)->setText(QStringLiteral("4f5203414fad553dae04fdd50ca8a00f"));
            });
        },
        440);
    list.add(
        "AddAccountSheet", "shopNotMyshopify",
        [] {
            return addSheet(ProviderID::shopify, [](AddAccountSheet& sheet) {
                sheet.credentialBlock()->input(false)->setText(QStringLiteral("shpat_0f3e9a2b7c1d"));
                // The second input holds the shop's address here, and this one is a custom domain
                // without the .myshopify.com ending.
                sheet.credentialBlock()->input(true)->setText(QStringLiteral("shop.acme-retail.com"));
            });
        },
        440);
    list.add(
        "AddAccountSheet", "labelNeeded",
        [] {
            return addSheet(ProviderID::railway, [](AddAccountSheet& sheet) {
                // Two spaces instead of an empty text: the label has characters but nothing to
                // read. The key is filled, so the label alone is in question.
                sheet.labelInput()->setText(QStringLiteral("  "));
                sheet.credentialBlock()->input(false)->setText(QStringLiteral("3f9a0c1e-77b2-4d0e-9a1b-5c6d7e8f9a0b"));
            });
        },
        440);
}

void addSheets(SceneList& list) {
    list.add(
        "AddAccountSheet", "apiKey",
        [] {
            return addSheet(ProviderID::railway, [](AddAccountSheet& sheet) {
                sheet.credentialBlock()->input(false)->setText(QStringLiteral("3f9a0c1e-77b2-4d0e-9a1b-5c6d7e8f9a0b"));
                // The verdict is handed straight to the sheet, so the scene shows a finished test
                // without a connection.
                sheet.showTestResult(AppModel::ConnectionTest::success("Connected. $182.40 available."));
            });
        },
        440);
    list.add(
        "AddAccountSheet", "apiKeyPair",
        [] {
            return addSheet(ProviderID::twilio, [](AddAccountSheet& sheet) {
                // The label is typed but both keys stay empty; the verdict appears all the same,
                // because it is given and not worked out from the inputs.
                sheet.labelInput()->setText(QStringLiteral("Acme Support Line"));
                sheet.showTestResult(AppModel::ConnectionTest::failure(
                    "Twilio rejected this key. It may have been revoked or pasted incompletely."));
            });
        },
        440);
    // A store: both keys masked, its address beside them, the currency under "Advanced", opened.
    list.add(
        "AddAccountSheet", "storeWithAddress",
        [] {
            return addSheet(ProviderID::woocommerce, [](AddAccountSheet& sheet) {
                CredentialBlock* block = sheet.credentialBlock();
                block->input(false)->setText(QStringLiteral("ck_5f0c2a7d91e84b3c"));
                block->input(true)->setText(QStringLiteral("cs_81d9b0e3a6f24c57"));
                static_cast<QLineEdit*>(block->settingInput("store"))->setText(QStringLiteral("shop.acme-retail.com"));
                // The currency sits in the folded section, so without this the value typed next
                // would not be in the picture.
                block->advanced()->setExpanded(true);
                static_cast<QLineEdit*>(block->settingInput("currency"))->setText(QStringLiteral("EUR"));
            });
        },
        440);
    // Typed for Twilio, then WooCommerce chosen: a clean form, no verdict.
    list.add(
        "AddAccountSheet", "providerChanged",
        [] {
            return addSheet(ProviderID::twilio, [](AddAccountSheet& sheet) {
                sheet.credentialBlock()->input(false)->setText(QStringLiteral("AC8f2e41c07d9b"));
                sheet.credentialBlock()->input(true)->setText(QStringLiteral("twilio-auth-token"));
                sheet.showTestResult(AppModel::ConnectionTest::success("Connected. $18.20 available."));
                // The change comes last, so there are typed keys and a verdict for it to clear;
                // made earlier, it would prove nothing.
                sheet.selectProvider(ProviderID::woocommerce);
            });
        },
        440);
    // Called in the middle of the list, so these five scenes are rendered between providerChanged
    // and localProbe.
    reasonSheets(list);
    list.add(
        "AddAccountSheet", "localProbe", [] { return addSheet(ProviderID::claudeCode); }, 440);
    // A provider listed by name only: marked in the picker and said before the key.
    list.add(
        "AddAccountSheet", "listedOnly", [] { return addSheet(ProviderID::elevenlabs); }, 440);
    // Opened from the accounts pane: the first provider that reads.
    list.add(
        "AddAccountSheet", "noProvider",
        [] {
            // Built by hand because addSheet requires a provider and passes the changed catalogue;
            // this sheet gets no provider and the default catalogue. The model is handed over in
            // the same order as there.
            AppModel* model = previewModel({});
            auto* sheet = new AddAccountSheet(*model, std::nullopt);
            model->setParent(sheet);
            return sheet;
        },
        440);
    // The same provider as in the next scene, but read from the changed catalogue, where signing
    // in through the browser is its credential kind.
    list.add(
        "AddAccountSheet", "oauthConnect", [] { return addSheet(ProviderID::magnific); }, 440);
    list.add(
        "AddAccountSheet", "apiKeyWithOptionalConnect",
        [] {
            AppModel* model = previewModel({});
            // Without a catalogue argument the sheet uses the default one, so the provider appears
            // with the credential kind the manifest gives it.
            auto* sheet = new AddAccountSheet(*model, ProviderID::magnific);
            model->setParent(sheet);
            return sheet;
        },
        440);
}

void editSheets(SceneList& list) {
    list.add(
        "EditAccountSheet", "results",
        [] {
            return editSheet(shopState(), [](EditAccountSheet& sheet, AppModel&) {
                // The address differs from the saved acme-retail.myshopify.com and has capitals
                // and a trailing space, as a pasted one might.
                sheet.secondInput()->setText(QStringLiteral("Acme-Outlet.myshopify.com "));
                sheet.showOutcome(testedOutcome());
            });
        },
        460);
    list.add(
        "EditAccountSheet", "error",
        [] {
            // Two failures at once: the sheet is given a failed test, and the model an error from
            // saving.
            return editSheet(shopState(), [](EditAccountSheet& sheet, AppModel& model) {
                sheet.secretInput()->setText(QStringLiteral("shpat_replacement"));
                // No snapshot is set, so the outcome has an error and a failed attempt but no
                // amount.
                FetchOutcome failed;
                failed.error = std::make_shared<const ProviderError>(ProviderError::invalidCredentials("Shopify"));
                failed.attempts = {{"shopify.reports", false,
                                    "Shopify rejected this key. It may have been revoked or pasted incompletely."}};
                sheet.showOutcome(failed);
                // A failed save is reported on the model, not on the sheet, which is why `fill`
                // receives both.
                model.setActionError(std::string("The keyring is locked, so the new key was not saved."));
            });
        },
        460);
}

// The saved store in its different conditions: settings open, address unreadable, address emptied.
// A shop's address and an emptied label follow.
void storeEditSheets(SceneList& list) {
    list.add(
        "EditAccountSheet", "storeSettings",
        [] {
            return editSheet(storeState(),
                             [](EditAccountSheet& sheet, AppModel&) { sheet.advancedSettings()->setExpanded(true); });
        },
        460);
    // A typed address that names no host: Save and Test connection are held back, and the line says why.
    list.add(
        "EditAccountSheet", "storeAddressUnreadable",
        [] {
            return editSheet(storeState(), [](EditAccountSheet& sheet, AppModel&) {
                static_cast<QLineEdit*>(sheet.settingInput("store"))->setText(QStringLiteral("shop"));
                sheet.revealFirstReason();
            });
        },
        460);
    // Emptied: Save may keep it so, but a test could only say it is missing.
    list.add(
        "EditAccountSheet", "storeAddressEmptied",
        [] {
            return editSheet(storeState(), [](EditAccountSheet& sheet, AppModel&) {
                // Clearing the input is a different case from the one above: there is no text to
                // misread, only a saved address that was taken away.
                static_cast<QLineEdit*>(sheet.settingInput("store"))->clear();
                sheet.revealFirstReason();
            });
        },
        460);
    list.add(
        "EditAccountSheet", "shopNotMyshopify",
        [] {
            return editSheet(shopState(), [](EditAccountSheet& sheet, AppModel&) {
                // A bare name without the .myshopify.com ending, in place of the full address that
                // was saved.
                sheet.secondInput()->setText(QStringLiteral("my-shop"));
                sheet.revealFirstReason();
            });
        },
        460);
    // The saved label is cleared entirely, where the add sheet's scene of the same name types
    // spaces. The differing view name keeps their files apart.
    list.add(
        "EditAccountSheet", "labelNeeded",
        [] { return editSheet(storeState(), [](EditAccountSheet& sheet, AppModel&) { sheet.labelInput()->clear(); }); },
        460);
}

// The forms keep their shape: a value far longer than a line wraps beside its input instead of
// pushing the inputs off the sheet, and an account this build only lists says why a test cannot
// succeed under the buttons.
void shapeSheets(SceneList& list) {
    list.add(
        "AddAccountSheet", "longShop",
        [] {
            return addSheet(ProviderID::shopify, [](AddAccountSheet& sheet) {
                sheet.credentialBlock()->input(false)->setText(QStringLiteral("shpat_0f3e9a2b7c1d"));
                // 300 letters and ".example" make 308 characters without a space, so the text
                // offers no gap between words at which to wrap.
                sheet.credentialBlock()->input(true)->setText(QString(300, QLatin1Char('a')) +
                                                              QStringLiteral(".example"));
                sheet.revealFirstReason();
            });
        },
        440);
    list.add(
        "EditAccountSheet", "listedOnly",
        [] {
            // The state is built here because the account needs nothing beyond its provider and
            // label: no tags, settings or snapshot.
            const ProviderDescriptor& descriptor = *ProviderManifest::descriptor(ProviderID::elevenlabs);
            AccountState state;
            state.descriptor = ProviderDescriptorSummary(descriptor);
            state.account.providerID = descriptor.id;
            state.account.label = "Acme Voices";
            // Nothing is typed, but editSheet calls its argument without a test, so an empty
            // lambda is passed.
            return editSheet(state, [](EditAccountSheet&, AppModel&) {});
        },
        460);
}

// What is typed, read by each provider's own rule: a key pasted into a plain input is masked and only
// said to be a key; a store's folder that climbs and a site that is no site are refused beside their
// input; a store's endpoint line names its port and folder.
void typedValueSheets(SceneList& list) {
    list.add(
        "AddAccountSheet", "shopTokenPasted",
        [] {
            return addSheet(ProviderID::shopify, [](AddAccountSheet& sheet) {
                sheet.credentialBlock()->input(false)->setText(QStringLiteral("shpat_0f3e9a2b7c1d"));
                // The second input is meant for the shop's address; this value begins with the
                // same prefix as the key above it, which is the mix-up shown.
                sheet.credentialBlock()->input(true)->setText(QStringLiteral("shpat_0f3e9a2b7c1d4e5f6a7b"));
            });
        },
        440);
    list.add(
        "AddAccountSheet", "storeFolderClimbs",
        [] {
            return addSheet(ProviderID::woocommerce, [](AddAccountSheet& sheet) {
                // The ".." steps back out of the shop folder, so the path would end at /admin and
                // not below /shop.
                typeStore(*sheet.credentialBlock(), "shop.acme-retail.com/shop/../admin");
                sheet.revealFirstReason();
            });
        },
        440);
    list.add(
        "AddAccountSheet", "datadogSiteUnreadable",
        [] {
            return addSheet(ProviderID::datadog, [](AddAccountSheet& sheet) {
                sheet.credentialBlock()->input(false)->setText(QStringLiteral("4f5203414fad553dae04fdd50ca8a00f"));
                // Both keys are filled so that the site is the only input left to object to.
                sheet.credentialBlock()->input(true)->setText(
                    QStringLiteral("9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f1e0d"));
                // The address of a whole page, with scheme and path, where the setting asks for a
                // site.
                static_cast<QLineEdit*>(sheet.credentialBlock()->settingInput("site"))
                    ->setText(QStringLiteral("https://app.datadoghq.com/dashboard/abc-123/costs"));
                sheet.revealFirstReason();
            });
        },
        440);
    list.add(
        "EditAccountSheet", "storeEndpointWithPortAndFolder",
        [] {
            return editSheet(storeState(), [](EditAccountSheet& sheet, AppModel&) {
                // The address is typed before the outcome is shown, so the endpoint line has the
                // port 8443 and the folder a-folder/shop to name.
                static_cast<QLineEdit*>(sheet.settingInput("store"))
                    ->setText(QStringLiteral("shop.acme-retail.com:8443/a-folder/shop"));
                FetchOutcome failed;
                failed.error = std::make_shared<const ProviderError>(ProviderError::invalidCredentials("WooCommerce"));
                // The attempt carries no message of its own; the reason is in the outcome's error.
                failed.attempts = {{"woocommerce.sales-report", false, std::nullopt}};
                sheet.showOutcome(failed);
            });
        },
        460);
}

void backupSheets(SceneList& list) {
    list.add(
        "BackupSheet", "export",
        [] {
            // The confirmation stops at "harbour" while the passphrase is "harbour lights", so the
            // scene shows a pair that does not match yet.
            auto* sheet = new BackupSheet(BackupSheet::Mode::export_, {});
            sheet->passphraseInput()->setText(QStringLiteral("harbour lights"));
            sheet->confirmationInput()->setText(QStringLiteral("harbour"));
            return sheet;
        },
        380);
    list.add(
        "BackupSheet", "import",
        [] {
            // The import scene fills the passphrase alone, with no confirmation, and leaves the
            // sheet otherwise as it opens.
            auto* sheet = new BackupSheet(BackupSheet::Mode::import_, {});
            sheet->passphraseInput()->setText(QStringLiteral("harbour"));
            return sheet;
        },
        380);
}

} // namespace

// Registers the groups in the order they are rendered. reasonSheets is missing here because
// addSheets already calls it; a second call would add its scenes twice under the same file names.
void addAccountSheetScenes(SceneList& list) {
    addSheets(list);
    editSheets(list);
    storeEditSheets(list);
    shapeSheets(list);
    typedValueSheets(list);
    backupSheets(list);
}

} // namespace tw::gallery
