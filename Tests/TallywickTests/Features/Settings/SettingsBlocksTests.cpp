// The settings building blocks on screen: group titles in capitals, footnotes and help that wrap
// inside the window's width, rows with and without their hairline, a switch that reports a flip
// without flipping itself, and the revenue-alert and sample-data groups over a real model.
#include "Features/Settings/RevenueAlertGroup.hpp"
#include "Features/Settings/SampleDataGroup.hpp"
#include "Features/Settings/SettingsGroup.hpp"
#include "Features/Settings/SettingsRow.hpp"
#include "Features/Settings/ToggleSwitch.hpp"

#include "DesignSystem/GlassCard.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::ModelBench;
using Kind = RecentActivity::Kind;

// The text runs to about 210 characters, so at the 560 px used below a single line would need less
// than 3 px a character. The wrap test expects at least two lines from it, once as help and once
// as footnote.
const std::string longText =
    "A help line long enough that it cannot stand on one line of a settings pane, so it has to wrap onto a "
    "second and a third line rather than being cut off at the right edge of the window where nobody can read it.";

// Lays `widget` out at `width` and shows it, as a settings pane would.
void layOut(QWidget& widget, int width) {
    widget.setFixedWidth(width);
    widget.adjustSize();
    // heightForWidth() gives -1 for a widget whose height does not depend on its width, and the
    // size hint's height serves then. Wrapped labels do depend on it, so the height has to be
    // asked for at this very width.
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : widget.sizeHint().height());
    widget.show();
    // Posted layout requests are handled here; geometry read before this could still be the old
    // one.
    QCoreApplication::processEvents();
}

TEST(SettingsGroup, titleInCapitalsAndAFootnoteOnlyWhenGiven) {
    SettingsGroup plain("Revenue alerts", std::nullopt);
    EXPECT_EQ(plain.titleLabel()->text(), QStringLiteral("REVENUE ALERTS"));
    EXPECT_EQ(plain.footnoteLabel(), nullptr);
    // Without a footnote the card is the group's last piece.
    auto* stack = qobject_cast<QVBoxLayout*>(plain.layout());
    ASSERT_NE(stack, nullptr);
    QWidget* last = nullptr;
    for (int index = 0; index < stack->count(); ++index) {
        // Spacers and nested layouts give a null widget() and are passed over, so `last` ends as
        // the last real widget.
        if (QWidget* widget = stack->itemAt(index)->widget()) {
            last = widget;
        }
    }
    EXPECT_EQ(last, plain.card());

    SettingsGroup noted("mIxEd case", std::string("Said once."));
    EXPECT_EQ(noted.titleLabel()->text(), QStringLiteral("MIXED CASE"));
    ASSERT_NE(noted.footnoteLabel(), nullptr);
    EXPECT_EQ(noted.footnoteLabel()->text(), QStringLiteral("Said once."));
    // Plain text keeps characters such as < and & as written, where Qt's automatic format could
    // take them for markup.
    EXPECT_EQ(noted.footnoteLabel()->textFormat(), Qt::PlainText);
}

TEST(SettingsGroup, longHelpAndFootnoteWrapInsideThePaneAndKeepTheControlInView) {
    const int paneWidth = 560;
    SettingsGroup group("Screenshots", longText);
    auto* toggle = new ToggleSwitch();
    auto* row = new SettingsRow("Show sample data", longText, false, toggle);
    group.addRow(row);
    layOut(group, paneWidth);

    // The height of one line in the help label's font is the measure for the footnote too. A label
    // at least two such lines high must have wrapped.
    const int line = QFontMetrics(row->helpLabel()->font()).height();
    EXPECT_GE(row->helpLabel()->height(), 2 * line);
    EXPECT_LE(row->helpLabel()->geometry().right(), row->width());
    EXPECT_GE(group.footnoteLabel()->height(), 2 * line);
    EXPECT_LE(group.footnoteLabel()->width(), paneWidth);
    // The switch keeps its own size and stays right of the text, inside the row.
    const QRect control(toggle->mapTo(row, QPoint(0, 0)), toggle->size());
    EXPECT_EQ(toggle->size(), toggle->sizeHint());
    // QRect::right() is left + width - 1, so in a row 500 px wide the switch's last column is at
    // most 488, which leaves columns 489 to 499 clear beside it.
    EXPECT_LE(control.right(), row->width() - 12);
    EXPECT_GT(control.left(), row->helpLabel()->mapTo(row, QPoint(0, 0)).x() + row->helpLabel()->width());
}

