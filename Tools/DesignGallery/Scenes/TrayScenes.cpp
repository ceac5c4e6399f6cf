// Scenes of the tray items: the sample accounts' items as trays show them, at their real slot sizes,
// on a light (#dcdcdc) and a dark (#202020) panel. Each panel is drawn three ways: with the ink an
// XEmbed tray's known colour gives, and with the light ink and plate of a panel nobody names, which is
// what a StatusNotifierItem host puts on its panel, light or dark. The currency scenes show every kind
// of sign a figure can carry, each beside the card symbol a store's item has.
#include "Scenes/Scenes.hpp"

#include "Foundation/Calendar.hpp"
#include "GalleryModel.hpp"
#include "Shell/StatusItemRenderer.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace tw::gallery {
namespace {

class TrayStrip final : public QWidget {
public:
    TrayStrip(int slot, bool panelKnown)
        : slot_(slot)
        , panelKnown_(panelKnown) {
        for (const AccountState& state : SampleData::states(galleryNow())) {
            const StatusFigure figure = StatusItemPresentation::figure(
                state, DisplaySettings::StatusItemStyle::percentage, galleryNow(), Calendar::tallywick());
            items_.push_back({state.statusSymbolName(), figure, &state.descriptor});
            descriptors_.push_back(state.descriptor);
        }
        for (std::size_t i = 0; i < items_.size(); ++i) {
            items_[i].provider = &descriptors_[i];
        }
        fit();
    }

    // Store figures in each currency sign the tray draws.
    TrayStrip(int slot, bool panelKnown, const std::vector<std::string>& figures)
        : slot_(slot)
        , panelKnown_(panelKnown) {
        for (const std::string& text : figures) {
            items_.push_back({"creditcard", StatusFigure{text, std::nullopt}, nullptr});
        }
        fit();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor panels[] = {QColor(0xdc, 0xdc, 0xdc), QColor(0x20, 0x20, 0x20)};
        int top = 0;
        for (const QColor& panel : panels) {
            const QRect band(0, top, width(), slot_ + 2 * inset);
            painter.fillRect(band, panel);
            const TrayInk ink =
                TrayInk::choose(std::nullopt, panelKnown_ ? std::optional<QColor>(panel) : std::nullopt);
            for (std::size_t i = 0; i < items_.size(); ++i) {
                const Item& item = items_[i];
                const TrayIcon icon = TrayIcon::make(item.symbol, item.figure, StatusTint::none, item.provider, ink,
                                                     QApplication::palette());
                StatusItemRenderer::drawTrayIcon(
                    painter, QRectF(inset + static_cast<int>(i) * slot_, top + inset, slot_, slot_), icon);
            }
            top += band.height() + gap;
        }
    }

private:
    void fit() { setFixedSize(static_cast<int>(items_.size()) * slot_ + 2 * inset, 2 * (slot_ + 2 * inset) + gap); }

    static constexpr int inset = 4;
    static constexpr int gap = 6;
    struct Item {
        std::string symbol;
        StatusFigure figure;
        const ProviderDescriptorSummary* provider;
    };
    int slot_;
    bool panelKnown_;
    std::vector<Item> items_;
    std::vector<ProviderDescriptorSummary> descriptors_;
};

} // namespace

void addTrayScenes(SceneList& list) {
    for (const int slot : {22, 24}) {
        const std::string size = std::to_string(slot) + "px";
        list.add(
            "TrayItems", "panelKnown-" + size, [slot] { return new TrayStrip(slot, true); }, 300);
        list.add(
            "TrayItems", "panelUnknown-" + size, [slot] { return new TrayStrip(slot, false); }, 300);
    }
    static const std::vector<std::string> money = {"€1.1k", "€85",  "£86",  "¥4.2k", "₹950",
                                                   "CA$42", "A$18", "$412", "₩12k"};
    for (const int slot : {16, 22, 24, 32}) {
        const std::string size = std::to_string(slot) + "px";
        list.add(
            "TrayCurrencies", "panelKnown-" + size, [slot] { return new TrayStrip(slot, true, money); }, 300);
        list.add(
            "TrayCurrencies", "panelUnknown-" + size, [slot] { return new TrayStrip(slot, false, money); }, 300);
    }
}

} // namespace tw::gallery
