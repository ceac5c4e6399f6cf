// The sample accounts' items in a real XEmbed tray whose panel is light or dark: Tests/Tray/run-with-tray
// tints the tray (TW_TRAYER_ARGS) and TW_TRAY_PANEL names the colour it was given. Read back from the
// screen's pixels, the panel shows around every item, and every item's figure stands out from it by
// at least 4.5:1. Elsewhere the test is skipped.
#include "Model/AppModel.hpp"
#include "Shell/StatusItemController.hpp"
#include "Shell/StatusItemRenderer.hpp"
#include "TallywickTests/Shell/RealTray.hpp"
#include "TallywickTests/Shell/ShellBench.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::untilTray;

QImage onScreen(const QRect& area) {
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (screen == nullptr) {
        return {};
    }
    const QRect local = area.translated(-screen->geometry().topLeft());
    return screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

struct Reading {
    double panelShare = 0; // of the item's outermost ring showing the panel
    int inkedPixels = 0;   // of the figure's rows, standing out from the panel by 4.5:1
};

// The item's pixels as the screen shows them: the ring around it and the figure in its lower part.
Reading read(const QImage& image, const QColor& panel) {
    Reading reading;
    if (image.width() < 3 || image.height() < 3) {
        return reading;
    }
    int ring = 0;
    int matching = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1) {
                ++ring;
                matching += near(pixel, panel) ? 1 : 0;
            } else if (y >= image.height() / 2 && TrayInk::contrast(pixel, panel) >= TrayInk::textContrast) {
                ++reading.inkedPixels;
            }
        }
    }
    reading.panelShare = static_cast<double>(matching) / ring;
    return reading;
}

TEST(TrayContrast, EveryFigureStandsOutOnTheRealPanel) {
    TW_NEED_TRAY();
    const QColor panel(qEnvironmentVariable("TW_TRAY_PANEL"));
    if (!panel.isValid()) {
        GTEST_SKIP() << "TW_TRAY_PANEL does not name the tray's colour";
    }
    test::ModelBench bench;
    test::ShellRecord record;
    AppModel& model = bench.make();
    model.setShowsSampleData(true);
    bench.settle();
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();
    ASSERT_EQ(controller.items().size(), model.menuBarStates().size());
    ASSERT_GE(controller.items().size(), 5u);

    std::vector<StatusItem*> figured;
    for (const auto& [id, item] : controller.items()) {
        if (!item->property("tallywickFigure").toString().isEmpty()) {
            figured.push_back(item);
        }
    }
    ASSERT_FALSE(figured.empty());
    const auto allPlaced = [&controller] {
        for (const auto& [id, item] : controller.items()) {
            if (item->geometry().isEmpty()) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(untilTray(allPlaced)) << "the tray embeds every item";
    // The tray paints its panel in its own time, and the items follow the panel's colour once they
    // have read it: wait until every figure reads, at most the helper's 10 s.
    const auto everyFigureReads = [&] {
        for (StatusItem* item : figured) {
            const QRect at = item->geometry();
            if (at.isEmpty()) {
                return false;
            }
            const Reading reading = read(onScreen(at), panel);
            if (reading.panelShare < 0.5 || reading.inkedPixels < 12) {
                return false;
            }
        }
        return true;
    };
    untilTray(everyFigureReads);

    if (const QString shots = qEnvironmentVariable("TW_TRAY_SHOTS"); !shots.isEmpty()) {
        QRect strip;
        for (const auto& [id, item] : controller.items()) {
            strip = strip.united(item->geometry());
        }
        onScreen(strip.adjusted(-4, -4, 4, 4))
            .save(shots + QStringLiteral("/tray-") + panel.name().mid(1) + QStringLiteral(".png"));
    }
    for (StatusItem* item : figured) {
        const std::string figure = item->property("tallywickFigure").toString().toStdString();
        const QRect at = item->geometry();
        ASSERT_FALSE(at.isEmpty()) << figure;
        const Reading reading = read(onScreen(at), panel);
        EXPECT_GE(reading.panelShare, 0.5) << figure << ": the panel shows around the item";
        EXPECT_GE(reading.inkedPixels, 12) << figure << ": the figure's ink against " << panel.name().toStdString();
    }
}

} // namespace
} // namespace tw
