// Windowed domain list.
#include "Features/DomainsView/DomainList.hpp"

#include "DesignSystem/GlassCard.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/DomainsView/DomainRow.hpp"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tw::detail {
namespace {

// Rows built beyond each edge of the visible part, so a small scroll shows rows that exist already.
constexpr int overscanRows = 2;

} // namespace

// The starting height is that of rows without a registrar, which matches the initial value of
// showsRegistrar_.
DomainList::DomainList(bool acknowledged, std::function<void(const DomainRecord&)> onToggle, QWidget* parent)
    : QWidget(parent)
    , acknowledged_(acknowledged)
    , onToggle_(std::move(onToggle))
    , rowHeight_(DomainRow::rowHeight(false)) {
    // A fixed vertical policy makes the height of sizeHint() binding, so a scroll range covers the
    // rows that are not built as well.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

DomainList::~DomainList() = default;

// rows_ and rowHeight_ must be set before updateGeometry(), since sizeHint() multiplies them.
// placeRows() is called directly because a list whose size stays the same gets no resize event,
// and its built rows would keep showing the old entries.
void DomainList::setRows(std::vector<DomainsBoardModel::Row> rows, bool showsRegistrar) {
    rows_ = std::move(rows);
    showsRegistrar_ = showsRegistrar;
    const int height = DomainRow::rowHeight(showsRegistrar);
    if (height != rowHeight_) {
        rowHeight_ = height;
    }
    updateGeometry();
    placeRows();
    update();
}

QSize DomainList::sizeHint() const {
    return {240, static_cast<int>(rows_.size()) * rowHeight_};
}

QSize DomainList::minimumSizeHint() const {
    return {2 * sidePadding + 80, sizeHint().height()};
}

std::vector<DomainRow*> DomainList::builtRows() const {
    std::vector<DomainRow*> rows;
    for (const auto& [key, row] : built_) {
        rows.push_back(row);
    }
    // built_ is a hash map without a useful order, so the rows are sorted by their position.
    std::ranges::sort(rows, [](const DomainRow* a, const DomainRow* b) { return a->y() < b->y(); });
    return rows;
}

void DomainList::paintEvent(QPaintEvent* event) {
    if (rows_.empty()) {
        return;
    }
    // A long list's card is far taller than the screen, and rasterising its whole rounded outline on
    // every paint would cost more than the rows. The card is drawn over the painted band only, grown
    // by more than a corner so the band's own ends (and their false corners) fall outside the clip.
    const QRect painted = event->rect() & exposedRect();
    if (painted.isEmpty()) {
        return;
    }
    const int margin = static_cast<int>(Tokens::Radius::card) + 2;
    // With a margin of 14, a painted band from 1000 to 1100 gives a card from 986 to 1114.
    // Intersecting with rect() stops it at the list's real top and bottom, where the rounded
    // corners do belong.
    const QRect band = rect() & QRect(0, painted.top() - margin, width(), painted.height() + 2 * margin);
    QPainter painter(this);
    painter.setClipRect(painted);
    painter.setRenderHint(QPainter::Antialiasing);
    glassCard(painter, band, palette());
}

// The area is moved into each ancestor's coordinates and clipped there, while offset sums the
// moves so that the result can be brought back. A long list at y -500 in a viewport 300 high is
// clipped to 0 to 299 there, which is 500 to 799 in the list. A list that is not visible gives an
// empty rectangle, so no rows are built for it.
QRect DomainList::exposedRect() const {
    if (!isVisible()) {
        return {};
    }
    QRect area = rect();
    QPoint offset;
    const QWidget* widget = this;
    while (!widget->isWindow() && widget->parentWidget() != nullptr) {
        offset += widget->pos();
        area.translate(widget->pos());
        widget = widget->parentWidget();
        area &= widget->rect();
        if (area.isEmpty()) {
            return {};
        }
    }
    return area.translated(-offset);
}

// The chain runs from the parent up to and including the window. An unchanged chain is left alone,
// so repeated shows do not reinstall the filters. The stored pointers turn null when an ancestor
// is destroyed, hence the check before a filter is removed.
void DomainList::watchAncestors() {
    std::vector<QWidget*> chain;
    for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
        chain.push_back(widget);
        if (widget->isWindow()) {
            break;
        }
    }
    const bool same = chain.size() == watched_.size() &&
                      std::equal(chain.begin(), chain.end(), watched_.begin(),
                                 [](QWidget* a, const QPointer<QWidget>& b) { return a == b.data(); });
    if (same) {
        return;
    }
    for (const auto& widget : watched_) {
        if (widget) {
            widget->removeEventFilter(this);
        }
    }
    watched_.assign(chain.begin(), chain.end());
    for (QWidget* widget : chain) {
        widget->installEventFilter(this);
    }
}

