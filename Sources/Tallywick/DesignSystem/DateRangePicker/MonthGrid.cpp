// Month grid widgets. Day cells are buttons so that assistive technologies can reach every day by
// its spoken date; they draw themselves from the look the grid model gives them.
#include "DesignSystem/DateRangePicker/MonthGrid.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/DateRangePicker/MonthGridModel.hpp"
#include "DesignSystem/MonospacedDigits.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Foundation/Calendar.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace tw {
namespace {

// Shared by the day cells, the blank cells and the weekday labels, which keeps the columns
// aligned. A week of seven cells is 196 px wide.
constexpr int cellWidth = 28;
constexpr int cellHeight = 26;
constexpr double cellRadius = 5;

// A day button whose appearance and input both follow look_. It holds no selection state, so
// MonthGrid::setSelection() must give it a look after it is created.
class DayCell final : public QAbstractButton {
public:
    DayCell(Date day, const QString& spoken, std::function<void(Date)> onTap,
            std::function<void(std::optional<Date>)> onHover, QWidget* parent)
        : QAbstractButton(parent)
        , day_(day)
        , onHover_(std::move(onHover)) {
        setFixedSize(cellWidth, cellHeight);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(spoken);
        setFont(Tokens::Typography::body());
        // onTap moves into the click handler, the one place that uses it, while onHover is kept as
        // a member for the two pointer events.
        connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
            if (onTap && look_.enabled) {
                onTap(day_);
            }
        });
    }

    Date day() const { return day_; }

    void setLook(const MonthGridModel::DayLook& look) {
        // A hover refreshes the whole picker, so this runs for each day shown. Stopping on an
        // equal look limits repainting to the days the preview gained or lost.
        if (look == look_) {
            return;
        }
        look_ = look;
        // Disabling the button itself also takes the day out of reach of the keyboard and
        // assistive technologies, not just of the pointer.
        setEnabled(look.enabled);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The opacity applies to what is painted after it: background, ring and number fade
        // together.
        painter.setOpacity(look_.opacity);
        const QRectF cell = rect();
        const QPalette& p = palette();
        const QColor accent = Appearance::accentColor(p);
        switch (look_.background) {
        case MonthGridModel::Background::edgeTile:
            detail::Shapes::fill(painter, cell, cellRadius, accent);
            break;
        case MonthGridModel::Background::band:
            // The band fills the full cell with square corners. Rounding it would leave notches
            // where neighbouring days meet.
            painter.fillRect(cell, Tokens::Colors::withOpacity(accent, 0.16));
            break;
        case MonthGridModel::Background::none:
            break;
        }
        if (look_.ring) {
            detail::Shapes::innerStroke(painter, cell, cellRadius, 1,
                                        Tokens::Colors::withOpacity(Tokens::Colors::secondaryText(p), 0.6));
        }
        QColor ink = Tokens::Colors::primary(p);
        if (look_.numberColor == MonthGridModel::NumberColor::white) {
            ink = Qt::white;
        } else if (look_.numberColor == MonthGridModel::NumberColor::tertiary) {
            ink = Tokens::Colors::tertiaryText(p);
        }
        painter.setPen(ink);
        const QString number = text();
        const QFontMetricsF metrics(font());
        const double width = detail::MonospacedDigits::width(font(), number);
        // drawText-style positions name the baseline, so half the difference between ascent and
        // descent is added to the middle. With an ascent of 12 and a descent of 4 in a 26 px cell,
        // the baseline is at 13 + 4 = 17 and the text spans 5 to 21, centred on 13.
        const QPointF baseline(cell.center().x() - width / 2,
                               cell.center().y() + (metrics.ascent() - metrics.descent()) / 2);
        detail::MonospacedDigits::draw(painter, baseline, font(), number);
    }

    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        // Days that take no input report nothing, so moving over a future day leaves the preview
        // on the last enabled one.
        if (look_.enabled && onHover_) {
            onHover_(day_);
        }
    }

    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        if (look_.enabled && onHover_) {
            onHover_(std::nullopt);
        }
    }

private:
    Date day_;
    std::function<void(std::optional<Date>)> onHover_;
    MonthGridModel::DayLook look_;
};

// Holds the place of a weekday outside the month, so the days that follow stay under their own
// initials.
QWidget* emptyCell() {
    auto* cell = new QWidget;
    cell->setFixedSize(cellWidth, cellHeight);
    return cell;
}

} // namespace