TEST(SettingsRow, helpLineAndHairlineOnlyWhenAsked) {
    SettingsRow bare("Launch at login", std::nullopt, false, new ToggleSwitch());
    SettingsRow full("Launch at login", std::string("Starts with your session."), true, new ToggleSwitch());
    layOut(bare, 400);
    layOut(full, 400);
    // A row without help still has its label, only hidden, unlike the group's footnote label,
    // which is null. isVisible() is also false while the row itself is not shown, so both rows go
    // through layOut first.
    EXPECT_FALSE(bare.helpLabel()->isVisible());
    EXPECT_TRUE(full.helpLabel()->isVisible());

    // The hairline is the bottom pixel row, starting 12 px in; a row without it leaves that row blank.
    const QImage withLine = full.grab().toImage();
    const QImage without = bare.grab().toImage();
    // Column 200 is the middle of a 400 px row and column 4 lies left of the 12 px inset. Each
    // bottom pixel is compared with the one two rows above it, so no colour of the theme is
    // written down here. The coordinates are image pixels, equal to layout pixels at a device
    // pixel ratio of 1.
    const QColor ground = without.pixelColor(200, without.height() - 1);
    EXPECT_NE(withLine.pixelColor(200, withLine.height() - 1), withLine.pixelColor(200, withLine.height() - 3));
    EXPECT_EQ(withLine.pixelColor(4, withLine.height() - 1), withLine.pixelColor(4, withLine.height() - 3));
    EXPECT_EQ(ground, without.pixelColor(200, without.height() - 3));

    // A shown outcome becomes the help line, and clearing it hides the line again.
    bare.setHelp(std::string("Saved."));
    EXPECT_TRUE(bare.helpLabel()->isVisible());
    bare.setHelp(std::nullopt);
    EXPECT_FALSE(bare.helpLabel()->isVisible());
}

TEST(ToggleSwitch, aClickReportsTheWantedValueAndLeavesTheShownOne) {
    ToggleSwitch toggle(ToggleSwitch::ControlSize::mini, QStringLiteral("Enabled"));
    toggle.show();
    QSignalSpy flips(&toggle, &ToggleSwitch::flipped);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    ASSERT_EQ(flips.count(), 1);
    EXPECT_TRUE(flips.at(0).at(0).toBool());
    EXPECT_FALSE(toggle.isOn());

    toggle.setOn(true);
    // The switch now shows on, so the click asks for off. A count of exactly two afterwards also
    // proves that setOn() sent no flip of its own.
    QTest::mouseClick(&toggle, Qt::LeftButton);
    ASSERT_EQ(flips.count(), 2);
    EXPECT_FALSE(flips.at(1).at(0).toBool());
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Enabled"));

    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(flips.count(), 2);
}

std::vector<bool> shown(const RevenueAlertGroup& group) {
    std::vector<bool> on;
    // The flags come in the order of switches(), so an index into the result is the index of the
    // switch to click.
    for (const ToggleSwitch* toggle : group.switches()) {
        on.push_back(toggle->isOn());
    }
    return on;
}

