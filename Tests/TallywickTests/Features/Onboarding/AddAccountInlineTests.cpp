// The inline form over the model's test bench (a real coordinator over temporary stores, scripted
// network, in-memory keychain): an add on page 2 reaches the last page only after the model has
// reloaded, the sample-data refusal and a keychain failure keep the walkthrough on page 2 with what
// was typed, closing the window mid-add is safe, the inputs follow the provider's credential kind,
// and "Where to find this key" goes to the opener.
#include "Features/Onboarding/AddAccountInline.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/RevealableSecretField.hpp"
#include "Features/Onboarding/OnboardingView.hpp"
#include "Features/Onboarding/PageStage.hpp"
#include "Model/TimerScheduler.hpp"
#include "Providers/ProviderManifest.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
    form.secretField()->setText(QStringLiteral("poe-key-1"));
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
        form.secretField()->setText(QStringLiteral("poe-key-2"));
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
        EXPECT_EQ(form.secretField()->text(), QStringLiteral("poe-key-2"));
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
    form.secretField()->setText(QStringLiteral("poe-key-3"));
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

TEST_F(InlineAdd, theInputsFollowTheProvidersCredentialKind) {
    AddAccountInline& form = formOnPage2();
    // The default provider is not in this build: no credential area and nothing to add.
    EXPECT_EQ(form.providerPicker()->currentData().toString(), QStringLiteral("elevenlabs"));
    EXPECT_FALSE(form.secretField()->isVisibleTo(&form));
    EXPECT_FALSE(form.summaryLabel()->isVisibleTo(&form));
    form.labelField()->setText(QStringLiteral("Voice"));
    EXPECT_FALSE(form.addButton()->isEnabled());
    form.addButton()->click();
    EXPECT_FALSE(form.isBusy());
    form.labelField()->clear();

    // A key pair: the second value is a plain field.
    pick(form, ProviderID::replicate);
    EXPECT_EQ(form.labelField()->text(), QStringLiteral("Replicate"));
    EXPECT_TRUE(form.secretField()->isVisibleTo(&form));
    EXPECT_TRUE(form.plainField()->isVisibleTo(&form));
    EXPECT_EQ(form.plainField()->echoMode(), QLineEdit::Normal);
    form.secretField()->setText(QStringLiteral("key-a"));
    EXPECT_FALSE(form.addButton()->isEnabled());
    form.plainField()->setText(QStringLiteral("second-a"));
    EXPECT_TRUE(form.addButton()->isEnabled());

    // To a single key: the label follows, the second value is gone, the visible key stays.
    pick(form, ProviderID::poe);
    EXPECT_EQ(form.labelField()->text(), QStringLiteral("Poe"));
    EXPECT_FALSE(form.plainField()->isVisibleTo(&form));
    EXPECT_EQ(form.plainField()->text(), QString());
    EXPECT_EQ(form.secretField()->text(), QStringLiteral("key-a"));
    EXPECT_TRUE(form.addButton()->isEnabled());

    // To local files: their sentence instead of inputs, and the key typed before is dropped.
    form.labelField()->setText(QStringLiteral("My laptop"));
    pick(form, ProviderID::claudeCode);
    EXPECT_EQ(form.labelField()->text(), QStringLiteral("My laptop"));
    EXPECT_FALSE(form.secretField()->isVisibleTo(&form));
    EXPECT_TRUE(form.summaryLabel()->isVisibleTo(&form));
    EXPECT_EQ(form.summaryLabel()->text(), QStringLiteral("local files"));
    EXPECT_EQ(form.summaryLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(form.addButton()->isEnabled());
    pick(form, ProviderID::poe);
    EXPECT_EQ(form.secretField()->text(), QString());
    EXPECT_FALSE(form.addButton()->isEnabled());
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
    const ProviderDescriptor* unlinked = nullptr;
    for (const ProviderDescriptor& d : ProviderManifest::all()) {
        const auto field = d.credentialKind.primaryField();
        if (!field) {
            continue;
        }
        const bool https = field->obtainURL && field->obtainURL->starts_with("https://");
        if (https && linked == nullptr) {
            linked = &d;
        } else if (!https && unlinked == nullptr) {
            unlinked = &d;
        }
    }
    ASSERT_NE(linked, nullptr);
    const auto choose = [&](const ProviderDescriptor& d) {
        const QString raw = QString::fromUtf8(rawValue(d.id).data(), static_cast<int>(rawValue(d.id).size()));
        form.providerPicker()->setCurrentIndex(form.providerPicker()->findData(raw));
    };
    choose(*linked);
    ASSERT_TRUE(form.linkButton()->isVisibleTo(&form));
    EXPECT_EQ(form.linkButton()->text(), QStringLiteral("Where to find this key"));
    form.linkButton()->click();
    EXPECT_EQ(opened, (std::vector<std::string>{*linked->credentialKind.primaryField()->obtainURL}));
    if (unlinked != nullptr) {
        choose(*unlinked);
        EXPECT_FALSE(form.linkButton()->isVisibleTo(&form));
    }
}

} // namespace
} // namespace tw
