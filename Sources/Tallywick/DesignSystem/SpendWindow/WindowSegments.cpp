// Segment widgets and the More popover. The track and the marker are painted by the control behind
// its segment buttons, so the one marker can glide from segment to segment.
#include "DesignSystem/SpendWindow/WindowSegments.hpp"

#include "Config/SpendWindow.hpp"
#include "DesignSystem/SegmentMarker.hpp"
#include "DesignSystem/SegmentSelection.hpp"
#include "DesignSystem/SelectableButton.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/SpendWindow/AnchoredPopover.hpp"
#include "DesignSystem/SpendWindow/PopoverPick.hpp"
#include "DesignSystem/SpendWindow/WindowMenu.hpp"
#include "DesignSystem/SpendWindow/WindowSegmentsModel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Foundation/Calendar.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {
namespace {

constexpr double chevronSize = 7;
constexpr double chevronSpacing = 3;
constexpr double verticalPadding = 5;
// The track's inset around the segments and the gap between them.
constexpr double padding = 3;
constexpr double spacing = 2;
// Keeps a segment's text off the marker's rounded ends when the row is given little width.
constexpr double sideRoom = 8;

class SegmentButton final : public detail::SelectableButton {
public:
    explicit SegmentButton(QWidget* parent = nullptr)
        : SelectableButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        // With equal stretch the segments share the row evenly while each fits its title; in a row
        // too narrow for every title they shrink and cut their titles short.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setSegment(const WindowSegmentsModel::Segment& segment) {
        const QString title = QString::fromStdString(segment.title);
        isOn_ = segment.isOn;
        hasChevron_ = segment.hasChevron;
        setText(title);
        setAccessibleName(title);
        setSelectedForAccessibility(segment.isOn);
        setFont(isOn_ ? Tokens::Typography::captionStrong() : Tokens::Typography::caption());
        updateGeometry();
        update();
    }

    // Measured in the stronger font, so a segment keeps its width when it turns on.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Tokens::Typography::captionStrong());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + chevron() + sideRoom)),
                static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
    }
    QSize minimumSizeHint() const override {
        return {static_cast<int>(std::ceil(chevron() + sideRoom + minimumTitle)), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& p = palette();
        const QColor ink = isOn_ ? Tokens::Colors::primary(p) : Tokens::Colors::secondaryText(p);
        const QRectF bounds = rect();
        const QFontMetricsF metrics(font());
        const double titleWidth =
            std::min(metrics.horizontalAdvance(text()), std::max(0.0, bounds.width() - sideRoom - chevron()));
        double x = bounds.center().x() - (titleWidth + chevron()) / 2;
        painter.setFont(font());
        painter.setPen(ink);
        painter.drawText(QRectF(x, bounds.top(), titleWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text(), Qt::ElideRight, titleWidth + 1));
        if (hasChevron_) {
            x += titleWidth + chevronSpacing;
            const double side = SymbolTable::boxSize(chevronSize);
            painter.drawImage(
                QRectF(x, bounds.center().y() - side / 2, side, side),
                SymbolTable::image("chevron.down", chevronSize, ink, SymbolWeight::bold, devicePixelRatioF()));
        }
    }

private:
    // Room for a letter and an ellipsis when the row is very narrow.
    static constexpr double minimumTitle = 14;

    double chevron() const { return hasChevron_ ? chevronSpacing + SymbolTable::boxSize(chevronSize) : 0; }

    bool isOn_ = false;
    bool hasChevron_ = false;
};

} // namespace

