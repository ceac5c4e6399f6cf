// The account sheets at 1x fit a 1366×768 screen: their content scrolls inside them, and the button
// row stays where it is when a test's answer or a reason line appears.
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/ConnectionTestSection.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/AccountSheets/SettingsBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Providers/ProviderError.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw {
namespace {

using test::ModelBench;

// What a window manager draws around a sheet is counted in; a 768-pixel screen keeps 700 for it.
constexpr int screenBudget = 700;

// The height comes out as the smallest of three: what the content wants, the fixed maximum, and
// the screen's room less the title bar. With no known room the last limit drops out, so 1200
// wanted gives the maximum, while 300 wanted in a room of 600 stays 300.
TEST(SheetHeight, capsAtTheSheetsMostAndAtTheScreensRoom) {
    struct Row {
        int wanted;
        std::optional<int> room;
        int height;
    };
    const Row rows[] = {
        {420, std::nullopt, 420},
        {1200, std::nullopt, detail::maximumSheetHeight},
        {1200, 740, detail::maximumSheetHeight},
        // A smaller screen than the one planned for: its room less the title bar.
        {1200, 600, 600 - detail::titleBarAllowance},
        {300, 600, 300},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(detail::sheetHeight(row.wanted, row.room), row.height) << row.wanted;
    }
    // The rows compare against the constants themselves, so they would still pass if either grew;
    // this line ties the sum to the screen.
    EXPECT_LE(detail::maximumSheetHeight + detail::titleBarAllowance, screenBudget);
}

// Where a widget sits in its window, at 1x.
QPoint placeOf(const QWidget* widget) {
    // Window coordinates leave out where the window manager put the sheet, so two readings differ
    // only if the layout moved the widget.
    return widget->mapTo(widget->window(), QPoint(0, 0));
}

FetchOutcome longOutcome() {
    FetchOutcome outcome;
    outcome.error = std::make_shared<const ProviderError>(ProviderError::apiError(
        "WooCommerce", 500,
        "the store answered with an error page that goes on for a while, the kind a plugin prints when it has "
        "failed somewhere in the middle of the request and wants everyone to know it"));
    // Six failed attempts, reports-0 to reports-5, give the answer several long lines besides the
    // error itself.
    for (int i = 0; i < 6; ++i) {
        outcome.attempts.push_back({"woocommerce.reports-" + std::to_string(i), false,
                                    "the store answered with an error page that goes on for a while"});
    }
    return outcome;
}

TEST(AccountSheets, atOneXTheSheetsFitTheScreenAndTheirButtonsStayPutAfterATest) {
    // The budget is counted in pixels at 1x, so at another scale the comparisons below would mean
    // nothing.
    ASSERT_EQ(qApp->devicePixelRatio(), 1.0);
    ModelBench bench;
    AccountConfig stored = bench.add(ProviderID::woocommerce, "Acme Store", "ck_stored-0000");
    // Settings and tags go in before the model is made and reloaded, so the edit sheet opens on an
    // account that has them.
    bench.configStore->mutate([](AppConfig& config) {
        config.accounts.at(0).overrides = {{"store", "shop.example.com"}, {"currency", "EUR"}};
        config.accounts.at(0).tags = {"Acme", "Retail", "Europe"};
    });
    (void)stored;
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    {
        SCOPED_TRACE("add sheet");
        AddAccountSheet sheet(model, ProviderID::woocommerce);
        sheet.show();
        // Expanded before the height is read, so that its own growth is not taken for a shift
        // caused by the answer.
        sheet.credentialBlock()->advanced()->setExpanded(true);
        // Pending layout work has to run first, or the height and the button's place could be read
        // from before the expansion.
        QApplication::processEvents();
        const int height = sheet.height();
        const QPoint button = placeOf(sheet.primaryButton());
        EXPECT_LE(height + detail::titleBarAllowance, screenBudget);
        // Typing comes after the measurement, so whatever the form shows or hides in response is
        // held to the same height too.
        sheet.credentialBlock()->input(false)->setText(QStringLiteral("ck_typed"));
        sheet.credentialBlock()->input(true)->setText(QStringLiteral("cs_typed"));
        static_cast<QLineEdit*>(sheet.credentialBlock()->settingInput("store"))->setText(QStringLiteral("a.b.com"));
        // The 600 letters have no space to wrap at, which tries the result line with a long
        // unbroken run as well as ordinary words.
        sheet.showTestResult(AppModel::ConnectionTest::failure(std::string(600, 'x') + " and more"));
        QApplication::processEvents();
        EXPECT_EQ(sheet.height(), height);
        EXPECT_EQ(placeOf(sheet.primaryButton()), button);
        // Only the vertical place is compared, as the two buttons share a row and differ in x.
        EXPECT_EQ(placeOf(sheet.testButton()).y(), button.y());
    }
    {
        SCOPED_TRACE("edit sheet");
        EditAccountSheet sheet(model, model.states().at(0));
        sheet.show();
        sheet.advancedSettings()->setExpanded(true);
        QApplication::processEvents();
        const int height = sheet.height();
        const QPoint save = placeOf(sheet.saveButton());
        EXPECT_LE(height + detail::titleBarAllowance, screenBudget);
        sheet.showOutcome(longOutcome());
        QApplication::processEvents();
        EXPECT_EQ(sheet.height(), height);
        EXPECT_EQ(placeOf(sheet.saveButton()), save);
        // The answer is brought into view inside the sheet.
        EXPECT_TRUE(sheet.testSection()->isVisible());
        // A widget scrolled out of sight still counts as visible to Qt; its visible region is
        // empty then, so this is the check that shows the scrolling happened. A part in view is
        // enough to pass.
        EXPECT_FALSE(sheet.testSection()->visibleRegion().isEmpty());
    }
}

} // namespace
} // namespace tw
