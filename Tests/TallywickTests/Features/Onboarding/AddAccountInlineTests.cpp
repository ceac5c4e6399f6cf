// The inline form over the model's test bench (a real coordinator over temporary stores, scripted
// network, in-memory keychain): an add on page 2 reaches the last page only after the model has
// reloaded, the sample-data refusal and a keychain failure keep the walkthrough on page 2 with what
// was typed, closing the window mid-add is safe, the inputs follow the provider's credential kind,
// and "Where to find this key" goes to the opener.
#include "Features/Onboarding/AddAccountInline.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/Onboarding/AddAccountInlineRules.hpp"
#include "Features/Onboarding/OnboardingView.hpp"
#include "Features/Onboarding/PageStage.hpp"
#include "Model/TimerScheduler.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace tw {
namespace {

using test::InMemoryKeychain;
using test::KeychainOperation;
using test::ModelBench;

// Lets the GUI thread run until `done`, for work on the pool that the bench's scheduler does not see.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    return true;
}

class InlineAdd : public testing::Test {
protected:
    InlineAdd() {
        AccessibilitySettings::setReduceMotionOverride(true);
        bench_.make();
        bench_.serveUsage(25);
        bench_.settle();
    }
    ~InlineAdd() override {
        bench_.dispatch->hold(false);
        bench_.dispatch->releaseHeld();
        bench_.settle();
        view_.reset();
        AccessibilitySettings::setReduceMotionOverride(std::nullopt);
    }

    // The walkthrough on page 2 with no side chosen, its form adding through the bench.
    AddAccountInline& formOnPage2() {
        view_ = std::make_unique<OnboardingView>(*bench_.model, [] {});
        for (int press = 0; press < 2; ++press) {
            view_->findChild<QPushButton*>(QStringLiteral("onboardingMain"))->click();
        }
        AddAccountInline* form = view_->findChild<AddAccountInline*>();
        form->setDispatch(bench_.dispatch);
        return *form;
    }

    std::string page() const {
        if (!view_) {
            return {};
        }
        QWidget* current = view_->findChild<PageStage*>()->current();
        return current ? current->objectName().toStdString() : std::string();
    }

    static void pick(AddAccountInline& form, ProviderID id) {
        QComboBox* picker = form.providerPicker();
        const int index =
            picker->findData(QString::fromUtf8(rawValue(id).data(), static_cast<int>(rawValue(id).size())));
        ASSERT_GE(index, 0) << rawValue(id);
        picker->setCurrentIndex(index);
    }

    std::size_t configured() const { return bench_.configStore->load().accounts.size(); }

    ModelBench bench_;
    std::unique_ptr<OnboardingView> view_;
};

TEST_F(InlineAdd, anAddedAccountLeadsToTheLastPageOnlyAfterTheModelReloaded) {
    AddAccountInline& form = formOnPage2();
    pick(form, ProviderID::poe);
    EXPECT_EQ(form.labelField()->text(), QStringLiteral("Poe"));
    form.labelField()->setText(QStringLiteral("Client A"));
    form.keyInput(false)->setText(QStringLiteral("poe-key-1"));
    ASSERT_TRUE(form.addButton()->isEnabled());

    bench_.dispatch->hold(true);
    form.addButton()->click();
    EXPECT_FALSE(form.addButton()->isEnabled());
    EXPECT_TRUE(form.isBusy());
    // The coordinator has stored the account; its answer waits on its way back.
    ASSERT_TRUE(eventually([&] { return bench_.dispatch->heldCount() == 1; }));
    EXPECT_EQ(configured(), 1U);
    bench_.dispatch->releaseHeld();
    // Now the reload is under way, held in turn: the model has not seen the account yet.
    ASSERT_TRUE(eventually([&] { return bench_.dispatch->heldCount() == 1; }));
    EXPECT_EQ(page(), "page-addAccount");
    EXPECT_TRUE(bench_.model->states().empty());

    bench_.dispatch->hold(false);
    bench_.dispatch->releaseHeld();
    bench_.settle();
    EXPECT_EQ(page(), "page-done");
    ASSERT_EQ(bench_.model->states().size(), 1U);
    const AccountConfig& added = bench_.model->states().front().account;
    EXPECT_EQ(added.label, "Client A");
    EXPECT_EQ(added.providerID, ProviderID::poe);
    EXPECT_EQ(bench_.keychain->stored(added.keychainReference()), std::optional<std::string>("poe-key-1"));
    EXPECT_EQ(bench_.keychain->stored(added.secondaryKeychainReference()), std::nullopt);
    EXPECT_EQ(bench_.model->actionError(), std::nullopt);
    // The new account is refreshed at once.
    EXPECT_EQ(bench_.requestsTo(test::coordinator::usageURL), 1U);
    auto* title = view_->findChild<PageStage*>()->current()->findChild<QLabel*>(QStringLiteral("pageTitle"));
    EXPECT_EQ(title->text(), QStringLiteral("You are set up"));
}

