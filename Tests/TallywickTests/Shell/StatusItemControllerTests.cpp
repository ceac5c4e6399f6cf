// The tray controller against a real model: which items exist for which accounts and settings, what
// each shows, what clicks do, and how the popover opens, fits and closes on the bench's time.
#include "DesignSystem/Menu/Menu.hpp"
#include "Features/PopoverView/PopoverView.hpp"
#include "Model/AppModel.hpp"
#include "Shell/StatusItemController.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"
#include "TallywickTests/Shell/ShellBench.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

using test::ModelBench;
using test::ShellRecord;

// The labels come in the order of the model's menu bar states; the controller's map, which is
// sorted by id, only decides whether a label is included. An account without an item is left out,
// so a missing item shows up as a shorter list.
std::vector<std::string> itemLabels(const StatusItemController& controller, const AppModel& model) {
    std::vector<std::string> labels;
    for (const AccountState& state : model.menuBarStates()) {
        if (controller.items().count(state.id())) {
            labels.push_back(state.account.label);
        }
    }
    return labels;
}

// Lets queued model deliveries and deferred calls up to `seconds` from now run.
void pass(ModelBench& bench, double seconds = 0) {
    // Time moves first, so that what falls due by then can still be delivered by the event pass
    // below. With 0 seconds the call just delivers what is already queued.
    bench.advance(seconds);
    QCoreApplication::processEvents();
}

void setMerged(ModelBench& bench, AppModel& model, bool merged) {
    // The change reaches a running controller through a queued delivery, so assertions on its
    // items have to come after the pass that follows.
    model.updateConfig([merged](AppConfig& c) { c.display.mergeIcons = merged; });
    pass(bench);
}

TEST(StatusItemController, MakesOneItemPerEnabledAccountOrOneMergedItem) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    // The last argument says whether the desktop has a tray; the record collects the menus and
    // alerts the controller would have shown.
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();

    EXPECT_EQ(itemLabels(controller, model), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(controller.mergedItem(), nullptr);
    for (const AccountState& state : model.menuBarStates()) {
        // at() throws for an account that has no item, so a missing one fails the test here
        // instead of being read through a null pointer.
        StatusItem* item = controller.items().at(state.id());
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(item->property("tallywickSymbol").toString().toStdString(), state.statusSymbolName());
        // The expected text is taken from the state itself, so this checks that the item carries
        // the model's text, not how that text is formatted.
        const QString text =
            QString::fromStdString(state.statusText(DisplaySettings::StatusItemStyle::percentage, false));
        EXPECT_EQ(item->property("tallywickText").toString(), text);
        // The slot shows the share with its sign; the label and the tooltip name the account.
        EXPECT_EQ(item->property("tallywickFigure").toString(), text);
        EXPECT_EQ(item->label(), QString::fromStdString(state.account.label) + QLatin1Char(' ') + text);
        EXPECT_EQ(item->toolTip().toStdString(), StatusItemPresentation::tooltip(state, bench.now()));
        EXPECT_TRUE(item->toolTip().startsWith(QString::fromStdString(state.account.label + " (")));
        EXPECT_FALSE(item->toolTip().contains(QLatin1Char('\n'))) << "a plain tray shows one line";
    }

    setMerged(bench, model, true);
    // The two layouts exclude each other: switching to the merged item empties the map, and
    // switching back fills it again.
    EXPECT_TRUE(controller.items().empty());
    ASSERT_NE(controller.mergedItem(), nullptr);
    // Three accounts: the leader's text and "+2" for the others.
    const QString title = controller.mergedItem()->property("tallywickText").toString();
    // Just the ending is compared, because the part before it is whatever the leading account
    // currently shows.
    EXPECT_TRUE(title.endsWith(QStringLiteral(" +2")));
    const std::optional<AccountState> leader = model.mostUrgentState();
    // The leader is dereferenced in the next check, so an empty optional has to stop the test
    // here.
    ASSERT_TRUE(leader);
    EXPECT_EQ(controller.mergedItem()->label(),
              QString::fromStdString(leader->account.label) + QLatin1Char(' ') + title);
    // One line per account, each naming it.
    EXPECT_EQ(controller.mergedItem()->toolTip().toStdString(),
              StatusItemPresentation::tooltip(model.menuBarStates(), bench.now()));
    // Three parts mean two line breaks, so a trailing line break would make four and fail.
    EXPECT_EQ(controller.mergedItem()->toolTip().split(QLatin1Char('\n')).size(), 3);

    model.updateConfig([](AppConfig& c) { c.display.mergedShowsCount = false; });
    pass(bench);
    // Without the count no plus sign may remain anywhere in the text, although two other accounts
    // still exist.
    EXPECT_FALSE(controller.mergedItem()->property("tallywickText").toString().contains(QLatin1Char('+')));

    setMerged(bench, model, false);
    EXPECT_EQ(controller.items().size(), 3u);
}