TEST(RevenueAlertGroup, switchesShowTheStoredKindsAndWriteOnlyTheirOwn) {
    ModelBench bench;
    bench.configStore->mutate([](AppConfig& config) {
        // These three kinds leave all five switches off: switch 2 needs trialConverted beside
        // payment and newSubscription before it shows on, and a stored renewal alone lights none.
        config.alerts.revenueKinds = {Kind::payment, Kind::newSubscription, Kind::renewal};
    });
    AppModel& model = bench.make();
    model.reload();
    bench.settle();

    RevenueAlertGroup group(model);
    EXPECT_EQ(shown(group), (std::vector<bool>{false, false, false, false, false}));
    group.switches().at(2)->click();
    // Nothing changes on screen before the model has stored and reloaded.
    EXPECT_FALSE(group.switches().at(2)->isOn());
    bench.settle();
    EXPECT_EQ(bench.configStore->load().alerts.revenueKinds,
              (std::set<Kind>{Kind::payment, Kind::newSubscription, Kind::trialConverted, Kind::renewal}));
    EXPECT_EQ(shown(group), (std::vector<bool>{false, false, true, false, false}));

    // Both clicks come before the model settles, so the second change must build on the first and
    // not on the configuration still shown. Together they take out payment, newSubscription and
    // trialConverted, add paymentFailed and leave renewal alone.
    group.switches().at(2)->click();
    group.switches().at(0)->click();
    bench.settle();
    EXPECT_EQ(bench.configStore->load().alerts.revenueKinds, (std::set<Kind>{Kind::paymentFailed, Kind::renewal}));
    EXPECT_EQ(shown(group), (std::vector<bool>{true, false, false, false, false}));
}

TEST(RevenueAlertGroup, switchesAreOffLimitsWhileNotificationsAreOffButKeepTheStoredChoice) {
    ModelBench bench;
    bench.configStore->mutate([](AppConfig& config) { config.alerts.enabled = false; });
    AppModel& model = bench.make();
    model.reload();
    bench.settle();

    RevenueAlertGroup group(model);
    // No kinds were stored here, so the two switches that are on come from the configuration's
    // defaults. Being disabled must not make them read as off.
    EXPECT_EQ(shown(group), (std::vector<bool>{true, true, false, false, false}));
    for (const ToggleSwitch* toggle : group.switches()) {
        EXPECT_FALSE(toggle->isEnabled());
    }
    // The change goes through the model after the group was built, so the group has to follow it
    // without being made anew.
    model.updateConfig([](AppConfig& config) { config.alerts.enabled = true; });
    bench.settle();
    for (const ToggleSwitch* toggle : group.switches()) {
        EXPECT_TRUE(toggle->isEnabled());
    }
}

TEST(SampleDataGroup, theSwitchFollowsTheModelAndSwapsTheAccountsBothWays) {
    ModelBench bench;
    bench.add(ProviderID::poe, "Real one", "sk-real-0000");
    bench.serveUsage(10);
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    // A tag is set first so that its absence after the change to sample data means it was cleared.
    model.setActiveTag(std::string("Acme"));

    SampleDataGroup group(model);
    RevenueAlertGroup alerts(model);
    EXPECT_FALSE(group.toggle()->isOn());
    group.toggle()->click();
    bench.settle();
    EXPECT_TRUE(model.showsSampleData());
    EXPECT_TRUE(group.toggle()->isOn());
    EXPECT_FALSE(model.activeTag());
    EXPECT_EQ(model.states().size(), 10u);
    // The sample configuration is on show, so the revenue switches cannot edit the stored one unseen.
    EXPECT_FALSE(alerts.switches().at(0)->isEnabled());

    group.toggle()->click();
    bench.settle();
    EXPECT_FALSE(model.showsSampleData());
    EXPECT_FALSE(group.toggle()->isOn());
    // The count is asserted because at(0) below needs an account; the label then shows it is the
    // real one and not a sample.
    ASSERT_EQ(model.states().size(), 1u);
    EXPECT_EQ(model.states().at(0).account.label, "Real one");
    EXPECT_TRUE(alerts.switches().at(0)->isEnabled());
}

} // namespace
} // namespace tw