TEST_F(InlineAdd, aSuccessfulAddClearsAnEarlierError) {
    bench_.model->setActionError(std::string("An earlier sentence."));
    AddAccountInline& form = formOnPage2();
    EXPECT_TRUE(form.errorLabel()->isVisibleTo(&form));
    EXPECT_EQ(form.errorLabel()->text(), QStringLiteral("An earlier sentence."));
    pick(form, ProviderID::claudeCode);
    form.addButton()->click();
    bench_.settle();
    ASSERT_TRUE(eventually([&] { return page() == "page-done"; }));
    EXPECT_EQ(bench_.model->actionError(), std::nullopt);
    // A provider without a key stores none.
    EXPECT_TRUE(bench_.keychain->items().empty());
}

TEST_F(InlineAdd, refusalsAndFailuresStayOnThePageWithWhatWasTyped) {
    struct Row {
        const char* name;
        std::function<void(ModelBench&)> arrange;
        std::function<std::string(ModelBench&)> sentence;
    };
    const std::vector<Row> rows = {
        {"sample data",
         [](ModelBench& b) {
             b.model->setShowsSampleData(true);
             b.settle();
         },
         [](ModelBench&) { return std::string(AppModel::sampleDataRefusal); }},
        {"keychain failure",
         [](ModelBench& b) { b.keychain->answerEverywhere(KeychainOperation::write, InMemoryKeychain::notAvailable); },
         [](ModelBench& b) { return b.model->actionError().value_or("(none)"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange(bench_);
        AddAccountInline& form = formOnPage2();
        pick(form, ProviderID::poe);
        form.labelField()->setText(QStringLiteral("Client B"));
        form.keyInput(false)->setText(QStringLiteral("poe-key-2"));
        form.addButton()->click();
        bench_.settle();
        ASSERT_TRUE(eventually([&] { return !form.isBusy(); }));
        EXPECT_EQ(page(), "page-addAccount");
        EXPECT_EQ(configured(), 0U);
        ASSERT_TRUE(bench_.model->actionError().has_value());
        EXPECT_EQ(*bench_.model->actionError(), row.sentence(bench_));
        EXPECT_FALSE(bench_.model->actionError()->empty());
        EXPECT_EQ(form.errorLabel()->text().toStdString(), *bench_.model->actionError());
        EXPECT_TRUE(form.errorLabel()->isVisibleTo(&form));
        // The sentence never carries the key.
        EXPECT_EQ(bench_.model->actionError()->find("poe-key-2"), std::string::npos);
        EXPECT_EQ(form.labelField()->text(), QStringLiteral("Client B"));
        EXPECT_EQ(form.keyInput(false)->text(), QStringLiteral("poe-key-2"));
        EXPECT_TRUE(form.addButton()->isEnabled());
        bench_.model->setShowsSampleData(false);
        bench_.keychain->answerEverywhere(KeychainOperation::write, InMemoryKeychain::success);
        bench_.model->setActionError(std::nullopt);
        bench_.settle();
    }
}

TEST_F(InlineAdd, closingTheWindowWhileAnAddRunsStillReloadsTheModel) {
    AddAccountInline& form = formOnPage2();
    pick(form, ProviderID::poe);
    form.keyInput(false)->setText(QStringLiteral("poe-key-3"));
    bench_.dispatch->hold(true);
    form.addButton()->click();
    ASSERT_TRUE(eventually([&] { return bench_.dispatch->heldCount() == 1; }));
    view_.reset();
    bench_.dispatch->hold(false);
    bench_.dispatch->releaseHeld();
    bench_.settle();
    ASSERT_EQ(bench_.model->states().size(), 1U);
    EXPECT_EQ(bench_.model->states().front().account.label, "Poe");
}

// The visible labels of the form's inputs, in order.
std::vector<std::string> labelsOf(const QWidget& form) {
    std::vector<std::string> titles;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&form) && !label->text().isEmpty()) {
            titles.push_back(label->text().toStdString());
        }
    }
    return titles;
}

