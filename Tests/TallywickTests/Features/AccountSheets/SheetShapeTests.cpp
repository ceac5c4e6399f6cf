// The account forms keep their shape on a shown window at 1x: a provider picked after opening gives
// the sheet the height it would have opened at, reason lines keep their room so nothing below them
// moves, scrolling to the end shows the last line whole, and a long typed value never pushes the
// inputs past the form's right edge.
#include "AppKit/AccessibilitySettings.hpp"
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/ConnectionTestSection.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/AccountSheets/SettingsBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Features/Onboarding/AddAccountInline.hpp"
#include "Features/Onboarding/OnboardingView.hpp"
#include "Providers/ProviderError.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
QT_END_NAMESPACE

namespace tw {
namespace {

using test::ModelBench;

// Lets nested layouts settle, each of which hears of a change one pass of the event loop after the
// one inside it.
void settle() {
    for (int pass = 0; pass < 10; ++pass) {
        QApplication::processEvents();
    }
}

// Shows `window` as a top-level window and lets it be exposed and laid out, as a desktop would.
void showOnScreen(QWidget& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
}

// The walkthrough shown on its form's page, pages swapped without motion.
struct Walkthrough {
    explicit Walkthrough(AppModel& model)
        : view(model, [] {}) {
        AccessibilitySettings::setReduceMotionOverride(true);
        for (int press = 0; press < 2; ++press) {
            view.findChild<QPushButton*>(QStringLiteral("onboardingMain"))->click();
        }
        showOnScreen(view);
    }
    ~Walkthrough() { AccessibilitySettings::setReduceMotionOverride(std::nullopt); }
    AddAccountInline* form() const { return view.findChild<AddAccountInline*>(); }