TEST(StatusItemController, RecreatesItemsOnlyWhenTheLayoutKeyChanges) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();
    // This is a copy of the map, holding the item pointers. Comparing it later tells whether the
    // very same items are still there, and it never dereferences them, so it stays valid to
    // compare after a rebuild.
    const std::map<UUID, StatusItem*> before = controller.items();

    // Colouring only redraws.
    model.updateConfig([](AppConfig& c) { c.display.colorBySeverity = true; });
    pass(bench);
    EXPECT_EQ(controller.items(), before);

    // A new order recreates them in that order.
    const std::vector<AccountState> states = model.menuBarStates();
    // Moving the third account before the first turns A, B, C into C, A, B.
    model.moveAccounts({states[2].id()}, states[0].id(), UsageCoordinator::Placement::before);
    pass(bench);
    EXPECT_EQ(itemLabels(controller, model), (std::vector<std::string>{"C", "A", "B"}));
    // The three ids are unchanged and the map sorts by id, so a difference can only come from new
    // item pointers.
    EXPECT_NE(controller.items(), before);
    // The compared prefix is 22 characters long: 5 + 1 + 10 + 1 + 5. What follows it in the key is
    // left unchecked.
    EXPECT_EQ(controller.layoutKey().substr(0, 22), "false|percentage|false");
}

TEST(StatusItemController, ShowsOneMergedGaugeWithoutAccounts) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = bench.make();
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();
    // The test never asks for merging: with no account to show, the controller falls back to the
    // merged item, so the tray still has something to click.
    ASSERT_NE(controller.mergedItem(), nullptr);
    EXPECT_EQ(controller.mergedItem()->property("tallywickSymbol").toString(),
              QStringLiteral("gauge.with.dots.needle.33percent"));
    // Qt treats a null and an empty QString as equal, so either passes here.
    EXPECT_EQ(controller.mergedItem()->property("tallywickText").toString(), QString());
    EXPECT_EQ(controller.mergedItem()->toolTip(), QString());

    model.updateConfig([](AppConfig& c) { c.display.mergedIcon = DisplaySettings::MergedIcon::app; });
    pass(bench);
    EXPECT_EQ(controller.mergedItem()->property("tallywickSymbol").toString(),
              QStringLiteral("line.3.horizontal.decrease"));
}

TEST(StatusItemController, RightAndControlClicksOpenTheMenuNeverThePopover) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();
    // The first entry is the one with the lowest id, not necessarily account A; these clicks work
    // the same on any item.
    StatusItem* item = controller.items().begin()->second;

    controller.statusItemClicked(item, QSystemTrayIcon::Context, Qt::NoModifier, QPoint(300, 7));
    // A plain trigger would toggle the popover; the Control modifier alone turns it into a request
    // for the menu. No click position is passed this time.
    controller.statusItemClicked(item, QSystemTrayIcon::Trigger, Qt::ControlModifier);
    EXPECT_FALSE(controller.isPopoverShown());
    ASSERT_EQ(record.menus.size(), 2u);
    // This item's place is unknown: the menu opens where the host says the click was.
    EXPECT_EQ(record.menuPoints[0], QPoint(300, 7));
    // The dashes stand for the separators between the groups of commands.
    EXPECT_EQ(record.menus[0], (std::vector<QString>{"Refresh all", "-", "Your Wrapped…", "Settings…",
                                                     "Check for Updates…", "-", "Quit Tallywick"}));
    // The recorded menu returns at once, and the flag has to be down again by then.
    EXPECT_FALSE(controller.isShowingContextMenu());

    // A double click is no command of its own.
    controller.statusItemClicked(item, QSystemTrayIcon::DoubleClick, Qt::NoModifier);
    EXPECT_FALSE(controller.isPopoverShown());
}

