// The account settings across the forms, over a real model and coordinator: every override a
// provider's strategies read is declared and can be set from the edit sheet; a WooCommerce store
// added with its address is read from that address and keeps its keys out of the configuration
// file; and a change of provider starts a clean form in the add sheet and in the walkthrough.
#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/RevealableSecretField.hpp"
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/AccountSheets/SettingsBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Features/Onboarding/AddAccountInline.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/Bitly/BitlyDescriptor.hpp"
#include "Providers/Browserbase/BrowserbaseDescriptor.hpp"
#include "Providers/ClickHouseCloud/ClickHouseCloudDescriptor.hpp"
#include "Providers/CloudflareRegistrar/CloudflareRegistrarDescriptor.hpp"
#include "Providers/Datadog/DatadogDescriptor.hpp"
#include "Providers/DodoPayments/DodoPaymentsDescriptor.hpp"
#include "Providers/FlyIO/FlyIODescriptor.hpp"
#include "Providers/Neon/NeonDescriptor.hpp"
#include "Providers/Netlify/NetlifyDescriptor.hpp"
#include "Providers/Paddle/PaddleDescriptor.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/Railway/RailwayDescriptor.hpp"
#include "Providers/RevenueCat/RevenueCatDescriptor.hpp"
#include "Providers/SendGrid/SendGridDescriptor.hpp"
#include "Providers/Sentry/SentryDescriptor.hpp"
#include "Providers/Shopify/ShopifyDescriptor.hpp"
#include "Providers/Turso/TursoDescriptor.hpp"
#include "Providers/WooCommerce/WooCommerceDescriptor.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::ModelBench;
using test::Reply;

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Puts a value into a setting's input the way a user would: types it, or picks the last entry.
void enter(QWidget* input, const QString& text) {
    if (auto* picker = qobject_cast<QComboBox*>(input)) {
        picker->setCurrentIndex(picker->count() - 1);
    } else if (auto* line = qobject_cast<QLineEdit*>(input)) {
        line->setText(text);
    }
}

// Every override key the strategies read, by the constant they read it by. A strategy that starts
// reading another one belongs here, and the test then asks its descriptor to declare it.
struct ReadKey {
    ProviderID provider;
    std::string_view key;
};
const ReadKey readKeys[] = {
    {ProviderID::woocommerce, WooCommerceDescriptor::storeOverrideKey},
    {ProviderID::woocommerce, WooCommerceDescriptor::currencyOverrideKey},
    {ProviderID::shopify, ShopifyDescriptor::shopOverrideKey},
    {ProviderID::paddle, PaddleDescriptor::modeOverrideKey},
    {ProviderID::dodoPayments, DodoPaymentsDescriptor::modeOverrideKey},
    {ProviderID::revenuecat, RevenueCatDescriptor::projectOverrideKey},
    {ProviderID::datadog, DatadogDescriptor::siteOverrideKey},
    {ProviderID::railway, RailwayDescriptor::workspaceOverrideKey},
    {ProviderID::browserbase, BrowserbaseDescriptor::projectOverrideKey},
    {ProviderID::netlify, NetlifyDescriptor::accountOverrideKey},
    {ProviderID::sendgrid, SendGridDescriptor::regionOverrideKey},
    {ProviderID::sentry, SentryDescriptor::organizationOverrideKey},
    {ProviderID::clickhouseCloud, ClickHouseCloudDescriptor::organizationOverrideKey},
    {ProviderID::neon, NeonDescriptor::projectOverrideKey},
    {ProviderID::turso, TursoDescriptor::organizationOverrideKey},
    {ProviderID::cloudflareRegistrar, CloudflareRegistrarDescriptor::accountOverrideKey},
    {ProviderID::bitly, BitlyDescriptor::organizationOverrideKey},
    {ProviderID::flyio, FlyIODescriptor::organizationOverrideKey},
};