    OnboardingView view;
};

QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

QScrollArea* scrollOf(const QWidget& form) {
    return form.findChild<QScrollArea*>();
}

// Where every input and button of `form` sits, in the form's own coordinates.
std::vector<QRect> controlPlaces(const QWidget& form) {
    std::vector<QRect> places;
    for (const QWidget* control : form.findChildren<QWidget*>()) {
        if ((qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractButton*>(control) ||
             qobject_cast<const QComboBox*>(control)) &&
            control->isVisibleTo(&form)) {
            places.push_back(rectIn(control, &form));
        }
    }
    return places;
}

void pick(AddAccountSheet& sheet, ProviderID id) {
    QComboBox* picker = sheet.providerPicker();
    const int index = picker->findData(QString::fromUtf8(rawValue(id).data(), static_cast<int>(rawValue(id).size())));
    ASSERT_GE(index, 0) << rawValue(id);
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
    QApplication::processEvents();
    QApplication::processEvents();
}

TEST(SheetShape, aProviderPickedOnAShownSheetGetsTheHeightTheSheetOpensAtForIt) {
    ASSERT_EQ(qApp->devicePixelRatio(), 1.0);
    ModelBench bench;
    AppModel& model = bench.make();
    AddAccountSheet picked(model, std::nullopt);
    showOnScreen(picked);
    const ProviderID first = picked.form().providerID;
    const int openedAt = picked.height();
    for (const ProviderID id : {ProviderID::woocommerce, ProviderID::stripe, ProviderID::datadog, ProviderID::shopify,
                                ProviderID::godaddy, ProviderID::elevenlabs, first}) {
        SCOPED_TRACE(std::string(rawValue(id)));
        pick(picked, id);
        AddAccountSheet opened(model, id);
        showOnScreen(opened);
        EXPECT_EQ(picked.height(), opened.height());
        // The first key's input is whole inside the scrolling body.
        QLineEdit* key = picked.credentialBlock()->input(false);
        ASSERT_NE(key, nullptr);
        const QWidget* viewport = scrollOf(picked)->viewport();
        EXPECT_LE(rectIn(key, viewport).bottom(), viewport->height()) << picked.height();
    }
    EXPECT_EQ(picked.height(), openedAt);
}

TEST(SheetShape, theInputsBelowAReasonStayPutAsItComesAndGoes) {
    ModelBench bench;
    AppModel& model = bench.make();
    AddAccountSheet sheet(model, ProviderID::woocommerce);
    showOnScreen(sheet);
    QLineEdit* key = sheet.credentialBlock()->input(false);
    QLineEdit* store = static_cast<QLineEdit*>(sheet.credentialBlock()->settingInput("store"));
    ASSERT_NE(store, nullptr);
    const std::vector<QRect> opened = controlPlaces(sheet);
    struct Input {
        const char* what;
        QLineEdit* input;
        QString withReason;
        QString without;
        // The reason fits the line kept for it, so nothing moves even when it first appears.
        bool fitsOneLine;
    };
    const Input inputs[] = {
        {"label", sheet.labelInput(), QString(), QStringLiteral("Acme"), true},
        {"key", key, QString(), QStringLiteral("ck_typed"), false},
        {"store", store, QStringLiteral("not a host"), QStringLiteral("shop.example.com"), false},
    };
    for (const Input& row : inputs) {
        SCOPED_TRACE(row.what);
        // Each sentence about this input and the ones beside it has been shown once.
        row.input->setText(row.withReason);
        settle();
        if (row.fitsOneLine) {
            EXPECT_EQ(controlPlaces(sheet), opened) << "as a one-line reason first comes";
        }
        row.input->setText(row.without);
        settle();
        const std::vector<QRect> places = controlPlaces(sheet);
        for (int round = 0; round < 2; ++round) {
            row.input->setText(row.withReason);
            settle();
            EXPECT_EQ(controlPlaces(sheet), places) << "as the reason comes";
            row.input->setText(row.without);
            settle();
            EXPECT_EQ(controlPlaces(sheet), places) << "as it goes";
        }
    }
}

FetchOutcome longOutcome() {
    FetchOutcome outcome;
    outcome.error = std::make_shared<const ProviderError>(ProviderError::apiError(
        "Shopify", 500,
        "the shop answered with an error page that goes on for a while, the kind a plugin prints when it has "
        "failed somewhere in the middle of the request and wants everyone to know it, and then says it again"));
    return outcome;
}

// The lowest visible line under the area's content, in the viewport's coordinates, once scrolled
// as far as it goes.
int lastLineBottom(QScrollArea& area) {
    settle();
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    settle();
    int bottom = 0;
    for (const QWidget* child : area.widget()->findChildren<QWidget*>()) {
        if (child->isVisibleTo(area.widget()) && !child->findChild<QWidget*>()) {
            bottom = std::max(bottom, rectIn(child, area.viewport()).bottom());
        }
    }
    return bottom;
}

// Whether `target` is whole inside the area's viewport as it is scrolled now.
bool wholeInView(QScrollArea& area, const QWidget* target) {
    const QRect place = rectIn(target, area.viewport());
    return place.top() >= 0 && place.bottom() <= area.viewport()->height();
}

TEST(SheetShape, anAnswerIsBroughtWholeIntoViewAndTheLastLineIsReachable) {
    ModelBench bench;
    bench.add(ProviderID::shopify, "Acme Shop", "shpat_stored-0000");
    bench.configStore->mutate([](AppConfig& config) {
        config.accounts.at(0).overrides = {{"shop", "my-shop"}};
        config.accounts.at(0).tags = {"Acme", "Retail", "Europe"};
    });
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    {
        SCOPED_TRACE("edit sheet with a reason and an answer");
        EditAccountSheet sheet(model, model.states().at(0));
        showOnScreen(sheet);
        sheet.showOutcome(longOutcome());
        settle();
        QScrollArea* area = scrollOf(sheet);
        EXPECT_TRUE(wholeInView(*area, sheet.testSection()));
        EXPECT_LE(lastLineBottom(*area), area->viewport()->height());
    }
    {
        SCOPED_TRACE("add sheet with its answer");
        AddAccountSheet sheet(model, ProviderID::woocommerce);
        showOnScreen(sheet);
        sheet.credentialBlock()->advanced()->setExpanded(true);
        sheet.showTestResult(AppModel::ConnectionTest::failure(
            "The certificate of shop.example.com is not trusted by this computer: it was issued by an authority the "
            "system does not know, or for another name. Check the address, or ask whoever runs the shop."));
        settle();
        QScrollArea* area = scrollOf(sheet);
        EXPECT_TRUE(wholeInView(*area, sheet.resultLine()));
        EXPECT_LE(lastLineBottom(*area), area->viewport()->height());
    }
    {
        SCOPED_TRACE("walkthrough form");
        Walkthrough walkthrough(model);
        AddAccountInline* form = walkthrough.form();
        ASSERT_NE(form, nullptr);
        QScrollArea* area = scrollOf(*form);
        EXPECT_LE(lastLineBottom(*area), area->viewport()->height());
    }
}

// Every input and button lies inside the scroll area's viewport across.
void expectWithinWidth(const QWidget& form) {
    const QScrollArea* area = scrollOf(form);
    ASSERT_NE(area, nullptr);
    const QWidget* viewport = area->viewport();
    EXPECT_LE(area->widget()->width(), viewport->width());
    for (const QWidget* control : area->widget()->findChildren<QWidget*>()) {
        if ((qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractButton*>(control)) &&
            control->isVisibleTo(area->widget())) {
            EXPECT_LE(rectIn(control, viewport).right(), viewport->width()) << control->metaObject()->className();
        }
    }
}

TEST(SheetShape, aLongTypedValueNeverWidensTheForm) {
    ModelBench bench;
    bench.add(ProviderID::shopify, "Acme Shop", "shpat_stored-0000");
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    const QString longShop = QString(300, QLatin1Char('a')) + QStringLiteral(".example");
    {
        SCOPED_TRACE("add sheet");
        AddAccountSheet sheet(model, ProviderID::shopify);
        showOnScreen(sheet);
        const int width = sheet.width();
        // The shop's address is the second input, typed in the clear.
        QLineEdit* shop = sheet.credentialBlock()->input(true);
        ASSERT_NE(shop, nullptr);
        shop->setText(longShop);
        sheet.labelInput()->setText(longShop);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(sheet.width(), width);
        expectWithinWidth(sheet);
    }
    {
        SCOPED_TRACE("edit sheet");
        EditAccountSheet sheet(model, model.states().at(0));
        showOnScreen(sheet);
        const int width = sheet.width();
        QLineEdit* shop = sheet.secondInput();
        ASSERT_NE(shop, nullptr);
        shop->setText(longShop);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(sheet.width(), width);
        expectWithinWidth(sheet);
    }
    {
        SCOPED_TRACE("walkthrough form");
        Walkthrough walkthrough(model);
        OnboardingView& view = walkthrough.view;
        AddAccountInline* form = walkthrough.form();
        ASSERT_NE(form, nullptr);
        QComboBox* picker = form->providerPicker();
        picker->setCurrentIndex(picker->findData(QStringLiteral("shopify")));
        settle();
        QLineEdit* shop = form->keyInput(true);
        ASSERT_NE(shop, nullptr);
        shop->setText(longShop);
        form->labelField()->setText(longShop);
        settle();
        EXPECT_EQ(view.width(), 520);
        expectWithinWidth(*form);
    }
}

} // namespace
} // namespace tw
