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
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>
#include <utility>

namespace tw {
namespace {

constexpr double chevronSize = 7;
constexpr double chevronSpacing = 3;
constexpr double verticalPadding = 5;
// Keeps a segment's text off the marker's rounded ends when the row is given little width.
constexpr double sideRoom = 8;

class SegmentButton final : public detail::SelectableButton {
public:
    explicit SegmentButton(QWidget* parent = nullptr)
        : SelectableButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        // Every segment takes an equal share of the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setSegment(const WindowSegmentsModel::Segment& segment) {
        const QString title = QString::fromStdString(segment.title);
        isOn_ = segment.isOn;
        hasChevron_ = segment.hasChevron;
        setText(title);
        setAccessibleName(title);
        setSelectedForAccessibility(segment.isOn);
        setFont(isOn_ ? Tokens::Typography::captionStrong() : Tokens::Typography::caption());
        setMinimumWidth(static_cast<int>(std::ceil(contentWidth() + sideRoom)));
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(Tokens::Typography::captionStrong());
        return {static_cast<int>(std::ceil(contentWidth() + sideRoom)),
                static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& p = palette();
        const QColor ink = isOn_ ? Tokens::Colors::primary(p) : Tokens::Colors::secondaryText(p);
        const QRectF bounds = rect();
        const double width = contentWidth();
        double x = bounds.center().x() - width / 2;
        const QFontMetricsF metrics(font());
        const double titleWidth =
            std::min(metrics.horizontalAdvance(text()), std::max(0.0, bounds.width() - chevron()));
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
    double chevron() const { return hasChevron_ ? chevronSpacing + SymbolTable::boxSize(chevronSize) : 0; }
    double contentWidth() const { return QFontMetricsF(font()).horizontalAdvance(text()) + chevron(); }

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
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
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
            layout()->removeWidget(button);
            button->hide();
            button->deleteLater();
        }
        buttons_.clear();
        for (size_t i = 0; i < segments.size(); ++i) {
            auto* button = new SegmentButton(this);
            button->installEventFilter(this);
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
            layout()->addWidget(button);
            buttons_.push_back(button);
        }
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        static_cast<SegmentButton*>(buttons_[i])->setSegment(segments[i]);
    }
    layout()->activate();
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
    placeMarker(false);
}

bool WindowSegments::eventFilter(QObject* watched, QEvent* event) {
    // The layout moves segments after titles change; a marker at rest follows its segment.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !marker_->motion().isRunning()) {
        placeMarker(false);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tw