TEST(StatusItemController, TheTrayMenuIsTheDesignSystemsMenuAndItsActionsWork) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    auto services = test::shellServices(bench, record, true);
    bool designed = false;
    int quits = 0;
    QStringList shortcuts;
    // The replacement has to be in place before the services are moved into the controller. It
    // inspects the menu and triggers its action while the menu is being shown, in place of a user.
    services.popUpMenu = [&designed, &shortcuts](QMenu& menu, QPoint) {
        // The pointer form of the cast gives null for a plain QMenu instead of throwing, so the
        // result can be kept and checked after the click.
        designed = dynamic_cast<Menu*>(&menu) != nullptr;
        for (QAction* action : menu.actions()) {
            if (!action->shortcut().isEmpty()) {
                shortcuts << action->shortcut().toString();
            }
            if (action->text() == QStringLiteral("Quit Tallywick")) {
                action->trigger();
            }
        }
    };
    StatusItemController controller(model, std::move(services));
    controller.onQuit = [&quits] { ++quits; };
    controller.start();
    controller.statusItemClicked(controller.items().begin()->second, QSystemTrayIcon::Context, Qt::NoModifier);
    EXPECT_TRUE(designed);
    EXPECT_EQ(quits, 1) << "the menu shows the tray's own actions";
    // The menu we draw ourselves still shows the keys the program's windows answer to.
    EXPECT_EQ(shortcuts, (QStringList{QStringLiteral("Ctrl+R"), QStringLiteral("Ctrl+,"), QStringLiteral("Ctrl+Q")}));
}

TEST(StatusItemController, ALeftClickTogglesButNotRightAfterAClose) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();
    const auto& [id, item] = *controller.items().begin();

    controller.statusItemClicked(item, QSystemTrayIcon::Trigger, Qt::NoModifier);
    ASSERT_TRUE(controller.isPopoverShown());
    ASSERT_NE(controller.popoverView(), nullptr);
    EXPECT_EQ(controller.popoverView()->selection(), id) << "an account's item opens on its detail";
    EXPECT_EQ(controller.popoverWindow()->width(), 360);

    controller.statusItemClicked(item, QSystemTrayIcon::Trigger, Qt::NoModifier);
    EXPECT_FALSE(controller.isPopoverShown()) << "a click on a shown popover closes it";

    // The click that follows comes 0.2 s after the close and is ignored, so the click that
    // dismisses a popover does not reopen it at once.
    pass(bench, 0.2);
    controller.statusItemClicked(item, QSystemTrayIcon::Trigger, Qt::NoModifier);
    EXPECT_FALSE(controller.isPopoverShown()) << "within 0.3 s of the close";

    // Now 0.4 s have passed since the close, but only 0.2 s since the ignored click: that click
    // must not restart the 0.3 s wait.
    pass(bench, 0.2);
    controller.statusItemClicked(item, QSystemTrayIcon::Trigger, Qt::NoModifier);
    EXPECT_TRUE(controller.isPopoverShown());
    controller.closePopover();
}

TEST(StatusItemController, OpensOnRequestUnderTheMergedItemWithTheFocusKept) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    // Merging is set before the controller exists, so start() builds the merged item directly and
    // no rebuild interferes with the opening below.
    setMerged(bench, model, true);
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();
    // The second account is used so that a popover falling back to the first one, or to the
    // overview, would fail the selection check.
    const UUID focus = model.menuBarStates()[1].id();

    controller.openPopover(focus);
    pass(bench, 0.29);
    EXPECT_FALSE(controller.isPopoverShown()) << "the opening waits 0.3 s";
    // Together with the 0.29 s before, this makes 0.31 s, just past the wait.
    pass(bench, 0.02);
    ASSERT_TRUE(controller.isPopoverShown());
    EXPECT_EQ(controller.popoverView()->selection(), focus);
    // A detail opens at the cap for the screen.
    EXPECT_GE(controller.popoverWindow()->height(), 220);

    // A rebuild closes it and reopens it on the overview.
    setMerged(bench, model, false);
    // Reopening goes through the same 0.3 s wait as a requested opening.
    pass(bench, 0.31);
    ASSERT_TRUE(controller.isPopoverShown());
    // An empty selection is the overview: the account focused before the rebuild is not carried
    // over.
    EXPECT_EQ(controller.popoverView()->selection(), std::nullopt);
    controller.closePopover();
}