TEST(AccountSettingsForms, everyOverrideAStrategyReadsIsDeclaredAndSetFromTheEditSheet) {
    for (const ReadKey& read : readKeys) {
        const std::string key(read.key);
        SCOPED_TRACE(std::string(rawValue(read.provider)) + " " + key);
        const ProviderDescriptor* descriptor = ProviderManifest::descriptor(read.provider);
        ASSERT_NE(descriptor, nullptr);
        const auto declared = std::find_if(descriptor->settings.begin(), descriptor->settings.end(),
                                           [&](const SettingField& field) { return field.key == key; });
        ASSERT_NE(declared, descriptor->settings.end());
        EXPECT_FALSE(declared->title.empty());

        ModelBench bench;
        bench.add(read.provider, "Alpha", "stored-key-0000");
        AppModel& model = bench.make();
        model.reload();
        bench.settle();
        EditAccountSheet sheet(model, model.states().at(0));
        bench.settle();
        // Reachable: its own input, or the second credential input for the address typed there.
        QWidget* input = sheet.settingInput(key);
        if (AccountSettings::secondInputKey(*descriptor) == key) {
            input = sheet.secondInput();
        }
        ASSERT_NE(input, nullptr);
        if (!declared->required) {
            // Optional settings wait under "Advanced", which opens on request.
            ASSERT_NE(sheet.advancedSettings()->disclosure(), nullptr);
            EXPECT_EQ(sheet.advancedSettings()->disclosure()->text(), QStringLiteral("Advanced"));
            EXPECT_FALSE(input->isVisibleTo(&sheet));
            sheet.advancedSettings()->disclosure()->click();
            EXPECT_TRUE(input->isVisibleTo(&sheet));
        }
        // A host the provider's own rule takes: a shop's is under myshopify.com.
        const std::string host = read.provider == ProviderID::shopify ? "acme.myshopify.com" : "acme.example.com";
        // Otherwise a value of the setting's own shape: a code, a site, an id.
        const std::map<std::string, std::string> shaped = {{"currency", "EUR"}, {"site", "us3.datadoghq.com"}};
        const std::string typed = declared->namesHost ? host : shaped.contains(key) ? shaped.at(key) : "acme-1";
        enter(input, qt(typed));
        // The account's other required settings are filled too, or the save is held back for them.
        for (const SettingField& other : AccountSettings::required(descriptor->settings)) {
            if (other.key != key && sheet.settingInput(other.key)) {
                enter(sheet.settingInput(other.key), QStringLiteral("acme.example.com"));
            }
        }
        sheet.saveButton()->click();
        bench.settle();
        const std::map<std::string, std::string> saved = bench.configStore->load().accounts.at(0).overrides;
        ASSERT_TRUE(saved.contains(key));
        EXPECT_EQ(saved.at(key), declared->choices.empty() ? typed : declared->choices.back().value);
    }
}

TEST(AccountSettingsForms, everyDescriptorsSettingsAreWellFormed) {
    for (const ProviderDescriptor& d : ProviderManifest::all()) {
        SCOPED_TRACE(d.displayName);
        std::optional<std::string> hostKey;
        for (const SettingField& field : d.settings) {
            EXPECT_FALSE(field.key.empty());
            EXPECT_FALSE(field.title.empty());
            if (field.namesHost) {
                EXPECT_FALSE(hostKey.has_value());
                hostKey = field.key;
            }
            // A fixed set starts with "not set", so an account that never chose keeps no entry.
            if (!field.choices.empty()) {
                EXPECT_EQ(field.choices.front().value, "");
            }
        }
        // The host the fetcher admits is the one setting that names a host.
        EXPECT_EQ(hostKey, d.hostFromOverrideKey);
        // Every caveat or help that sends the user to "Advanced" has something there.
        const bool pointsAtAdvanced = d.caveat.value_or("").find("Advanced") != std::string::npos &&
                                      d.caveat->find("Settings, Advanced") == std::string::npos;
        if (pointsAtAdvanced) {
            EXPECT_FALSE(AccountSettings::advanced(AccountSettings::ownFields(d)).empty());
        }
    }
}

