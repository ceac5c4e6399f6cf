// The spend-window segments and their More popover. The track and the marker are painted by the
// control behind its segment buttons, so the one marker can glide from segment to segment.
#include "DesignSystem/SpendWindow/WindowSegments.hpp"

#include "Config/SpendWindow.hpp"
#include "DesignSystem/SegmentButton.hpp"
#include "DesignSystem/SegmentMarker.hpp"
#include "DesignSystem/SpendWindow/AnchoredPopover.hpp"
#include "DesignSystem/SpendWindow/PopoverPick.hpp"
#include "DesignSystem/SpendWindow/WindowMenu.hpp"
#include "DesignSystem/SpendWindow/WindowSegmentsModel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Foundation/Calendar.hpp"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {
namespace {

using Track = detail::SegmentTrackGeometry;

} // namespace

// The model has to exist before rebuild asks it for segments. The marker gets no position here,
// because that depends on button frames that are settled only when resizeEvent lays out the real
// width.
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
    // When the owner applies a choice already shown, the marker stays put: with 7d in force and
    // 30d pending, setting 30d clears the pending choice and still shows 30d.
    if (model_->setCurrent(current)) {
        rebuild();
        placeMarker(false);
    }
}

void WindowSegments::setPresets(std::vector<SpendWindow> presets) {
    // A pending choice survives new presets. If it is no longer among the quick ones, the More
    // segment takes the on-state.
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
    // Buttons are reused while the count stays the same and replaced as a whole when it differs.
    if (segments.size() != buttons_.size()) {
        for (auto* button : buttons_) {
            // Hidden at once but deleted later, because this can run inside a click on one of
            // these buttons, for instance when the owner's callback sets new presets.
            button->hide();
            button->deleteLater();
        }
        buttons_.clear();
        for (size_t i = 0; i < segments.size(); ++i) {
            auto* button = new detail::SegmentButton(this);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            button->show();
            // The handler keeps an index, not a window, and asks the model again at click time,
            // since a reused button may stand for another window after setPresets.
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
        // The vector is typed by the base class the header declares; the cast holds because the
        // loop above is the only place that fills it.
        static_cast<detail::SegmentButton*>(buttons_[i])
            ->set(segments[i].title, segments[i].isOn, segments[i].hasChevron);
    }
    updateGeometry();
    // New titles can change the wanted widths without any resize, so the buttons are laid out here
    // too. Callers place the marker afterwards, as it follows the button frames.
    layoutSegments();
}

void WindowSegments::layoutSegments() {
    std::vector<double> wanted;
    for (const auto* button : buttons_) {
        wanted.push_back(button->sizeHint().width());
    }
    // Only the track padding is taken off here; segmentWidths subtracts the gaps itself.
    Track::place(buttons_, WindowSegmentsModel::segmentWidths(wanted, width() - 2 * Track::padding, Track::spacing),
                 height());
}

QSize WindowSegments::sizeHint() const {
    double width = 2 * Track::padding;
    int height = 0;
    for (const auto* button : buttons_) {
        width += button->sizeHint().width();
        height = std::max(height, button->sizeHint().height());
    }
    // The count is raised to at least 1 before subtracting, because the unsigned 0 - 1 would wrap
    // to a huge number. Three buttons give two gaps, none give zero.
    width += Track::spacing * static_cast<double>(std::max<size_t>(buttons_.size(), 1) - 1);
    return {static_cast<int>(std::ceil(width)), height + static_cast<int>(2 * Track::padding)};
}

QSize WindowSegments::minimumSizeHint() const {
    // Starts one gap short because the loop adds a gap per button: three buttons end with two.
    double width = 2 * Track::padding - (buttons_.empty() ? 0 : Track::spacing);
    for (const auto* button : buttons_) {
        width += button->minimumSizeHint().width() + Track::spacing;
    }
    return {static_cast<int>(std::ceil(width)), sizeHint().height()};
}

void WindowSegments::placeMarker(bool animated) {
    std::vector<bool> on;
    for (const auto& segment : model_->segments(Date::now(), Calendar::tallywick())) {
        on.push_back(segment.isOn);
    }
    marker_->moveTo(Track::markerFrame(buttons_, on), animated);
}

void WindowSegments::pick(const SpendWindow& window) {
    // Clicks on segments and choices from the More menu both end here, so a repeated choice is
    // dropped in one place.
    if (!model_->pick(window)) {
        return;
    }
    rebuild();
    placeMarker(true);
    if (onPick_) {
        // Called last, when the control already shows the choice, so an owner that answers with
        // setCurrent at once finds it in a settled state.
        onPick_(window);
    }
}

void WindowSegments::openMore() {
    // The empty check protects `buttons_.back()` below.
    if (isShowingMore() || buttons_.empty()) {
        return;
    }
    // The menu receives the shown window, so a choice the owner has not applied yet is already the
    // checked one.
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
    Track::paint(painter, rect(), marker_->frame(), palette());
}

void WindowSegments::resizeEvent(QResizeEvent* event) {
    // The marker's frame derives from the buttons, so they are laid out first; it jumps rather
    // than glides to stay with them during a resize.
    QWidget::resizeEvent(event);
    layoutSegments();
    placeMarker(false);
}

} // namespace tw
