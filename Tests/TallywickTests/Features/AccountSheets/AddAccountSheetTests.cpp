// The add-account sheet over a real model and coordinator: an add reaches the coordinator with only
// the values the chosen provider shows, a failed add keeps the sheet open with its sentence, and in
// sample-data mode nothing reaches the coordinator.
#include "Features/AccountSheets/AddAccountSheet.hpp"

#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

using test::InMemoryKeychain;
using test::KeychainOperation;
using test::ModelBench;

// Runs the real sheet on an AppModel from ModelBench, typing into its inputs and clicking its
// buttons. A click starts the add, settle lets it finish, and the outcome is then read from the
// config store, the keychain and the model, so checks for a finished add belong after settle and
// checks for a running one before it. The bench is declared ahead of the sheet in each test and
// therefore outlives it. Most tests pass this short catalogue of a keyed, a pair and a local
// provider; those about the built-in providers leave it out.
detail::AddAccountForm::Catalogue catalogue(const ModelBench& bench) {
    return {bench.providers.keyed, bench.providers.pair, bench.providers.local};
}

// input() gives null when the chosen provider shows no such field. The ASSERT leaves only this
// helper, so the calling test carries on after a failure here. setText emits textChanged but not
// textEdited, so the sheet has to listen to the former for its button to follow.
void type(AddAccountSheet& sheet, bool secondary, const char* text) {
    QLineEdit* input = sheet.credentialBlock()->input(secondary);
    ASSERT_NE(input, nullptr);
    input->setText(QString::fromUtf8(text));
}

TEST(AddAccountSheet, aProviderSwitchAfterTypingASecondValueNeverSendsIt) {
    ModelBench bench;
    bench.serveUsage(10);
    AppModel& model = bench.make();
    AddAccountSheet sheet(model, ProviderID::replicate, catalogue(bench));
    sheet.show();
    EXPECT_EQ(sheet.labelInput()->text(), QStringLiteral("Replicate"));
    type(sheet, false, "pair-key");
    type(sheet, true, "pair-secret");
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // The label was still the provider's own name, so it follows the switch. The second input is
    // gone from the block, not merely hidden, which is why input(true) is null.
    sheet.selectProvider(ProviderID::poe);
    EXPECT_EQ(sheet.labelInput()->text(), QStringLiteral("Poe"));
    EXPECT_EQ(sheet.credentialBlock()->input(true), nullptr);
    // A clean form: nothing typed for the pair is offered to Poe.
    EXPECT_EQ(sheet.credentialBlock()->input(false)->text(), QString());
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    type(sheet, false, "poe-key");
    sheet.primaryButton()->click();
    // Busy can only be seen between the click and settle. The test button is off during that time,
    // so a key test cannot be started alongside the add.
    EXPECT_TRUE(sheet.isBusy());
    EXPECT_FALSE(sheet.testButton()->isEnabled());
    bench.settle();

    const auto accounts = bench.configStore->load().accounts;
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].providerID, ProviderID::poe);
    EXPECT_EQ(accounts[0].label, "Poe");
    EXPECT_EQ(bench.keychain->stored(accounts[0].keychainReference()), std::optional<std::string>("poe-key"));
    // The value typed for the pair would have ended up under this second reference if the switch
    // had let it through.
    EXPECT_FALSE(bench.keychain->stored(accounts[0].secondaryKeychainReference()));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(model.states().size(), 1u);
}

TEST(AddAccountSheet, aLocalProviderIsAddedByItsLabelAloneAndStoresNoKey) {
    ModelBench bench;
    bench.serveUsage(10);
    AppModel& model = bench.make();
    AddAccountSheet sheet(model, ProviderID::poe, catalogue(bench));
    sheet.show();
    type(sheet, false, "typed-then-hidden");
    // Not a provider's name, so the switch below leaves it alone.
    sheet.labelInput()->setText(QStringLiteral("My laptop"));
    sheet.selectProvider(ProviderID::claudeCode);
    EXPECT_EQ(sheet.labelInput()->text(), QStringLiteral("My laptop"));
    EXPECT_EQ(sheet.credentialBlock()->input(false), nullptr);
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    sheet.primaryButton()->click();
    bench.settle();
    ASSERT_EQ(bench.configStore->load().accounts.size(), 1u);
    // No write at all is expected, so neither the key typed before the switch nor an empty
    // placeholder reaches the keychain.
    EXPECT_TRUE(bench.keychain->calls(KeychainOperation::write).empty());
}