WindowSegments::WindowSegments(const SpendWindow& current, std::vector<SpendWindow> presets,
                               std::function<void(const SpendWindow&)> onPick, QWidget* parent)
    : QWidget(parent)
    , model_(std::make_unique<WindowSegmentsModel>(current, std::move(presets)))
    , onPick_(std::move(onPick))
    , marker_(new detail::SegmentMarker(this)) {
    setAccessibleName(QStringLiteral("Date range"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuild();
}

WindowSegments::~WindowSegments() = default;

void WindowSegments::setCurrent(const SpendWindow& current) {
    if (model_->setCurrent(current)) {
        rebuild();
        placeMarker(false);
    }
}

void WindowSegments::setPresets(std::vector<SpendWindow> presets) {
    model_->setPresets(std::move(presets));
    rebuild();
    placeMarker(false);
}

bool WindowSegments::isShowingMore() const {
    return popover_ != nullptr && popover_->isVisible();
}

WindowMenu* WindowSegments::moreMenu() const {
    return popover_ != nullptr ? static_cast<WindowMenu*>(popover_->content()) : nullptr;
}

void WindowSegments::rebuild() {
    const auto segments = model_->segments(Date::now(), Calendar::tallywick());
    if (segments.size() != buttons_.size()) {
        for (auto* button : buttons_) {
            button->hide();
            button->deleteLater();
        }
        buttons_.clear();
        for (size_t i = 0; i < segments.size(); ++i) {
            auto* button = new SegmentButton(this);
            button->show();
            connect(button, &QAbstractButton::clicked, this, [this, i] {
                const auto now = model_->segments(Date::now(), Calendar::tallywick());
                if (i >= now.size()) {
                    return;
                }
                if (now[i].window) {
                    pick(*now[i].window);
                } else {
                    openMore();
                }
            });
            buttons_.push_back(button);
        }
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        static_cast<SegmentButton*>(buttons_[i])->setSegment(segments[i]);
    }
    updateGeometry();
    layoutSegments();
}

void WindowSegments::layoutSegments() {
    std::vector<double> wanted;
    for (const auto* button : buttons_) {
        wanted.push_back(button->sizeHint().width());
    }
    const auto widths = WindowSegmentsModel::segmentWidths(wanted, width() - 2 * padding, spacing);
    double x = padding;
    for (size_t i = 0; i < buttons_.size() && i < widths.size(); ++i) {
        const int left = static_cast<int>(std::lround(x));
        const int right = static_cast<int>(std::lround(x + widths[i]));
        buttons_[i]->setGeometry(left, static_cast<int>(padding), right - left,
                                 std::max(0, height() - static_cast<int>(2 * padding)));
        x += widths[i] + spacing;
    }
}

QSize WindowSegments::sizeHint() const {
    double width = 2 * padding;
    int height = 0;
    for (const auto* button : buttons_) {
        width += button->sizeHint().width();
        height = std::max(height, button->sizeHint().height());
    }
    width += spacing * static_cast<double>(std::max<size_t>(buttons_.size(), 1) - 1);
    return {static_cast<int>(std::ceil(width)), height + static_cast<int>(2 * padding)};
}

QSize WindowSegments::minimumSizeHint() const {
    double width = 2 * padding - (buttons_.empty() ? 0 : spacing);
    for (const auto* button : buttons_) {
        width += button->minimumSizeHint().width() + spacing;
    }
    return {static_cast<int>(std::ceil(width)), sizeHint().height()};
}

void WindowSegments::placeMarker(bool animated) {
    const auto segments = model_->segments(Date::now(), Calendar::tallywick());
    std::optional<QRectF> frame;
    for (size_t i = 0; i < segments.size() && i < buttons_.size(); ++i) {
        if (segments[i].isOn) {
            frame = QRectF(buttons_[i]->geometry());
        }
    }
    marker_->moveTo(frame, animated);
}

void WindowSegments::pick(const SpendWindow& window) {
    if (!model_->pick(window)) {
        return;
    }
    rebuild();
    placeMarker(true);
    if (onPick_) {
        onPick_(window);
    }
}

void WindowSegments::openMore() {
    if (isShowingMore() || buttons_.empty()) {
        return;
    }
    auto* menu = new WindowMenu(model_->shown(), model_->morePresets(), [this](const SpendWindow& window) {
        if (popover_ != nullptr) {
            popover_->hide();
        }
        PopoverPick::afterClosing([self = QPointer<WindowSegments>(this), window] {
            if (self != nullptr) {
                self->pick(window);
            }
        });
    });
    popover_ = new AnchoredPopover(menu, buttons_.back());
    connect(popover_, &AnchoredPopover::closed, popover_, &QObject::deleteLater);
    popover_->open();
}

void WindowSegments::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    detail::Shapes::fill(painter, bounds, bounds.height() / 2,
                         Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), 0.06));
    if (const auto frame = marker_->frame()) {
        SegmentSelection::paint(painter, *frame, palette());
    }
}

void WindowSegments::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSegments();
    placeMarker(false);
}

} // namespace tw