bool DomainList::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        placeRows();
        break;
    // An ancestor that moves to another parent changes the chain above it, so the filters are
    // renewed before the rows are placed.
    case QEvent::ParentChange:
        watchAncestors();
        placeRows();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DomainList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRows();
}

void DomainList::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeRows();
}

void DomainList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchAncestors();
    placeRows();
}

void DomainList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        watchAncestors();
    }
}

void DomainList::placeRows() {
    const QRect exposed = exposedRect();
    size_t first = 0;
    size_t last = 0; // one past
    if (!exposed.isEmpty() && rowHeight_ > 0 && !rows_.empty()) {
        // With rows 40 high and 500 to 799 exposed, top is 12 - 2 = 10 and bottom is 19 + 1 + 2 =
        // 22, so rows 10 to 21 are built. Both ends are then clamped to the number of rows.
        const int top = std::max(0, exposed.top() / rowHeight_ - overscanRows);
        const int bottom = exposed.bottom() / rowHeight_ + 1 + overscanRows;
        first = std::min(rows_.size(), static_cast<size_t>(top));
        last = std::min(rows_.size(), static_cast<size_t>(std::max(bottom, 0)));
    }

    // Keys of the rows wanted, told apart by occurrence should a registrar list a domain twice.
    std::vector<std::string> keys;
    keys.reserve(last - first);
    std::unordered_map<std::string, int> seen;
    for (size_t i = first; i < last; ++i) {
        std::string key = rows_[i].entry->id();
        // The first occurrence keeps the plain id and the next ones get a separator and their
        // count, so an id met twice gives two different keys and two widgets.
        if (const int n = seen[key]++; n > 0) {
            key += '\x1f' + std::to_string(n);
        }
        keys.push_back(std::move(key));
    }

    // Rows whose entry is still wanted are moved out of built_ first, so what remains there has
    // left the window and can become spare. Handing out spares before this step could give an
    // entry a different widget and lose its hover state.
    std::unordered_map<std::string, DomainRow*> kept;
    for (const std::string& key : keys) {
        if (auto found = built_.find(key); found != built_.end()) {
            kept.emplace(key, found->second);
            built_.erase(found);
        }
    }
    for (auto& [key, row] : built_) {
        row->hide();
        spare_.push_back(row);
    }
    built_ = std::move(kept);

    const int width = std::max(0, this->width() - 2 * sidePadding);
    for (size_t i = first; i < last; ++i) {
        const std::string& key = keys[i - first];
        const DomainsBoardModel::Row& source = rows_[i];
        // The closure owns copies of the callback and of the domain, so it does not depend on the
        // board's entry staying alive.
        auto toggle = [onToggle = onToggle_, domain = source.entry->domain] {
            if (onToggle) {
                onToggle(domain);
            }
        };
        DomainRow* row = nullptr;
        if (auto found = built_.find(key); found != built_.end()) {
            row = found->second;
        } else if (!spare_.empty()) {
            row = spare_.back();
            spare_.pop_back();
            built_.emplace(key, row);
        } else {
            // The callback is left empty here because set() supplies it just below, as it does for
            // kept and reused rows.
            row = new DomainRow(*source.entry, showsRegistrar_, acknowledged_, {}, this);
            built_.emplace(key, row);
        }
        row->set(*source.entry, source.daysLeft, showsRegistrar_, acknowledged_, std::move(toggle));
        row->setGeometry(sidePadding, static_cast<int>(i) * rowHeight_, width, rowHeight_);
        // isHidden() tells whether the row itself is hidden, as new and spare rows are; a kept row
        // needs no call.
        if (row->isHidden()) {
            row->show();
        }
    }
}

} // namespace tw::detail