TEST(AddAccountSheet, aFailedAddKeepsTheSheetOpenWithItsSentenceAndTheTypedValues) {
    ModelBench bench;
    bench.serveUsage(10);
    AppModel& model = bench.make();
    // Makes keychain writes fail, and the add cannot finish without storing its key.
    bench.keychain->answerEverywhere(KeychainOperation::write, InMemoryKeychain::notAvailable);
    AddAccountSheet sheet(model, ProviderID::poe, catalogue(bench));
    sheet.show();
    type(sheet, false, "sk-typed");
    sheet.primaryButton()->click();
    bench.settle();
    // The sentence is kept in the model, and the sheet stays open and usable with the key still in
    // its input, so the user can try again without retyping.
    ASSERT_TRUE(model.actionError());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.isBusy());
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.credentialBlock()->input(false)->text(), QStringLiteral("sk-typed"));
    // An account whose key could not be stored must not be left behind in the configuration.
    EXPECT_TRUE(bench.configStore->load().accounts.empty());
}

TEST(AddAccountSheet, sampleModeRefusesBeforeTheCoordinatorIsAsked) {
    ModelBench bench;
    bench.serveUsage(10);
    AppModel& model = bench.make();
    model.setShowsSampleData(true);
    // Lets the work set off by the mode change finish before the sheet is opened, so what follows
    // comes from the click alone.
    bench.settle();
    AddAccountSheet sheet(model, ProviderID::poe, catalogue(bench));
    sheet.show();
    type(sheet, false, "sk-typed");
    sheet.primaryButton()->click();
    bench.settle();
    // The refusal is reported through actionError, the same way as a failed add. The empty store
    // and the absence of keychain writes show that nothing was started first.
    EXPECT_EQ(model.actionError(), std::optional<std::string>(AppModel::sampleDataRefusal));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(bench.configStore->load().accounts.empty());
    EXPECT_TRUE(bench.keychain->calls(KeychainOperation::write).empty());
}

TEST(AddAccountSheet, aSheetClosedWhileItsAddRunsLetsTheAddFinish) {
    ModelBench bench;
    bench.serveUsage(10);
    AppModel& model = bench.make();
    // Held by pointer so that the test can destroy the sheet in the middle of the add.
    auto sheet = std::make_unique<AddAccountSheet>(model, ProviderID::poe, catalogue(bench));
    type(*sheet, false, "sk-typed");
    // Must come before the click; otherwise the add could finish before the sheet is gone and the
    // test would prove nothing.
    bench.dispatch->hold(true);
    sheet->primaryButton()->click();
    // From here on the add runs without its sheet, so its completion must not reach into the
    // destroyed widget, and the account still has to be saved.
    sheet.reset();
    bench.dispatch->hold(false);
    bench.dispatch->releaseHeld();
    bench.settle();
    ASSERT_EQ(bench.configStore->load().accounts.size(), 1u);
    EXPECT_EQ(model.states().size(), 1u);
}

// Every label the sheet shows, in order, for the lines under the inputs.
QStringList shownTexts(const QWidget& sheet) {
    QStringList out;
    for (const QLabel* label : sheet.findChildren<QLabel*>()) {
        // isVisibleTo tells whether the label would show once the sheet does, so the answer does
        // not depend on the window itself. Lines the sheet has hidden are skipped.
        if (label->isVisibleTo(&sheet) && !label->text().isEmpty()) {
            out << label->text();
        }
    }
    return out;
}