bool shows(const QWidget& form, const char* text) {
    const std::vector<std::string> titles = labelsOf(form);
    return std::find(titles.begin(), titles.end(), text) != titles.end();
}

TEST_F(InlineAdd, theInputsFollowTheProvidersCredentialKind) {
    AddAccountInline& form = formOnPage2();
    // The form opens on a cost provider that reads its service.
    const std::string_view opening = rawValue(AddAccountInlineRules::openingProvider(ProviderManifest::all()));
    EXPECT_EQ(form.providerPicker()->currentData().toString().toStdString(), opening);
    // Every input is named by a visible label, as in the add sheet.
    EXPECT_TRUE(shows(form, "Provider"));
    EXPECT_TRUE(shows(form, "Label"));
    // A provider this build does not have: no credential area and nothing to add.
    pick(form, ProviderID::elevenlabs);
    EXPECT_EQ(form.credentialBlock(), nullptr);
    form.labelField()->setText(QStringLiteral("Voice"));
    EXPECT_FALSE(form.addButton()->isEnabled());
    form.addButton()->click();
    EXPECT_FALSE(form.isBusy());
    form.labelField()->clear();

    // A key and the identifier that goes with it: the identifier is a plain field.
    pick(form, ProviderID::replicate);
    EXPECT_EQ(form.labelField()->text(), QStringLiteral("Replicate"));
    ASSERT_NE(form.keyInput(true), nullptr);
    EXPECT_TRUE(form.credentialBlock()->isMasked(false));
    EXPECT_FALSE(form.credentialBlock()->isMasked(true));
    EXPECT_EQ(form.keyInput(true)->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(shows(form, "Key"));
    EXPECT_TRUE(shows(form, "Project"));
    form.keyInput(false)->setText(QStringLiteral("key-a"));
    EXPECT_FALSE(form.addButton()->isEnabled());
    form.keyInput(true)->setText(QStringLiteral("second-a"));
    EXPECT_TRUE(form.addButton()->isEnabled());

    // To a single key: the label follows and the form starts clean.
    pick(form, ProviderID::poe);
    EXPECT_EQ(form.labelField()->text(), QStringLiteral("Poe"));
    EXPECT_EQ(form.keyInput(true), nullptr);
    EXPECT_EQ(form.keyInput(false)->text(), QString());
    EXPECT_FALSE(form.addButton()->isEnabled());
    form.keyInput(false)->setText(QStringLiteral("poe-key"));

    // To local files: their sentence instead of inputs.
    form.labelField()->setText(QStringLiteral("My laptop"));
    pick(form, ProviderID::claudeCode);
    EXPECT_EQ(form.labelField()->text(), QStringLiteral("My laptop"));
    EXPECT_EQ(form.keyInput(false), nullptr);
    EXPECT_TRUE(shows(form, "local files"));
    EXPECT_TRUE(form.addButton()->isEnabled());
    // Back to the key provider: the key typed for it comes back with it.
    pick(form, ProviderID::poe);
    EXPECT_EQ(form.keyInput(false)->text(), QStringLiteral("poe-key"));
    EXPECT_TRUE(form.addButton()->isEnabled());
}

TEST(AddAccountInlineLink, whereToFindThisKeyOpensTheProvidersPageThroughTheOpener) {
    const Date now = Date::now();
    AppModel model(
        AppModel::Services{}, [now] { return now; }, std::make_shared<TimerScheduler>());
    AddAccountInline form(model, std::nullopt, [] {});
    std::vector<std::string> opened;
    form.setOpener([&](const URL& url) {
        opened.push_back(url.absoluteString());
        return true;
    });
    const ProviderDescriptor* linked = nullptr;
    for (const ProviderDescriptor& d : ProviderManifest::all()) {
        const auto field = d.credentialKind.primaryField();
        if (field && field->obtainURL && field->obtainURL->starts_with("https://")) {
            linked = &d;
            break;
        }
    }
    ASSERT_NE(linked, nullptr);
    const QString raw = QString::fromUtf8(rawValue(linked->id).data(), static_cast<int>(rawValue(linked->id).size()));
    form.providerPicker()->setCurrentIndex(form.providerPicker()->findData(raw));
    ASSERT_NE(form.credentialBlock(), nullptr);
    QPushButton* link = nullptr;
    for (QPushButton* button : form.credentialBlock()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Where to find this")) {
            link = button;
        }
    }
    ASSERT_NE(link, nullptr);
    link->click();
    EXPECT_EQ(opened, (std::vector<std::string>{*linked->credentialKind.primaryField()->obtainURL}));
}

