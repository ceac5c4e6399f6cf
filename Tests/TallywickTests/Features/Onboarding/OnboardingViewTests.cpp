// The walkthrough on screen (offscreen) over a fixture model: the footer of each page and where its
// buttons and Return lead, the side cards, the form offered for the chosen side and started afresh
// after "Back", the last page's wording (also when accounts arrive while it shows), and the page
// change with and without Reduce Motion, and what assistive technologies read.
#include "Features/Onboarding/OnboardingView.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "Features/Onboarding/AddAccountInline.hpp"
#include "Features/Onboarding/AddAccountInlineRules.hpp"
#include "Features/Onboarding/PageStage.hpp"
#include "Features/Onboarding/ProgressDots.hpp"
#include "Features/Onboarding/SampleTile.hpp"
#include "Features/Onboarding/SideChoice.hpp"
#include "Foundation/RawEnum.hpp"
#include "Model/AppModel.hpp"
#include "Model/TimerScheduler.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "Support/Catalogue/SampleData.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

// The fixture forces Reduce Motion on, so that a page change is complete by the time click()
// returns and a test can read the new page on the next line. The accessors look their widget up on
// each call because a page change puts a new page widget on the stage.
class Walkthrough : public testing::Test {
protected:
    Walkthrough() { AccessibilitySettings::setReduceMotionOverride(true); }
    // The view goes before the override is cleared, so it is never alive under the machine's own
    // motion setting. The override is static and outlives the test, so leaving it set would carry
    // into whichever test runs next.
    ~Walkthrough() override {
        view_.reset();
        AccessibilitySettings::setReduceMotionOverride(std::nullopt);
    }

    // Can be called again within a test. The old view has to go first, as it was built on the
    // model that is replaced here. Widget pointers taken before the call are dead afterwards,
    // while finished_ keeps its count.
    OnboardingView& open(std::vector<AccountState> states = {}, bool tray = true) {
        view_.reset();
        const Date now = Date::now();
        // The clock returns the one instant captured here, so the model's time stands still
        // however long the test takes.
        model_ = std::make_unique<AppModel>(
            AppModel::Services{}, [now] { return now; }, std::make_shared<TimerScheduler>());
        model_->setHasTray(tray);
        AppModel::Preview preview;
        preview.states = std::move(states);
        model_->showPreview(std::move(preview));
        view_ = std::make_unique<OnboardingView>(*model_, [this] { ++finished_; });
        return *view_;
    }

    // Searches the whole view, since the footer's buttons are not looked for inside a page. A
    // missing name gives null, and the tests use the result without checking.
    QPushButton* main() const { return view_->findChild<QPushButton*>(QStringLiteral("onboardingMain")); }
    QPushButton* back() const { return view_->findChild<QPushButton*>(QStringLiteral("onboardingBack")); }
    ProgressDots* dots() const { return view_->findChild<ProgressDots*>(QStringLiteral("onboardingDots")); }
    PageStage* stage() const { return view_->findChild<PageStage*>(QStringLiteral("onboardingStage")); }
    // Gives an empty string when the stage has no page, so a comparison fails with a readable
    // message instead of a crash.
    std::string page() const { return stage()->current() ? stage()->current()->objectName().toStdString() : ""; }
    // Searches only the current page. During a movement the leaving page still exists, and its
    // title must not be taken for the new one. The stage needs a page when this is called.
    std::string title() const {
        auto* label = stage()->current()->findChild<QLabel*>(QStringLiteral("pageTitle"));
        return label ? label->text().toStdString() : "";
    }
    // The tests pick cards by index, so this relies on findChildren giving them in the order
    // shown. The pointers last only as long as the page does; after "Back" the cards must be
    // fetched again.
    std::vector<SideChoice*> cards() const {
        const QList<SideChoice*> found = stage()->current()->findChildren<SideChoice*>();
        return {found.begin(), found.end()};
    }
    AddAccountInline* form() const { return stage()->current()->findChild<AddAccountInline*>(); }

    // Declared before view_, because members are destroyed in reverse order and the view must not
    // outlive the model it refers to.
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<OnboardingView> view_;
    int finished_ = 0;
};