TEST(AddAccountSheet, twilioAsksForBothValuesAndTypesTheAccountSIDInTheClear) {
    ModelBench bench;
    AppModel& model = bench.make();
    // Without a catalogue argument the sheet uses the built-in providers, so this checks the real
    // twilio entry.
    AddAccountSheet sheet(model, ProviderID::twilio);
    sheet.show();
    const QStringList texts = shownTexts(sheet);
    // The caveat and the kind say the same: both fields, and no line claiming either one will do.
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Both fields are required, and Twilio notes the balance can lag recent usage.")));
    EXPECT_FALSE(texts.contains(QString::fromUtf8(detail::AddAccountForm::eitherKeyNote)));
    EXPECT_TRUE(texts.contains(QStringLiteral("Account SID")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Auth token")));
    EXPECT_FALSE(sheet.coverageLine()->isVisibleTo(&sheet));

    // "Not a secret": the SID is a plain input; the auth token stays masked.
    QLineEdit* sid = sheet.credentialBlock()->input(false);
    QLineEdit* token = sheet.credentialBlock()->input(true);
    ASSERT_NE(sid, nullptr);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(sid->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);

    // One of the two values leaves the button off; the token completes the pair and turns it on.
    sid->setText(QStringLiteral("AC123"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    token->setText(QStringLiteral("secret-token"));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
}

TEST(AddAccountSheet, aProviderListedOnlyIsMarkedInThePickerAndSaidBeforeTheKey) {
    ModelBench bench;
    AppModel& model = bench.make();
    AddAccountSheet sheet(model, std::nullopt);
    sheet.show();
    QComboBox* picker = sheet.providerPicker();
    // The sheet opens on a provider that reads; the listed ones come after a rule, each marked.
    EXPECT_FALSE(sheet.coverageLine()->isVisibleTo(&sheet));
    // The lookup goes by the item's data, the provider id, because the visible text may carry a
    // suffix. findData returns -1 when nothing matches, hence the check before the index is used.
    const int eleven = picker->findData(QStringLiteral("elevenlabs"));
    ASSERT_GE(eleven, 0);
    EXPECT_EQ(picker->itemText(eleven), QStringLiteral("ElevenLabs \u2013 Listed only"));
    const int stripe = picker->findData(QStringLiteral("stripe"));
    ASSERT_GE(stripe, 0);
    EXPECT_EQ(picker->itemText(stripe), QStringLiteral("Stripe"));
    EXPECT_LT(stripe, eleven);
    // Together these two place the selected row between 0 and stripe's row, inside the part of the
    // list that reads.
    EXPECT_GT(picker->currentIndex(), -1);
    EXPECT_LT(picker->currentIndex(), stripe + 1);

    sheet.selectProvider(ProviderID::elevenlabs);
    EXPECT_TRUE(sheet.coverageLine()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.coverageLine()->text(), QString::fromUtf8(ProviderCoverage::listedOnlyNote));
    // Adding stays possible: the row and its tags may still be wanted.
    ASSERT_NE(sheet.credentialBlock()->input(false), nullptr);
    sheet.credentialBlock()->input(false)->setText(QStringLiteral("xi-key"));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
}

// A hundred-odd providers open as a scrolling list of a few rows, not one as tall as the screen.
TEST(AddAccountSheet, theProviderListOpensAtAFewRowsNotTheScreensHeight) {
    ModelBench bench;
    AppModel& model = bench.make();
    AddAccountSheet sheet(model, std::nullopt);
    sheet.show();
    QComboBox* picker = sheet.providerPicker();
    // The height check below only means something if the full list is far longer than the rows
    // allowed.
    ASSERT_GT(picker->count(), 100);
    picker->showPopup();
    QWidget* popup = picker->view()->window();
    ASSERT_TRUE(popup->isVisible());
    const int rowHeight = picker->view()->sizeHintForRow(0);
    // The two extra rows leave room for the popup's frame and margins. With rows of 24 pixels and
    // 20 visible items the limit is 22 * 24 = 528 pixels, where a hundred rows would need 2400.
    EXPECT_LE(popup->height(), rowHeight * (picker->maxVisibleItems() + 2));
    EXPECT_LE(picker->maxVisibleItems(), 20);
    picker->hidePopup();
}

} // namespace
} // namespace tw
