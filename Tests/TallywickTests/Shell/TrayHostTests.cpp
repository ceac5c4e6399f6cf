// The tray items in a real XEmbed tray: each item gets a place of its own, merging leaves one, and
// the popover opens at its item. Runs only where a tray host exists (Tests/Tray/run-with-tray sets
// one up); elsewhere it is skipped, unless TW_TRAY_REQUIRED says a tray must be there.
#include "Model/AppModel.hpp"
#include "Shell/StatusItemController.hpp"
#include "TallywickTests/Shell/ShellBench.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace tw {
namespace {

using test::ModelBench;
using test::ShellRecord;

#define TW_NEED_TRAY()                                                                                                 \
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {                                                                   \
        if (qEnvironmentVariableIsSet("TW_TRAY_REQUIRED")) {                                                           \
            FAIL() << "no system tray on this display";                                                                \
        }                                                                                                              \
        GTEST_SKIP() << "no system tray";                                                                              \
    }

// The tray embeds items in its own time: follow the X server's events until `done`, at most 10 s.
bool untilTray(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool allPlaced(const StatusItemController& controller) {
    for (const auto& [id, item] : controller.items()) {
        if (item->geometry().isEmpty()) {
            return false;
        }
    }
    return controller.mergedItem() ? !controller.mergedItem()->geometry().isEmpty() : !controller.items().empty();
}

TEST(TrayHost, PlacesOneIconPerAccountThenOneMergedAndOpensThePopoverAtIt) {
    TW_NEED_TRAY();
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();

    ASSERT_EQ(controller.items().size(), 3u);
    // The tray lays icons out one by one as it embeds them.
    const auto places = [&controller] {
        std::set<std::pair<int, int>> at;
        for (const auto& [id, item] : controller.items()) {
            at.insert({item->geometry().x(), item->geometry().y()});
        }
        return at.size();
    };
    EXPECT_TRUE(untilTray([&] { return allPlaced(controller) && places() == 3; }))
        << "each icon has a place of its own; distinct places: " << places();

    model.updateConfig([](AppConfig& c) { c.display.mergeIcons = true; });
    bench.settle();
    QCoreApplication::processEvents();
    ASSERT_NE(controller.mergedItem(), nullptr);
    EXPECT_TRUE(controller.items().empty());
    ASSERT_TRUE(untilTray([&] { return allPlaced(controller); }));

    const QRect icon = controller.mergedItem()->geometry();
    controller.togglePopover(controller.mergedItem(), std::nullopt);
    ASSERT_TRUE(controller.isPopoverShown());
    QWidget* popover = controller.popoverWindow();
    ASSERT_TRUE(untilTray([&] { return popover->isVisible() && popover->geometry().top() > 0; }));
    const QRect at = popover->frameGeometry();
    EXPECT_EQ(at.width(), 360);
    // Below the top tray, under the icon (or as close as the screen edge allows).
    EXPECT_GE(at.top(), icon.bottom());
    EXPECT_LE(at.top(), icon.bottom() + 12);
    EXPECT_TRUE(at.left() <= icon.center().x() && icon.center().x() <= at.right() + 1)
        << "icon " << icon.x() << "," << icon.y() << " popover " << at.x() << "," << at.y();
    controller.closePopover();
}

} // namespace
} // namespace tw
