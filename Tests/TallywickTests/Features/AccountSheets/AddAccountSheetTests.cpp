// The add-account sheet over a real model and coordinator: an add reaches the coordinator with only
// the values the chosen provider shows, a failed add keeps the sheet open with its sentence, and in
// sample-data mode nothing reaches the coordinator.
#include "Features/AccountSheets/AddAccountSheet.hpp"

#include "Features/AccountSheets/CredentialBlock.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

using test::InMemoryKeychain;
using test::KeychainOperation;
using test::ModelBench;

detail::AddAccountForm::Catalogue catalogue(const ModelBench& bench) {
    return {bench.providers.keyed, bench.providers.pair, bench.providers.local};
}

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

    sheet.selectProvider(ProviderID::poe);
    EXPECT_EQ(sheet.labelInput()->text(), QStringLiteral("Poe"));
    EXPECT_EQ(sheet.credentialBlock()->input(true), nullptr);
    EXPECT_EQ(sheet.credentialBlock()->input(false)->text(), QStringLiteral("pair-key"));
    sheet.primaryButton()->click();
    EXPECT_TRUE(sheet.isBusy());
    EXPECT_FALSE(sheet.testButton()->isEnabled());
    bench.settle();

    const auto accounts = bench.configStore->load().accounts;
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].providerID, ProviderID::poe);
    EXPECT_EQ(accounts[0].label, "Poe");
    EXPECT_EQ(bench.keychain->stored(accounts[0].keychainReference()), std::optional<std::string>("pair-key"));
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
    sheet.labelInput()->setText(QStringLiteral("My laptop"));
    sheet.selectProvider(ProviderID::claudeCode);
    EXPECT_EQ(sheet.labelInput()->text(), QStringLiteral("My laptop"));
    EXPECT_EQ(sheet.credentialBlock()->input(false), nullptr);
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    sheet.primaryButton()->click();
    bench.settle();
    ASSERT_EQ(bench.configStore->load().accounts.size(), 1u);
    EXPECT_TRUE(bench.keychain->calls(KeychainOperation::write).empty());
}

TEST(AddAccountSheet, aFailedAddKeepsTheSheetOpenWithItsSentenceAndTheTypedValues) {
    ModelBench bench;
    bench.serveUsage(10);
    AppModel& model = bench.make();
    bench.keychain->answerEverywhere(KeychainOperation::write, InMemoryKeychain::notAvailable);
    AddAccountSheet sheet(model, ProviderID::poe, catalogue(bench));
    sheet.show();
    type(sheet, false, "sk-typed");
    sheet.primaryButton()->click();
    bench.settle();
    ASSERT_TRUE(model.actionError());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.isBusy());
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.credentialBlock()->input(false)->text(), QStringLiteral("sk-typed"));
    EXPECT_TRUE(bench.configStore->load().accounts.empty());
}

TEST(AddAccountSheet, sampleModeRefusesBeforeTheCoordinatorIsAsked) {
    ModelBench bench;
    bench.serveUsage(10);
    AppModel& model = bench.make();
    model.setShowsSampleData(true);
    bench.settle();
    AddAccountSheet sheet(model, ProviderID::poe, catalogue(bench));
    sheet.show();
    type(sheet, false, "sk-typed");
    sheet.primaryButton()->click();
    bench.settle();
    EXPECT_EQ(model.actionError(), std::optional<std::string>(AppModel::sampleDataRefusal));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(bench.configStore->load().accounts.empty());
    EXPECT_TRUE(bench.keychain->calls(KeychainOperation::write).empty());
}

TEST(AddAccountSheet, aSheetClosedWhileItsAddRunsLetsTheAddFinish) {
    ModelBench bench;
    bench.serveUsage(10);
    AppModel& model = bench.make();
    auto sheet = std::make_unique<AddAccountSheet>(model, ProviderID::poe, catalogue(bench));
    type(*sheet, false, "sk-typed");
    bench.dispatch->hold(true);
    sheet->primaryButton()->click();
    sheet.reset();
    bench.dispatch->hold(false);
    bench.dispatch->releaseHeld();
    bench.settle();
    ASSERT_EQ(bench.configStore->load().accounts.size(), 1u);
    EXPECT_EQ(model.states().size(), 1u);
}

} // namespace
} // namespace tw
