// The edit-account sheet over a real model and coordinator: a save that outlives its sheet still
// writes the account and its key, a failed key write keeps the sheet open with its sentence, Return
// in the tag input adds a tag without saving, and the key hints and the stored identifier arrive.
#include "Features/AccountSheets/EditAccountSheet.hpp"

#include "Features/AccountSheets/AddAccountSheet.hpp"

#include "Features/AccountSheets/ConnectionTestSection.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Features/AccountSheets/TagEditor.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw {
namespace {

using test::InMemoryKeychain;
using test::KeychainCall;
using test::KeychainOperation;
using test::ModelBench;

// A bench holding one account and a model that has already loaded it. The model pointer is
// borrowed from the bench, and every sheet keeps working against that model, so a test declares
// its Opened before its sheet and the sheet is destroyed first.
struct Opened {
    ModelBench bench;
    AccountConfig account;
    AppModel* model = nullptr;

    // The account, its key and the usage reply are in place before the model is made and reloaded,
    // so the first reload finds all three. Passing no key gives an account without a stored
    // secret.
    explicit Opened(ProviderID provider = ProviderID::poe, std::optional<std::string> key = "stored-key-0000") {
        account = bench.add(provider, "Alpha", key);
        bench.serveUsage(10);
        model = &bench.make();
        model->reload();
        bench.settle();
    }