TEST_F(Walkthrough, eachPageHasItsFooterAndItsButtonsLeadOnwardOrBack) {
    open();
    struct Row {
        const char* press; // "main", "back" or nothing for the opening page
        const char* page;
        const char* mainTitle;
        bool backShown;
        const char* spoken;
    };
    // The rows are one continuous walk: each starts on the page the row before it reached, so none
    // can be moved or removed alone. Both directions are taken between pages 1 and 2 and between 2
    // and 3.
    const std::vector<Row> rows = {
        {"", "page-welcome", "Get started", false, "Step 1 of 4"},
        {"main", "page-chooseSide", "Continue", true, "Step 2 of 4"},
        {"back", "page-welcome", "Get started", false, "Step 1 of 4"},
        {"main", "page-chooseSide", "Continue", true, "Step 2 of 4"},
        {"main", "page-addAccount", "Skip for now", true, "Step 3 of 4"},
        {"back", "page-chooseSide", "Continue", true, "Step 2 of 4"},
        {"main", "page-addAccount", "Skip for now", true, "Step 3 of 4"},
        {"main", "page-done", "Open Tallywick", false, "Step 4 of 4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.press) + " -> " + row.page);
        if (std::string(row.press) == "main") {
            main()->click();
        } else if (std::string(row.press) == "back") {
            back()->click();
        }
        EXPECT_EQ(page(), row.page);
        EXPECT_EQ(main()->text().toStdString(), row.mainTitle);
        // isVisibleTo asks whether the button would show if the view did. The view is never shown
        // in this test, so isVisible would be false on every page.
        EXPECT_EQ(back()->isVisibleTo(view_.get()), row.backShown);
        EXPECT_EQ(dots()->accessibleName().toStdString(), row.spoken);
    }
    EXPECT_EQ(finished_, 0);
    main()->click();
    EXPECT_EQ(finished_, 1);
    // Nothing leads from the last page back into the walkthrough.
    EXPECT_EQ(page(), "page-done");
}

TEST_F(Walkthrough, returnPressesTheMainButtonExceptOnTheFormPage) {
    OnboardingView& view = open();
    view.show();
    view.activateWindow();
    // Qt delivers shortcuts only to the active window, so the key presses below would do nothing
    // before this wait succeeds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(page(), "page-chooseSide");
    // Key_Return is the main key and Key_Enter the one on the number pad. Qt treats them as
    // different keys, so the button has to answer to both.
    QTest::keyClick(&view, Qt::Key_Enter);
    EXPECT_EQ(page(), "page-addAccount");
    // "Skip for now" has no shortcut, also with the focus in the form's fields.
    form()->labelField()->setFocus();
    // Return goes to the focused field first and then to the view itself, so neither route may
    // leave the form page.
    QTest::keyClick(form()->labelField(), Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(page(), "page-addAccount");
    main()->click();
    EXPECT_EQ(finished_, 0);
    // The form page took the shortcut away; this press shows that the last page has it again.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(finished_, 1);
}

TEST_F(Walkthrough, aTappedCardIsChosenAtOnceAndStaysChosen) {
    open();
    main()->click();
    std::vector<SideChoice*> shown = cards();
    ASSERT_EQ(shown.size(), 3U);
    for (SideChoice* card : shown) {
        EXPECT_FALSE(card->isOn());
    }
    shown[1]->click();
    EXPECT_EQ(page(), "page-chooseSide");
    EXPECT_EQ((std::vector<bool>{shown[0]->isOn(), shown[1]->isOn(), shown[2]->isOn()}),
              (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(shown[1]->isSelectedForAccessibility());
    // A second click on the chosen card leaves it on: the cards act as one choice among three, not
    // as switches. Only choosing another card turns it off.
    shown[1]->click();
    EXPECT_TRUE(shown[1]->isOn());
    shown[0]->click();
    EXPECT_EQ((std::vector<bool>{shown[0]->isOn(), shown[1]->isOn(), shown[2]->isOn()}),
              (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(shown[1]->isSelectedForAccessibility());
}

TEST_F(Walkthrough, continuingWithoutASideOffersTheWholeCatalogue) {
    open();
    main()->click();
    main()->click();
    ASSERT_NE(form(), nullptr);
    // Every provider, and one rule between those that read and those only listed.
    EXPECT_EQ(static_cast<std::size_t>(form()->providerPicker()->count()), ProviderManifest::all().size() + 1);
    // The picker stores the provider's raw string as item data. An unknown string gives no value,
    // hence the assertion before it is dereferenced below.
    const std::optional<ProviderID> opened =
        fromRaw<ProviderID>(form()->providerPicker()->currentData().toString().toStdString());
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, AddAccountInlineRules::openingProvider(ProviderManifest::all()));
    EXPECT_TRUE(ProviderCoverage::readsService(*ProviderManifest::descriptor(*opened)));
}

TEST_F(Walkthrough, goingBackKeepsTheChosenSideButTheFormStartsAfresh) {
    open();
    main()->click();
    cards()[0]->click(); // money coming in
    main()->click();
    QComboBox* picker = form()->providerPicker();
    // Counted from the manifest, so the test keeps up when providers are added. The picker must
    // hold exactly this many entries: with a side chosen there is no extra entry for a dividing
    // rule, unlike in the whole catalogue.
    std::size_t revenue = 0;
    for (const ProviderDescriptor& d : ProviderManifest::all()) {
        revenue += d.ledgerSide == LedgerSide::revenue ? 1 : 0;
    }
    // Item 1 is selected further down, which needs at least two revenue providers.
    ASSERT_GT(revenue, 1U);
    EXPECT_EQ(static_cast<std::size_t>(picker->count()), revenue);
    const QString firstName = picker->itemText(0);
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(form()->labelField()->text(), firstName);

    // Both the provider and the label are moved off their opening values, so a form kept across
    // "Back" would be noticed. The picker pointer belongs to this page and is not used after the
    // click below.
    picker->setCurrentIndex(1);
    form()->labelField()->setText(QStringLiteral("Acme shop"));
    back()->click();
    ASSERT_EQ(cards().size(), 3U);
    EXPECT_TRUE(cards()[0]->isOn());
    main()->click();
    EXPECT_EQ(static_cast<std::size_t>(form()->providerPicker()->count()), revenue);
    EXPECT_EQ(form()->providerPicker()->currentIndex(), 0);
    EXPECT_EQ(form()->labelField()->text(), firstName);
}

TEST_F(Walkthrough, theLastPageSaysWhetherAccountsExist) {
    struct Row {
        const char* name;
        std::vector<AccountState> states;
        const char* title;
    };
    const std::vector<Row> rows = {
        {"no accounts", {}, "Ready when you are"},
        {"accounts from before the walkthrough", SampleData::states(Date::now()), "You are set up"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.states);
        // Three presses lead from the first of the four pages to the last; a fourth would finish
        // the walkthrough.
        for (int press = 0; press < 3; ++press) {
            main()->click();
        }
        EXPECT_EQ(page(), "page-done");
        EXPECT_EQ(title(), row.title);
    }
}

// Every text the user can see or hear on the page shown: labels, buttons and their tooltips.
std::vector<std::string> visibleTexts(const QWidget& page) {
    std::vector<std::string> texts;
    for (const QWidget* widget : page.findChildren<QWidget*>()) {
        // Measured against the page passed in, so it works on a view that was never shown and
        // still leaves out hidden widgets, such as "Back" on the first page.
        if (!widget->isVisibleTo(&page)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            texts.push_back(label->text().toStdString());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            texts.push_back(button->text().toStdString());
        } else if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
            texts.push_back(field->placeholderText().toStdString());
        }
        // Tooltip and accessible name are added for each visible widget, often as empty strings. A
        // text repeated in one of them is therefore counted twice by the caller.
        texts.push_back(widget->toolTip().toStdString());
        texts.push_back(widget->accessibleName().toStdString());
    }
    return texts;
}

// A desktop without a tray shows Tallywick in a window of its own, so no page may send the user to
// a tray; with one, the pages do name it (the check below would otherwise prove nothing).
TEST_F(Walkthrough, onlyADesktopWithATrayIsToldAboutTheTray) {
    // The word boundaries keep longer words out: "Tray" and "tray." match, "portray" does not.
    const QRegularExpression namesTray(QStringLiteral("\\btray\\b"), QRegularExpression::CaseInsensitiveOption);
    for (const bool tray : {true, false}) {
        for (const bool accounts : {false, true}) {
            SCOPED_TRACE(std::string(tray ? "tray" : "no tray") + (accounts ? ", accounts" : ", no accounts"));
            open(accounts ? SampleData::states(Date::now()) : std::vector<AccountState>{}, tray);
            int trayTexts = 0;
            int windowTexts = 0;
            for (int step = 0; step < OnboardingPages::steps; ++step) {
                for (const std::string& text : visibleTexts(*view_)) {
                    if (QString::fromStdString(text).contains(namesTray)) {
                        ++trayTexts;
                        EXPECT_TRUE(tray) << page() << ": " << text;
                    }
                    // Adds at most one for each text, however often the phrase occurs in it. The
                    // total of 2 below is the welcome title plus the last page's subtitle.
                    windowTexts += text.find("Tallywick's window") != std::string::npos ? 1 : 0;
                }
                // The last page is read but its button is not pressed, since that would finish the
                // walkthrough.
                if (step + 1 < OnboardingPages::steps) {
                    main()->click();
                }
            }
            EXPECT_EQ(page(), "page-done");
            EXPECT_EQ(trayTexts > 0, tray);
            // The first and last pages say where Tallywick lives instead.
            EXPECT_EQ(windowTexts, tray ? 0 : 2);
        }
    }
}

TEST_F(Walkthrough, theLastPageFollowsAccountsThatArriveWhileItShows) {
    open();
    for (int press = 0; press < 3; ++press) {
        main()->click();
    }
    EXPECT_EQ(title(), "Ready when you are");
    AppModel::Preview preview;
    preview.states = SampleData::states(Date::now());
    // The title is read straight after this call, with no event loop turn between, so the view has
    // to follow the model synchronously.
    model_->showPreview(std::move(preview));
    EXPECT_EQ(title(), "You are set up");
}

TEST_F(Walkthrough, theWidgetLineOpensTheGalleryAndReturnStillFinishes) {
    open();
    for (int press = 0; press < 3; ++press) {
        main()->click();
    }
    int galleries = 0;
    // Set when the last page is already built, so the button must find the handler at the time of
    // the click, not when the page is made.
    view_->setOpenWidgetGallery([&galleries] { ++galleries; });
    auto* gallery = stage()->current()->findChild<QPushButton*>(QStringLiteral("openWidgetGallery"));
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->text().toStdString(), "Open Tallywick Widgets");
    // In a dialog, a focused button with autoDefault takes Return in place of the default button;
    // off, Return stays with the main button.
    EXPECT_FALSE(gallery->autoDefault());
    gallery->click();
    gallery->click();
    EXPECT_EQ(galleries, 2);
    EXPECT_EQ(finished_, 0);
    // Only the widget line has a button; the page's own button still ends the walkthrough.
    EXPECT_EQ(stage()->current()->findChildren<QPushButton*>().size(), 1);
    main()->click();
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(galleries, 2);
}

TEST_F(Walkthrough, eachSampleTileReadsAsOneElementMarkedAsAnExample) {
    open();
    std::vector<std::string> spoken;
    for (SampleTile* tile : stage()->current()->findChildren<SampleTile*>()) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tile);
        ASSERT_NE(element, nullptr);
        // With no children, a screen reader meets the tile once and hears title, amount and
        // "Example" as a single name, rather than stepping through separate labels.
        EXPECT_EQ(element->childCount(), 0);
        spoken.push_back(element->text(QAccessible::Name).toStdString());
    }
    EXPECT_EQ(spoken, (std::vector<std::string>{"Money in, $9,240, Example", "Money out, $318, Example"}));
}

TEST_F(Walkthrough, underReduceMotionPagesSwapAtOnce) {
    open();
    // A QPointer becomes null when its widget is deleted, which is how the last line can tell that
    // the old page is gone.
    QPointer<QWidget> welcome = stage()->current();
    main()->click();
    EXPECT_FALSE(stage()->isMoving());
    EXPECT_EQ(stage()->leaving(), nullptr);
    EXPECT_EQ(stage()->current()->pos(), QPoint(0, 0));
    EXPECT_EQ(stage()->current()->graphicsEffect(), nullptr);
    // Widgets released with deleteLater are deleted only by an event loop, and none runs here.
    // Without sending these events by hand the old page would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(welcome.isNull());
}

TEST_F(Walkthrough, withMotionTheNewPageSlidesInWhileTheOldOneFadesOut) {
    // Replaces the fixture's setting and has to come before the page change, which would otherwise
    // be instant; the destructor clears it.
    AccessibilitySettings::setReduceMotionOverride(false);
    OnboardingView& view = open();
    view.show();
    QPointer<QWidget> welcome = stage()->current();
    main()->click();
    ASSERT_TRUE(stage()->isMoving());
    ASSERT_EQ(stage()->leaving(), welcome.data());
    // Sets the movement to a fixed early point, so the positions and opacities below do not depend
    // on how fast the machine is.
    stage()->seek(0.05);
    const int width = stage()->width();
    const int arriving = stage()->current()->x();
    EXPECT_GT(arriving, 0);
    EXPECT_LT(arriving, width);
    EXPECT_LT(welcome->x(), 0);
    auto* in = qobject_cast<QGraphicsOpacityEffect*>(stage()->current()->graphicsEffect());
    auto* out = qobject_cast<QGraphicsOpacityEffect*>(welcome->graphicsEffect());
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_GT(in->opacity(), 0);
    EXPECT_LT(in->opacity(), 1);
    // The two opacities always add up to one: with the new page at 0.3, the old one stands at 0.7.
    EXPECT_NEAR(in->opacity() + out->opacity(), 1, 1e-9);

    // Going back while the page still moves ends that change first.
    back()->click();
    EXPECT_EQ(page(), "page-welcome");
    // "Back" has started a movement of its own, although page() already names the arriving page.
    // Ending it must leave that page at the origin, with no opacity effect still attached.
    stage()->finish();
    EXPECT_FALSE(stage()->isMoving());
    EXPECT_EQ(stage()->leaving(), nullptr);
    EXPECT_EQ(stage()->current()->pos(), QPoint(0, 0));
    EXPECT_EQ(stage()->current()->graphicsEffect(), nullptr);
}

} // namespace
} // namespace tw