// Kept out of the header so that the model types can stay forward declared there. The widget
// pointers do not own: Qt's parent tree deletes what they point to. calendar and month are empty
// until the first setMonth().
struct MonthGrid::State {
    std::function<void(Date)> onTap;
    std::function<void(std::optional<Date>)> onHover;
    std::optional<Calendar> calendar;
    std::optional<Date> month;
    detail::TokenLabel* title = nullptr;
    QStringList header;
    QVBoxLayout* column = nullptr;
    std::vector<QWidget*> rows;
    std::vector<DayCell*> cells;
};

// Builds the title and the weekday initials, which stay for the grid's life. There are no day rows
// until setMonth() is called.
MonthGrid::MonthGrid(std::function<void(Date)> onTap, std::function<void(std::optional<Date>)> onHover, QWidget* parent)
    : QWidget(parent)
    , state_(std::make_unique<State>()) {
    state_->onTap = std::move(onTap);
    state_->onHover = std::move(onHover);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    state_->column = column;

    state_->title = new detail::TokenLabel(QString(), Tokens::Typography::title(), Tokens::Colors::primary);
    column->addWidget(state_->title);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    for (const std::string& initial :
         MonthGridModel::weekdayInitials(MonthGridModel::veryShortSymbols(), Calendar::firstWeekday())) {
        const QString text = QString::fromStdString(initial);
        state_->header << text;
        auto* label = new detail::TokenLabel(text, Tokens::Typography::caption(), Tokens::Colors::tertiaryText);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(cellWidth);
        headerRow->addWidget(label);
    }
    column->addWidget(header);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Defined here because deleting State needs its full definition.
MonthGrid::~MonthGrid() = default;

void MonthGrid::setMonth(Date month, const Calendar& calendar) {
    const auto monthOf = [&calendar](Date date) {
        return calendar.dateComponents({Calendar::Component::year, Calendar::Component::month}, date);
    };
    // Years and months are compared, not dates, so 3 May and 20 May count as the same month and
    // the cells stay. This keeps a button alive under the pointer while hovers refresh the picker.
    // A different calendar forces a rebuild even for the same month.
    if (state_->calendar == calendar && state_->month && monthOf(*state_->month) == monthOf(month)) {
        return;
    }
    state_->calendar = calendar;
    state_->month = month;
    state_->title->setText(QString::fromStdString(MonthGridModel::monthTitle(month, calendar)));

    for (QWidget* row : state_->rows) {
        // The old row remains a child of the grid until its deferred deletion, so it leaves the
        // layout and is hidden now. Otherwise it would share the space with the new rows.
        state_->column->removeWidget(row);
        // A day may be rebuilt while its own click is being handled; it goes once that is over.
        row->hide();
        row->deleteLater();
    }
    // Cleared at once, ahead of the deferred deletion, so setSelection() and dayButtons() do not
    // reach cells that are about to go.
    state_->rows.clear();
    state_->cells.clear();

    for (const MonthGridModel::Week& week : MonthGridModel::weeks(month, calendar)) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const auto& day : week) {
            if (!day) {
                layout->addWidget(emptyCell());
                continue;
            }
            const auto number = calendar.component(Calendar::Component::day, *day);
            // Each cell receives its own copy of both callbacks, since the originals are needed
            // again for the next cell and the next rebuild.
            auto* cell = new DayCell(*day, QString::fromStdString(MonthGridModel::spokenLabel(*day, calendar)),
                                     state_->onTap, state_->onHover, row);
            cell->setText(number ? QString::number(*number) : QString());
            layout->addWidget(cell);
            state_->cells.push_back(cell);
        }
        state_->column->addWidget(row);
        state_->rows.push_back(row);
    }
}

// Reaches just the cells of the current month, so it must follow setMonth(); before the first
// month it does nothing.
void MonthGrid::setSelection(const std::optional<DayRange>& selection, Date today, Date latest) {
    for (DayCell* cell : state_->cells) {
        cell->setLook(MonthGridModel::look(cell->day(), selection, today, latest));
    }
}

QString MonthGrid::title() const {
    return state_->title->text();
}

QStringList MonthGrid::weekdayHeader() const {
    return state_->header;
}

// The pointers stay valid until setMonth() rebuilds the days, so they should be fetched again
// after paging.
std::vector<QAbstractButton*> MonthGrid::dayButtons() const {
    return {state_->cells.begin(), state_->cells.end()};
}

// Counts the week rows alone, without the title and the weekday header; zero before the first
// setMonth().
int MonthGrid::rowCount() const {
    return static_cast<int>(state_->rows.size());
}

} // namespace tw