TEST(StatusItemController, FitsTheContentReportEarlyBothWaysLaterOnlyUp) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();
    // With no item and no account the popover opens on the overview, and at once, without the wait
    // that openPopover has.
    controller.togglePopover(nullptr, std::nullopt);
    ASSERT_TRUE(controller.isPopoverShown());
    const int opened = controller.popoverWindow()->height(); // three rows: 390 on a large screen
    EXPECT_EQ(opened, 390);

    pass(bench, 0.5);
    // The reported number is the content's height, and the window is 104 taller. From 390 the
    // report is 236, which gives a window of 340.
    controller.fitPopover(opened - 104 - 50, false);
    EXPECT_EQ(controller.popoverWindow()->height(), opened - 50) << "0.5 s after opening it shrinks";

    pass(bench, 0.5);
    // One second after opening, a report of 186 would mean 290, but the window stays at 340.
    controller.fitPopover(opened - 104 - 100, false);
    EXPECT_EQ(controller.popoverWindow()->height(), opened - 50) << "after 0.6 s it no longer shrinks";
    // The report of 237 would give 341, one more than the current 340, and so small a step is
    // ignored even upwards.
    controller.fitPopover(opened - 104 - 50 + 1, false);
    EXPECT_EQ(controller.popoverWindow()->height(), opened - 50) << "1 point is jitter";
    // The report of 326 gives 430, which shows that growing is not tied to the time since opening.
    controller.fitPopover(opened - 104 + 40, false);
    EXPECT_EQ(controller.popoverWindow()->height(), opened + 40) << "it still grows";
    controller.closePopover();
}

TEST(StatusItemController, ANewViewFitsItsOwnHeightEvenAfterTheOverviewGrew) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();
    controller.togglePopover(nullptr, std::nullopt);
    ASSERT_TRUE(controller.isPopoverShown());
    // This moves past the 0.6 s in which any report may shrink the popover, so the shrinking below
    // can only come from the change of view.
    pass(bench, 1);
    const auto height = [&] { return controller.popoverWindow()->height(); };
    // A report names the view it measured: the account's id as a string for a detail, "overview"
    // for the overview.
    const std::string detail = model.config().accounts.front().id.uuidString();

    // A height far beyond the screen is cut to the cap, so the result depends on the screen. It
    // has to exceed 364, the largest detail height used below, or the cap would distort those
    // checks.
    controller.fitPopover(2000, false, std::string("overview"));
    const int grown = height();
    ASSERT_GT(grown, 364) << "the overview grew to the cap";
    controller.fitPopover(300, false, std::string("overview"));
    EXPECT_EQ(height(), grown) << "within the overview it never shrinks";
    // The view's name differs from the last report's, so the height is taken as it is: 200 + 104 =
    // 304.
    controller.fitPopover(200, false, detail);
    EXPECT_EQ(height(), 304) << "an account's detail takes its own height";
    controller.fitPopover(150, false, detail);
    EXPECT_EQ(height(), 304) << "within the detail it never shrinks";
    // Here 260 + 104 = 364, while the 150 before it would have given 254 and was ignored.
    controller.fitPopover(260, false, detail);
    EXPECT_EQ(height(), 364) << "it still grows";
    // Returning counts as a new view again: 150 + 104 = 254, and the height the overview had grown
    // to earlier is not kept.
    controller.fitPopover(150, false, std::string("overview"));
    EXPECT_EQ(height(), 254) << "back on the overview, its own height again";
    controller.closePopover();
}

