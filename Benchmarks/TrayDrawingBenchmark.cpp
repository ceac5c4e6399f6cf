// The cost of redrawing the tray on the main thread: twenty items (the sample accounts and store
// figures in every kind of currency sign), each drawn as an XEmbed tray paints it at its 22 px slot,
// and as a StatusNotifierItem offers it, once for each picture size of its list. A redraw follows
// every change of the model's states, so both must stay a small part of a frame.
#include "AppKit/StatusNotifierItem.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "OffscreenBenchmarkMain.hpp"
#include "Shell/StatusItemRenderer.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDBusConnection>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tw;

constexpr int itemCount = 20;

Date now() {
    return Date::fromTimeIntervalSinceReferenceDate(780000000);
}

// The sample accounts' items, then store figures in each sign a figure may carry, on a panel of
// unknown colour (the plate every StatusNotifierItem picture has).
std::vector<TrayIcon> trayItems() {
    const TrayInk ink = TrayInk::choose(std::nullopt, std::nullopt);
    std::vector<TrayIcon> icons;
    static const std::vector<AccountState> states = SampleData::states(now());
    for (const AccountState& state : states) {
        const StatusFigure figure = StatusItemPresentation::figure(state, DisplaySettings::StatusItemStyle::percentage,
                                                                   now(), Calendar::tallywick());
        icons.push_back(TrayIcon::make(state.statusSymbolName(), figure, StatusTint::none, &state.descriptor, ink,
                                       QApplication::palette()));
    }
    const char* money[] = {"€1.1k", "€85", "£86", "¥4.2k", "₹950", "CA$42", "A$18", "$412", "$4.2k", "€12"};
    for (std::size_t i = 0; icons.size() < itemCount; ++i) {
        icons.push_back(TrayIcon::make("creditcard", StatusFigure{money[i % std::size(money)], std::nullopt},
                                       StatusTint::none, nullptr, ink, QApplication::palette()));
    }
    return icons;
}

// One redraw of an XEmbed tray: every item's picture painted into its 22 px slot.
void redrawAt22px(benchmark::State& state) {
    const std::vector<TrayIcon> icons = trayItems();
    QImage slot(22, 22, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (const TrayIcon& icon : icons) {
            slot.fill(Qt::transparent);
            QPainter painter(&slot);
            StatusItemRenderer::drawTrayIcon(painter, QRectF(0, 0, 22, 22), icon);
        }
        benchmark::DoNotOptimize(slot.constBits());
    }
    state.counters["items"] = static_cast<double>(icons.size());
}
BENCHMARK(redrawAt22px)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One redraw for a StatusNotifierItem host: every item's list of pictures made again, as a new
// picture makes it.
void notifierPictureLists(benchmark::State& state) {
    const std::vector<TrayIcon> icons = trayItems();
    std::vector<std::unique_ptr<StatusNotifierItem>> items;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const QString name = QStringLiteral("tallywick-bench-%1").arg(i);
        items.push_back(std::make_unique<StatusNotifierItem>(name, static_cast<uint32_t>(i), static_cast<int>(i), name,
                                                             QDBusConnection(QString()), nullptr));
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (std::size_t i = 0; i < icons.size(); ++i) {
            const TrayIcon& icon = icons[i];
            // A new key each round: the item draws its list again, as after a change of the figure.
            items[i]->setPicture([&icon](QPainter& painter,
                                         const QRectF& slot) { StatusItemRenderer::drawTrayIcon(painter, slot, icon); },
                                 icon.key() + QString::number(round));
            benchmark::DoNotOptimize(items[i]->pixmaps().size());
        }
    }
    state.counters["items"] = static_cast<double>(icons.size());
    state.counters["pictures"] = static_cast<double>(std::size(StatusNotifierItem::pixmapDrawings));
}
BENCHMARK(notifierPictureLists)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return tw::bench::runOffscreenBenchmarks(argc, argv, [] {
        // The font the tests and the gallery draw with, so the figures are those they check.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        QApplication::setFont(font);
    });
}