TEST(AddAccountInlineFields, aListedProviderIsSaidBeforeTheKeyAndTwiliosSIDIsPlain) {
    const Date now = Date::now();
    AppModel model(
        AppModel::Services{}, [now] { return now; }, std::make_shared<TimerScheduler>());
    AddAccountInline form(model, LedgerSide::cost, [] {});
    const auto choose = [&](ProviderID id) {
        form.providerPicker()->setCurrentIndex(form.providerPicker()->findData(
            QString::fromUtf8(rawValue(id).data(), static_cast<int>(rawValue(id).size()))));
    };
    // Opened on a provider that reads: nothing to warn about.
    EXPECT_FALSE(form.coverageLabel()->isVisibleTo(&form));

    choose(ProviderID::elevenlabs);
    EXPECT_EQ(form.providerPicker()->currentText(), QStringLiteral("ElevenLabs \u2013 Listed only"));
    ASSERT_TRUE(form.coverageLabel()->isVisibleTo(&form));
    EXPECT_EQ(form.coverageLabel()->text(), QString::fromUtf8(ProviderCoverage::listedOnlyNote));
    // The key input is named although the provider gives no example.
    ASSERT_NE(form.keyInput(false), nullptr);
    EXPECT_TRUE(form.credentialBlock()->isMasked(false));
    EXPECT_TRUE(shows(form, "API key"));
    form.labelField()->setText(QStringLiteral("Voices"));
    form.keyInput(false)->setText(QStringLiteral("xi-key"));
    EXPECT_TRUE(form.addButton()->isEnabled());

    // Twilio: the Account SID in a plain input, the auth token masked, as in the add sheet.
    choose(ProviderID::twilio);
    EXPECT_FALSE(form.coverageLabel()->isVisibleTo(&form));
    ASSERT_NE(form.keyInput(false), nullptr);
    EXPECT_FALSE(form.credentialBlock()->isMasked(false));
    EXPECT_EQ(form.keyInput(false)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(form.keyInput(false)->placeholderText(), QStringLiteral("AC\u2026"));
    // The key typed masked for ElevenLabs is not carried into the plain SID input.
    EXPECT_EQ(form.keyInput(false)->text(), QString());
    ASSERT_NE(form.keyInput(true), nullptr);
    EXPECT_EQ(form.keyInput(true)->echoMode(), QLineEdit::Password);
    form.keyInput(false)->setText(QStringLiteral("AC123"));
    EXPECT_FALSE(form.addButton()->isEnabled());
    form.keyInput(true)->setText(QStringLiteral("token"));
    EXPECT_TRUE(form.addButton()->isEnabled());
}

} // namespace
} // namespace tw