TEST(StatusItemController, WithoutATrayKeepsThePopoverInAWindowOfItsOwn) {
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    // With false there is no tray to click, so the controller has to show the popover by itself
    // when it starts.
    StatusItemController controller(model, test::shellServices(bench, record, false));
    controller.start();
    pass(bench, 0.31);
    ASSERT_TRUE(controller.isPopoverShown()) << "shown at launch";
    // The pointer is kept to check further down that a later request reuses this window instead of
    // making another.
    QWidget* window = controller.popoverWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tallywick"));
    // A popup closes when the user clicks elsewhere, which would leave a desktop without a tray
    // with nothing to return to.
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(window->width(), 360);

    // No menu bar: the tray menu's commands are behind the footer's button, its shortcuts on the window.
    EXPECT_TRUE(window->findChildren<QMenuBar*>().isEmpty());
    // A layout can hold a menu bar as well, so both places are checked.
    EXPECT_EQ(window->layout()->menuBar(), nullptr);
    QAbstractButton* more = controller.popoverView()->menuButton();
    ASSERT_NE(more, nullptr);
    auto* menu = window->findChild<QMenu*>(QStringLiteral("windowMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList commands;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            commands << action->text();
        }
    }
    EXPECT_EQ(commands,
              (QStringList{QStringLiteral("Refresh all"), QStringLiteral("Your Wrapped…"), QStringLiteral("Settings…"),
                           QStringLiteral("Check for Updates…"), QStringLiteral("Quit Tallywick")}));
    QStringList shortcuts;
    // In Qt a shortcut works through the widget its action was added to, so the actions have to be
    // on the window itself, not just in a menu that is closed.
    for (const QAction* action : window->actions()) {
        if (!action->shortcut().isEmpty()) {
            shortcuts << action->shortcut().toString();
        }
    }
    EXPECT_EQ(shortcuts, (QStringList{QStringLiteral("Ctrl+R"), QStringLiteral("Ctrl+,"), QStringLiteral("Ctrl+Q")}));
    // The footer's button opens the same actions in the design system's menu, inside the window.
    more->click();
    auto* shown = window->findChild<Menu*>(QStringLiteral("commandMenu"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // The lists hold pointers, so equality means the same action objects, not copies with the same
    // texts.
    EXPECT_EQ(shown->actions(), menu->actions());
    // The menu's geometry is in screen coordinates, so the window's corner is mapped to the screen
    // before the two are compared.
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(frame.contains(shown->geometry())) << "inside " << frame.x() << "," << frame.y();
    shown->hide();
    int wrapped = 0;
    // The hook is set after the menu was built, so the action has to look it up when triggered,
    // not when it is created.
    controller.onOpenWrapped = [&wrapped] { ++wrapped; };
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Your Wrapped…")) {
            action->trigger();
        }
    }
    EXPECT_EQ(wrapped, 1);

    // Opening the settings from it keeps the window.
    int settings = 0;
    controller.onOpenSettings = [&settings] { ++settings; };
    controller.openPopover(model.menuBarStates()[0].id());
    pass(bench, 0.31);
    ASSERT_TRUE(controller.isPopoverShown());
    EXPECT_EQ(controller.popoverWindow(), window);
    EXPECT_EQ(controller.popoverView()->selection(), model.menuBarStates()[0].id());
    controller.closePopover();
    // Without a tray, closing the popover leaves its window on screen, so the test hides it itself
    // at the end.
    EXPECT_TRUE(window->isVisible());
    window->hide();
}

TEST(StatusItemController, TellsWhenNoNewerBuildExists) {
    ModelBench bench;
    ShellRecord record;
    // A feed that answers 404 counts as having no newer build, and the user is told so instead of
    // getting an error.
    bench.http->always(ModelBench::updateFeed, test::Reply::status(404));
    AppModel& model = bench.make();
    StatusItemController controller(model, test::shellServices(bench, record, true));
    // start() is not called: checking for updates needs no tray items.
    controller.checkForUpdates();
    // The request is answered asynchronously, so the alert can only be expected once the bench has
    // settled.
    bench.settle();
    ASSERT_EQ(record.alerts.size(), 1u);
    EXPECT_EQ(record.alerts[0].first, QStringLiteral("No newer version found"));
    EXPECT_EQ(record.alerts[0].second, QStringLiteral("You have Tallywick 0.1.0 (20)."));
    EXPECT_TRUE(record.opened.empty());
}

} // namespace
} // namespace tw