    // Settling after construction lets the sheet's own lookups finish, so a caller can read the
    // key hint and the second value at once. The at(0) throws if the reload produced no account,
    // rather than handing the sheet a bad state.
    std::unique_ptr<EditAccountSheet> open() {
        auto sheet = std::make_unique<EditAccountSheet>(*model, model->states().at(0));
        bench.settle();
        return sheet;
    }
};

TEST(EditAccountSheet, aSheetClosedMidSaveStillWritesTheAccountAndItsKey) {
    Opened o;
    auto sheet = o.open();
    // The blanks around the name are deliberate: the stored label is expected to be “Renamed”, so
    // the save has to trim what was typed.
    sheet->labelInput()->setText(QStringLiteral("  Renamed "));
    sheet->secretInput()->setText(QStringLiteral("sk-replacement"));

    // The coordinator's answers wait while the sheet goes away.
    o.bench.dispatch->hold(true);
    // With the answers held, the click leaves the save half done. The sheet must be busy and its
    // button off, so a second click cannot start another save meanwhile.
    sheet->saveButton()->click();
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // A QPointer turns null when its object is destroyed, which proves the sheet is really gone
    // before any answer is let through.
    QPointer<EditAccountSheet> watch(sheet.get());
    sheet.reset();
    EXPECT_FALSE(watch);
    o.bench.dispatch->hold(false);
    // The held answers run only now, with no sheet left. Any step of the save that depended on the
    // sheet would be lost here or would touch a destroyed object.
    o.bench.dispatch->releaseHeld();
    o.bench.settle();

    EXPECT_EQ(o.bench.configStore->load().accounts.at(0).label, "Renamed");
    EXPECT_EQ(o.bench.keychain->stored(o.account.keychainReference()), std::optional<std::string>("sk-replacement"));
    EXPECT_FALSE(o.model->actionError());
}

TEST(EditAccountSheet, aTestStillRunningWhenTheSheetClosesLeavesNoTrace) {
    Opened o;
    auto sheet = o.open();
    // Nothing is settled between the click and the checks, so the test is still running when the
    // button's text is read and when the sheet is destroyed.
    sheet->testButton()->click();
    EXPECT_TRUE(sheet->isTesting());
    EXPECT_EQ(sheet->testButton()->text(), QStringLiteral("Testing…"));
    sheet.reset();
    o.bench.settle();
    // Only writes are counted, since looking up the stored key is a legitimate read for a test.
    EXPECT_EQ(o.bench.keychain->calls(KeychainOperation::write).size(), 0u);
}

TEST(EditAccountSheet, aFailedKeyWriteKeepsTheSheetOpenWithItsSentence) {
    Opened o;
    auto sheet = o.open();
    sheet->show();
    // Only the write to this account's key is made to fail. The config store still works, so the
    // save succeeds in one store and fails in the other.
    o.bench.keychain->answer(KeychainOperation::write, o.account.keychainReference(), InMemoryKeychain::notAvailable);
    sheet->labelInput()->setText(QStringLiteral("Renamed"));
    sheet->secretInput()->setText(QStringLiteral("sk-replacement"));
    sheet->saveButton()->click();
    o.bench.settle();

    // An assertion, because the next line reads through the optional.
    ASSERT_TRUE(o.model->actionError());
    EXPECT_FALSE(o.model->actionError()->empty());
    EXPECT_TRUE(sheet->isVisible());
    // A QDialog's result is not Accepted until it is accepted, so this and the visibility check
    // together rule out a sheet that closed as if the save had worked.
    EXPECT_NE(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // What was typed is still there for another try; the label itself was saved.
    EXPECT_EQ(sheet->secretInput()->text(), QStringLiteral("sk-replacement"));
    EXPECT_EQ(o.bench.configStore->load().accounts.at(0).label, "Renamed");
    // The failed write must leave the old key intact: the account goes on working with it under
    // its new label.
    EXPECT_EQ(o.bench.keychain->stored(o.account.keychainReference()), std::optional<std::string>("stored-key-0000"));
}

TEST(EditAccountSheet, aSaveRefusedInSampleModeIsNotShownAsSuccess) {
    ModelBench bench;
    bench.serveUsage(10);
    bench.add(ProviderID::poe, "Alpha", "stored-key-0000");
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    // Copied by value before sample mode is switched on, so the sheet edits the real account
    // whatever the model lists afterwards.
    const AccountState state = model.states().at(0);
    bench.defaults->set(AppModel::showsSampleDataKey, true);
    model.setShowsSampleData(true);
    bench.settle();
    EditAccountSheet sheet(model, state);
    sheet.show();
    sheet.labelInput()->setText(QStringLiteral("Renamed"));
    sheet.saveButton()->click();
    bench.settle();
    // The refusal has to reach the user as the action error, with the sheet still open and the
    // stored label untouched. A save that quietly did nothing would look like success.
    EXPECT_EQ(model.actionError(), std::optional<std::string>(AppModel::sampleDataRefusal));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(bench.configStore->load().accounts.at(0).label, "Alpha");
}

TEST(EditAccountSheet, returnInTheTagInputAddsTheTagAndDoesNotSave) {
    Opened o;
    auto sheet = o.open();
    sheet->show();
    // The label is changed first as a tripwire: if Return in the tag input also saved, the store
    // would hold “Renamed” instead of “Alpha” below.
    sheet->labelInput()->setText(QStringLiteral("Renamed"));
    QLineEdit* input = sheet->tagEditor()->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral(" Retainer "));
    // A QLineEdit passes Return on to its dialog, which would click the default button. The tag
    // input has to keep the key for itself.
    QTest::keyClick(input, Qt::Key_Return);
    o.bench.settle();
    // The tag is trimmed from “ Retainer ” and sits in the form only; it reaches the store with
    // the next save.
    EXPECT_EQ(sheet->form().tags, std::vector<std::string>{"Retainer"});
    EXPECT_EQ(input->text(), QString());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(o.bench.configStore->load().accounts.at(0).label, "Alpha");

    // Return elsewhere saves.
    sheet->labelInput()->setFocus();
    QTest::keyClick(sheet->labelInput(), Qt::Key_Return);
    o.bench.settle();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // One load is checked for both values, so the label and the tag added earlier must have been
    // written by the same save.
    const AccountConfig saved = o.bench.configStore->load().accounts.at(0);
    EXPECT_EQ(saved.label, "Renamed");
    EXPECT_EQ(saved.tags, std::vector<std::string>{"Retainer"});
}

TEST(EditAccountSheet, hintsAndTheStoredIdentifierArriveWithoutPrompting) {
    Opened o(ProviderID::replicate, "r8-long-stored-key-9xyz");
    // Stored before the sheet opens, because the sheet looks up the second value when it is built.
    o.bench.keychain->store(o.account.secondaryKeychainReference(), "project-42");
    auto sheet = o.open();
    // The hint is the last four characters of the key: “r8-long-stored-key-9xyz” gives “9xyz”, and
    // the placeholder shows them after four dots.
    EXPECT_EQ(sheet->secretHint(), std::optional<std::string>("9xyz"));
    EXPECT_EQ(sheet->secretInput()->placeholderText(), QStringLiteral("Saved: ••••9xyz. Leave blank to keep it"));
    ASSERT_NE(sheet->secondInput(), nullptr);
    EXPECT_EQ(sheet->secondInput()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(sheet->secondInput()->text(), QStringLiteral("project-42"));
    // Every recorded read is checked, those of the model's reload included. One read that allowed
    // interaction could bring up a keyring prompt merely because a sheet was opened.
    for (const KeychainCall& call : o.bench.keychain->calls(KeychainOperation::read)) {
        EXPECT_FALSE(call.allowInteraction) << call.reference;
    }

    // A short key gives no hint.
    Opened shortKey(ProviderID::poe, "short-key");
    // Four characters of the nine in “short-key” would give away nearly half of it, so the
    // placeholder only says that a value is stored.
    auto other = shortKey.open();
    EXPECT_FALSE(other->secretHint());
    EXPECT_EQ(other->secretInput()->placeholderText(), QStringLiteral("Leave blank to keep the stored value"));
    EXPECT_EQ(other->secondInput(), nullptr);
}

TEST(EditAccountSheet, aValueMarkedNotSecretIsPlainAndASecretSecondValueIsNeverReadBack) {
    Opened o(ProviderID::twilio, "AC0123456789abcdef");
    o.bench.keychain->store(o.account.secondaryKeychainReference(), "auth-token-secret");
    auto sheet = o.open();
    // The Account SID names the account; the auth token is a secret and stays in the keyring.
    ASSERT_NE(sheet->secretInput(), nullptr);
    // The echo mode follows whether the value is secret, not which input it is in: here the first
    // is plain and the second masked.
    EXPECT_EQ(sheet->secretInput()->echoMode(), QLineEdit::Normal);
    ASSERT_NE(sheet->secondInput(), nullptr);
    EXPECT_EQ(sheet->secondInput()->echoMode(), QLineEdit::Password);
    // A token was stored before the sheet opened, so the empty input shows that it was withheld,
    // not that there was none.
    EXPECT_EQ(sheet->secondInput()->text(), QString());
}

// A provider this build only lists cannot answer a test: the sheet says so in a line under the
// buttons, not only in the button's tooltip; a provider that reads shows no such line.
TEST(EditAccountSheet, aListedOnlyAccountSaysBesideTheButtonsWhyATestCannotSucceed) {
    // Both kinds are tried, so a note that was shown for every provider would fail the second
    // pass.
    for (const bool listedOnly : {true, false}) {
        SCOPED_TRACE(listedOnly ? "listed only" : "reads its service");
        Opened o;
        const ProviderDescriptor* provider = nullptr;
        for (const ProviderDescriptor& entry : ProviderManifest::all()) {
            const ProviderDescriptor* found = ProviderManifest::descriptor(entry.id);
            // Picks the first provider of the wanted kind. For listedOnly true, one that does not
            // read its service gives false != true and is taken; for false, one that reads gives
            // true != false.
            if (found && ProviderCoverage::readsService(*found) != listedOnly) {
                provider = found;
                break;
            }
        }
        ASSERT_NE(provider, nullptr);
        AccountState state = o.model->states().at(0);
        // Only a copy of the state is given the other provider's id and summary. The model still
        // holds the Poe account, and the sheet must judge by the state it was handed.
        state.account.providerID = provider->id;
        state.descriptor = ProviderDescriptorSummary(*provider);
        auto sheet = std::make_unique<EditAccountSheet>(*o.model, state);
        sheet->show();
        // The note exists for either kind; only its visibility differs.
        ASSERT_NE(sheet->testNote(), nullptr);
        EXPECT_EQ(sheet->testNote()->isVisibleTo(sheet.get()), listedOnly);
        if (listedOnly) {
            EXPECT_FALSE(sheet->testNote()->text().isEmpty());
            // One sentence serves both places, so the line and the tooltip cannot contradict each
            // other.
            EXPECT_EQ(sheet->testNote()->text(), sheet->testButton()->toolTip());
            // Outside the scrolling body, so it is in view wherever the body is scrolled.
            EXPECT_FALSE(sheet->testNote()->visibleRegion().isEmpty());
        }
    }
}

TEST(EditAccountSheet, theTestDiagnosesUntilSomethingIsTypedAndShowsEachAttempt) {
    Opened o;
    auto sheet = o.open();
    sheet->testButton()->click();
    o.bench.settle();
    // Asserted first because the verdict is read through its optional on the next line.
    ASSERT_TRUE(sheet->testSection()->lines().verdict);
    EXPECT_TRUE(sheet->testSection()->lines().verdict->success);
    EXPECT_EQ(sheet->testSection()->lines().attempts.size(), 1u);
    // With nothing typed, the test uses the stored key, as the header of the request shows.
    EXPECT_EQ(o.bench.http->lastRequest().header("Authorization"), "Bearer stored-key-0000");

    sheet->secretInput()->setText(QStringLiteral("typed-key"));
    sheet->testButton()->click();
    o.bench.settle();
    // A typed key takes the place of the stored one for this request, without a save in between.
    EXPECT_EQ(o.bench.http->lastRequest().header("Authorization"), "Bearer typed-key");
    // Nothing typed is stored by a test.
    EXPECT_EQ(o.bench.keychain->stored(o.account.keychainReference()), std::optional<std::string>("stored-key-0000"));
    EXPECT_FALSE(sheet->isTesting());
}

// Without a tray the accounts live in Tallywick's window, so neither sheet may speak of a tray there;
// with one, both do (the check would otherwise prove nothing).
TEST(EditAccountSheet, bothSheetsNameTheTrayOnlyWhereThereIsOne) {
    // The word boundaries keep words such as “portray” from matching, and the case option lets
    // “Tray” at the start of a sentence count.
    const QRegularExpression namesTray(QStringLiteral("\\btray\\b"), QRegularExpression::CaseInsensitiveOption);
    // Counts the labels and checkboxes that name the tray and would be seen with the sheet open.
    // Hidden ones are left out, as a sheet may hold a text it does not show.
    const auto trayTexts = [&namesTray](const QWidget& sheet) {
        int count = 0;
        for (const QLabel* label : sheet.findChildren<QLabel*>()) {
            count += label->isVisibleTo(&sheet) && label->text().contains(namesTray) ? 1 : 0;
        }
        for (const QCheckBox* box : sheet.findChildren<QCheckBox*>()) {
            count += box->isVisibleTo(&sheet) && box->text().contains(namesTray) ? 1 : 0;
        }
        return count;
    };
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        ModelBench bench;
        bench.serveUsage(10);
        bench.add(ProviderID::poe, "Alpha", "stored-key-0000");
        AppModel& model = bench.make();
        // Set before either sheet is built, so both choose their texts with the answer already
        // known.
        model.setHasTray(tray);
        model.reload();
        bench.settle();
        EditAccountSheet edit(model, model.states().at(0));
        edit.show();
        AddAccountSheet add(model, ProviderID::poe,
                            {bench.providers.keyed, bench.providers.pair, bench.providers.local});
        add.show();
        // Compared as a yes or no: the number of mentions may change, but there must be some with
        // a tray and none without.
        EXPECT_EQ(trayTexts(edit) > 0, tray);
        EXPECT_EQ(trayTexts(add) > 0, tray);
    }
}

} // namespace
} // namespace tw