// A placeholder is a hint in grey, so it must not look like something typed: never the value the help
// says stands when nothing is set, nor one of the examples the help offers as a value.
TEST(AccountSettingsForms, noPlaceholderReadsAsTheDefaultOrAnExampleValue) {
    for (const ProviderDescriptor& d : ProviderManifest::all()) {
        for (const SettingField& field : d.settings) {
            if (field.placeholder.empty() || !field.choices.empty()) {
                continue;
            }
            SCOPED_TRACE(d.displayName + " " + field.title);
            const std::string& help = field.help;
            EXPECT_EQ(help.find(field.placeholder + " when not set"), std::string::npos);
            EXPECT_EQ(help.find("such as " + field.placeholder), std::string::npos);
            EXPECT_EQ(help.find("or " + field.placeholder), std::string::npos);
        }
    }
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AccountSettingsForms, aWooCommerceStoreAddedWithItsAddressIsReadThere) {
    ModelBench bench;
    bench.http->always("https://shop.example.com/wp-json/wc/v3/reports/sales",
                       Reply::json(R"([{"total_sales":"120.00","net_sales":"100.00","total_orders":3}])"));
    AppModel& model = bench.make();
    AddAccountSheet sheet(model, ProviderID::woocommerce);
    sheet.show();
    CredentialBlock* block = sheet.credentialBlock();
    ASSERT_NE(block, nullptr);
    // Key and secret masked; the address a plain input of its own beside them, required.
    EXPECT_TRUE(block->isMasked(false));
    EXPECT_TRUE(block->isMasked(true));
    auto* store = qobject_cast<QLineEdit*>(block->settingInput("store"));
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->isVisibleTo(&sheet));
    EXPECT_EQ(store->echoMode(), QLineEdit::Normal);
    // The currency waits under "Advanced".
    ASSERT_NE(block->settingInput("currency"), nullptr);
    EXPECT_FALSE(block->settingInput("currency")->isVisibleTo(&sheet));

    block->input(false)->setText(QStringLiteral("ck_0123456789abcdef"));
    block->input(true)->setText(QStringLiteral("cs_0123456789abcdef"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    store->setText(QStringLiteral("localhost"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    store->setText(QStringLiteral("https://Shop.Example.com/"));
    ASSERT_TRUE(sheet.primaryButton()->isEnabled());

    // The connection test reaches the typed store without saving anything.
    sheet.test();
    bench.settle();
    EXPECT_EQ(bench.requestsTo("https://shop.example.com/"), 1u);
    EXPECT_TRUE(bench.configStore->load().accounts.empty());

    sheet.primaryButton()->click();
    bench.settle();
    const std::vector<AccountConfig> accounts = bench.configStore->load().accounts;
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].overrides, (std::map<std::string, std::string>{{"store", "https://Shop.Example.com/"}}));
    EXPECT_EQ(bench.keychain->stored(accounts[0].keychainReference()),
              std::optional<std::string>("ck_0123456789abcdef"));
    EXPECT_EQ(bench.keychain->stored(accounts[0].secondaryKeychainReference()),
              std::optional<std::string>("cs_0123456789abcdef"));
    const std::string config = fileText(bench.dir / "config.json");
    EXPECT_NE(config.find("Shop.Example.com"), std::string::npos);
    EXPECT_EQ(config.find("0123456789abcdef"), std::string::npos);

    // The account's own refresh goes to the store and shows its sales.
    bench.settle();
    EXPECT_GE(bench.requestsTo("https://shop.example.com/"), 2u);
    ASSERT_EQ(model.states().size(), 1u);
    EXPECT_FALSE(model.states()[0].errorMessage.has_value());
}

// The values typed in one provider's inputs, so a test can look for them anywhere else.
const char* const typedForTwilio[] = {"AC0123456789", "twilio-token-secret"};

void expectNothingTyped(CredentialBlock* block, const QWidget* shown) {
    ASSERT_NE(block, nullptr);
    for (QLineEdit* input : block->findChildren<QLineEdit*>()) {
        if (input->isVisibleTo(shown)) {
            EXPECT_EQ(input->text(), QString()) << input->accessibleName().toStdString();
        }
    }
}

// Twilio, then WooCommerce, then Algolia, then back to Twilio, in one form: each new provider starts
// empty, and coming back brings back exactly what was typed for it, into the same inputs.
template <typename Form>
void walkProviders(Form& form, const std::function<void(ProviderID)>& choose, const QWidget* shown,
                   const std::function<void()>& giveAVerdict, const std::function<bool()>& verdictShown) {
    choose(ProviderID::twilio);
    CredentialBlock* twilio = form.credentialBlock();
    ASSERT_NE(twilio, nullptr);
    ASSERT_FALSE(twilio->isMasked(false));
    ASSERT_TRUE(twilio->isMasked(true));
    twilio->input(false)->setText(QString::fromUtf8(typedForTwilio[0]));
    twilio->input(true)->setText(QString::fromUtf8(typedForTwilio[1]));
    giveAVerdict();
    ASSERT_TRUE(verdictShown());

    choose(ProviderID::woocommerce);
    expectNothingTyped(form.credentialBlock(), shown);
    EXPECT_FALSE(verdictShown());
    form.credentialBlock()->input(false)->setText(QStringLiteral("ck_typed"));
    form.credentialBlock()->input(true)->setText(QStringLiteral("cs_typed"));
    enter(form.credentialBlock()->settingInput("store"), QStringLiteral("shop.example.com"));

    choose(ProviderID::algolia);
    CredentialBlock* algolia = form.credentialBlock();
    expectNothingTyped(algolia, shown);
    EXPECT_FALSE(verdictShown());
    // Above all, no secret typed masked is shown in the clear.
    for (QLineEdit* input : algolia->findChildren<QLineEdit*>()) {
        for (const char* typed : {typedForTwilio[1], "cs_typed", "ck_typed"}) {
            EXPECT_NE(input->text().toStdString(), typed);
        }
    }

    choose(ProviderID::twilio);
    EXPECT_EQ(form.credentialBlock()->input(false)->text(), QString::fromUtf8(typedForTwilio[0]));
    EXPECT_EQ(form.credentialBlock()->input(true)->text(), QString::fromUtf8(typedForTwilio[1]));
    EXPECT_TRUE(form.credentialBlock()->isMasked(true));
}

TEST(AccountSettingsForms, aProviderChangeStartsACleanFormInTheAddSheetAndTheWalkthrough) {
    AccessibilitySettings::setReduceMotionOverride(true);
    ModelBench bench;
    AppModel& model = bench.make();
    {
        SCOPED_TRACE("add sheet");
        AddAccountSheet sheet(model, ProviderID::twilio);
        sheet.show();
        // A verdict shown for one provider is gone under the next.
        const auto verdictShown = [&] {
            for (detail::SymbolLine* line : sheet.findChildren<detail::SymbolLine*>()) {
                if (line->isVisibleTo(&sheet) && line->text().startsWith(QStringLiteral("Connected"))) {
                    return true;
                }
            }
            return false;
        };
        walkProviders(
            sheet, [&](ProviderID id) { sheet.selectProvider(id); }, &sheet,
            [&] { sheet.showTestResult(AppModel::ConnectionTest::success("Connected. $1.00 over 30 days.")); },
            verdictShown);
        // What is added carries only the provider's own values.
        const std::optional<detail::AddAccountForm::Arguments> arguments =
            sheet.form().arguments(ProviderManifest::all());
        ASSERT_TRUE(arguments.has_value());
        EXPECT_EQ(arguments->secret, std::optional<std::string>(typedForTwilio[0]));
        EXPECT_TRUE(arguments->settings.empty());
    }
    {
        SCOPED_TRACE("walkthrough");
        AddAccountInline form(model, std::nullopt, [] {});
        form.setDispatch(bench.dispatch);
        form.show();
        const auto choose = [&](ProviderID id) {
            form.providerPicker()->setCurrentIndex(form.providerPicker()->findData(qt(rawValue(id))));
        };
        // The walkthrough's verdict is a failed add's sentence, which is about the provider it was for.
        const auto failAnAdd = [&] {
            bench.keychain->answerEverywhere(test::KeychainOperation::write, test::InMemoryKeychain::notAvailable);
            form.addButton()->click();
            bench.settle();
            bench.keychain->answerEverywhere(test::KeychainOperation::write, test::InMemoryKeychain::success);
        };
        walkProviders(form, choose, &form, failAnAdd, [&] { return form.errorLabel()->isVisibleTo(&form); });
    }
    AccessibilitySettings::setReduceMotionOverride(std::nullopt);
}

} // namespace
} // namespace tw
