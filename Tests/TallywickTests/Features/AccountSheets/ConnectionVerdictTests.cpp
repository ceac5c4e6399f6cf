// A connection test's verdict speaks of the values it tested: in the add sheet and the edit sheet it
// clears once any of them changes (a key replaced or emptied, a setting edited), and an answer about
// values typed over while it ran is not shown at all.
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/ConnectionTestSection.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tw {
namespace {

using test::ModelBench;

// Sentry's add sheet, shown, over a service that answers every test with a failure: a failing
// answer is a verdict as much as a reading is.
struct Adding {
    ModelBench bench;
    AppModel& model = [this]() -> AppModel& {
        bench.http->always("https://sentry.io/api/0/organizations/", test::Reply::status(500));
        return bench.make();
    }();
    AddAccountSheet sheet{model, ProviderID::sentry};

    Adding() { sheet.show(); }
};

TEST(ConnectionVerdict, theAddSheetsVerdictClearsWhenTheTestedKeyIsReplacedOrEmptied) {
    Adding adding;
    AddAccountSheet& sheet = adding.sheet;
    ModelBench& bench = adding.bench;
    QLineEdit* key = sheet.credentialBlock()->input(false);
    for (const QString& change : {QStringLiteral("a-wrong-key"), QString()}) {
        SCOPED_TRACE(change.toStdString());
        key->setText(QStringLiteral("right-key-0000"));
        ASSERT_TRUE(sheet.testButton()->isEnabled());
        sheet.testButton()->click();
        bench.settle();
        ASSERT_TRUE(sheet.resultLine()->isVisibleTo(&sheet));
        EXPECT_EQ(sheet.resultLine()->text(), QStringLiteral("Sentry returned HTTP 500."));
        key->setText(change);
        EXPECT_FALSE(sheet.resultLine()->isVisibleTo(&sheet));
    }
    // The same key typed again does not bring an old verdict back: it was cleared, not hidden.
    key->setText(QStringLiteral("right-key-0000"));
    EXPECT_FALSE(sheet.resultLine()->isVisibleTo(&sheet));
}

TEST(ConnectionVerdict, theAddSheetDropsAnAnswerAboutAKeyTypedOverWhileItRan) {
    Adding adding;
    AddAccountSheet& sheet = adding.sheet;
    ModelBench& bench = adding.bench;
    QLineEdit* key = sheet.credentialBlock()->input(false);
    key->setText(QStringLiteral("right-key-0000"));
    ASSERT_TRUE(sheet.testButton()->isEnabled());
    sheet.testButton()->click();
    EXPECT_TRUE(sheet.isTesting());
    key->setText(QStringLiteral("another-key"));
    bench.settle();
    EXPECT_FALSE(sheet.isTesting());
    EXPECT_FALSE(sheet.resultLine()->isVisibleTo(&sheet));
}

TEST(ConnectionVerdict, theEditSheetsVerdictClearsWhenATestedKeyOrSettingChanges) {
    struct Row {
        const char* name;
        ProviderID provider;
        // Changes what the verdict tested.
        std::function<void(EditAccountSheet&)> change;
    };
    const Row rows[] = {
        {"a key typed", ProviderID::poe,
         [](EditAccountSheet& sheet) { sheet.secretInput()->setText(QStringLiteral("typed-key")); }},
        // Tested with the typed key, whose answer arrives after the input was emptied.
        {"a typed key emptied", ProviderID::poe,
         [](EditAccountSheet& sheet) {
             sheet.secretInput()->setText(QStringLiteral("typed-key"));
             sheet.testButton()->click();
             sheet.secretInput()->clear();
         }},
        {"a setting edited", ProviderID::sentry,
         [](EditAccountSheet& sheet) {
             static_cast<QLineEdit*>(sheet.settingInput("organization"))->setText(QStringLiteral("other-org"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ModelBench bench;
        bench.http->always("https://sentry.io/api/0/organizations/", test::Reply::status(500));
        bench.add(row.provider, "Alpha", "stored-key-0000");
        bench.serveUsage(10);
        AppModel& model = bench.make();
        model.reload();
        bench.settle();
        EditAccountSheet sheet(model, model.states().at(0));
        bench.settle();
        sheet.testButton()->click();
        bench.settle();
        ASSERT_TRUE(sheet.testSection()->lines().verdict);
        row.change(sheet);
        bench.settle();
        EXPECT_FALSE(sheet.testSection()->lines().verdict);
        EXPECT_FALSE(sheet.isTesting());
    }
}

} // namespace
} // namespace tw
