// Picker widgets: the preset column, the summary line with month paging, the month grids and the
// footer. Every input goes to the model and the whole picker redraws from it at once; nothing is
// animated.
#include "DesignSystem/DateRangePicker/DateRangePicker.hpp"

#include "AppKit/Appearance.hpp"
#include "Config/SpendWindow.hpp"
#include "DesignSystem/DateRangePicker/DateRangePickerModel.hpp"
#include "DesignSystem/DateRangePicker/MonthGrid.hpp"
#include "DesignSystem/Divider.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tw {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A preset of the full form's column: its title on the left, an accent tint behind the row whose
// window is in force. No hover effect.
class PresetColumnRow final : public QAbstractButton {
public:
    // isOn is fixed for the row's life. The column is built once and refresh() leaves it alone, so
    // the tint marks the window in force when the picker opened.
    PresetColumnRow(const QString& title, bool isOn, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , isOn_(isOn) {
        setText(title);
        setAccessibleName(title);
        setFont(Tokens::Typography::body());
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    bool isOn() const { return isOn_; }

    // The 16 and 10 px are twice the 8 and 5 px insets that paintEvent takes off each side, so the
    // two must change together. Rounding up keeps a fractional text width from clipping the title:
    // 61.3 px of text asks for 78 px.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 16)),
                static_cast<int>(std::ceil(metrics.height() + 10))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (isOn_) {
            detail::Shapes::fill(painter, rect(), 5,
                                 Tokens::Colors::withOpacity(Appearance::accentColor(palette()), 0.18));
        }
        painter.setFont(font());
        painter.setPen(Tokens::Colors::primary(palette()));
        painter.drawText(QRectF(rect()).adjusted(8, 5, -8, -5), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
    }

private:
    bool isOn_;
};

// A month-paging arrow: the symbol alone, dimmed while disabled.
class SymbolButton final : public QAbstractButton {
public:
    // The pointer is stored, not the characters, so the symbol name must outlive the button. The
    // callers pass string literals, which do.
    SymbolButton(const char* symbol, const QString& tooltip, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , symbol_(symbol) {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        constexpr double pointSize = 12;
        const QColor ink = isEnabled() ? Tokens::Colors::primary(palette()) : Tokens::Colors::tertiaryText(palette());
        // The image is requested at the screen's pixel ratio and then drawn into a square measured
        // in logical pixels, so the arrow stays sharp on high-density screens and centred in the
        // button.
        const QImage image = SymbolTable::image(symbol_, pointSize, ink, SymbolWeight::semibold, devicePixelRatioF());
        const double side = SymbolTable::boxSize(pointSize);
        const QPointF centre = QRectF(rect()).center();
        painter.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), image);
    }

private:
    const char* symbol_;
};

// "Cancel" and "Apply" at the small control size.
QPushButton* smallButton(const QString& title) {
    auto* button = new QPushButton(title);
    QFont font = Tokens::Typography::body();
    font.setPixelSize(11);
    button->setFont(font);
    // In a dialog, a focused auto-default button takes over Return. With that off, tabbing to
    // "Cancel" does not take the default role from "Apply".
    button->setAutoDefault(false);
    return button;
}

// Wraps content in a box that adds side insets. The layout makes the box the parent of content, so
// deleting the box deletes both.
QWidget* padded(QWidget* content, int left, int right) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(left, 0, right, 0);
    layout->addWidget(content);
    return box;
}

} // namespace

// The order matters: the model exists before the sections are built from it, its opening step runs
// before the first drawing, and refresh() comes last because it uses the labels, buttons and grids
// that buildCalendarSection() creates.
DateRangePicker::DateRangePicker(const SpendWindow& current, bool compact, Date now,
                                 std::function<void(const SpendWindow&)> onPick, std::function<void()> onCancel,
                                 QWidget* parent)
    : QWidget(parent)
    , model_(std::make_unique<DateRangePickerModel>(current, compact, now))
    , onPick_(std::move(onPick))
    , onCancel_(std::move(onCancel)) {
    model_->startOnTheCurrentRange();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Neither stretched nor squeezed by the container: always the size its content asks for.
    row->setSizeConstraint(QLayout::SetFixedSize);
    if (!compact) {
        row->addWidget(buildPresetColumn());
        row->addWidget(new detail::Divider(Qt::Vertical));
    }
    row->addWidget(buildCalendarSection(), 0, Qt::AlignTop);
    refresh();
}

// Defined here, where DateRangePickerModel is a complete type. The header has a forward
// declaration, which is not enough for unique_ptr to delete the model.
DateRangePicker::~DateRangePicker() = default;

QWidget* DateRangePicker::buildPresetColumn() {
    auto* column = new QWidget;
    column->setFixedWidth(150);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(1);
    for (const auto& preset : model_->presetRows()) {
        auto* button = new PresetColumnRow(qt(preset.title), preset.isOn);
        // The window is captured by value because the preset rows are a temporary list that is
        // gone after the loop. A preset goes straight to onPick_ and leaves the model's anchor and
        // months untouched.
        connect(button, &QAbstractButton::clicked, this, [this, window = preset.window] {
            if (onPick_) {
                onPick_(window);
            }
        });
        layout->addWidget(button);
        presets_.push_back(button);
    }
    layout->addSpacing(4);
    layout->addWidget(new detail::Divider(Qt::Horizontal));
    layout->addSpacing(4);
    layout->addWidget(padded(new detail::TokenLabel(QStringLiteral("Custom range"), Tokens::Typography::body(),
                                                    Tokens::Colors::secondaryText),
                             8, 8));
    auto* hint = new detail::TokenLabel(QStringLiteral("Pick a start, then an end."), Tokens::Typography::caption(),
                                        Tokens::Colors::tertiaryText);
    hint->setWordWrap(true);
    layout->addWidget(padded(hint, 8, 8));
    layout->addStretch(1);
    return column;
}

QWidget* DateRangePicker::buildCalendarSection() {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* summary = new QHBoxLayout;
    summary->setSpacing(4);
    earlier_ = new SymbolButton("chevron.left", QStringLiteral("Earlier months"));
    later_ = new SymbolButton("chevron.right", QStringLiteral("Later months"));
    summary_ = new detail::TokenLabel(QString(), Tokens::Typography::body(), Tokens::Colors::primary);
    summary_->setAlignment(Qt::AlignCenter);
    // The line can be longer than one month is wide; it wraps rather than widening the picker.
    summary_->setWordWrap(true);
    // The Ignored policy takes the label's own width out of the size calculation. The stretch of 1
    // then gives it whatever lies between the two arrows, so the months set the width of the
    // section.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summary->addWidget(earlier_);
    summary->addWidget(summary_, 1);
    summary->addWidget(later_);
    connect(earlier_, &QAbstractButton::clicked, this, [this] {
        model_->showEarlierMonths();
        refresh();
    });
    connect(later_, &QAbstractButton::clicked, this, [this] {
        model_->showLaterMonths();
        refresh();
    });
    column->addLayout(summary);

    auto* months = new QHBoxLayout;
    months->setSpacing(16);
    // The number of months depends on the form alone: one when compact, two otherwise. The grids
    // are therefore created once, and paging gives the same grids new months.
    for (size_t i = 0; i < model_->months().size(); ++i) {
        auto* grid = new MonthGrid([this](Date day) { tap(day); }, [this](std::optional<Date> day) { hover(day); });
        months->addWidget(grid, 0, Qt::AlignTop);
        grids_.push_back(grid);
    }
    column->addLayout(months);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    cancel_ = smallButton(QStringLiteral("Cancel"));
    apply_ = smallButton(QStringLiteral("Apply"));
    apply_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel_) {
            onCancel_();
        }
    });
    connect(apply_, &QPushButton::clicked, this, [this] { applyRange(); });
    // Return is the window's default action wherever the picker stands (a popover, a sheet), with
    // or without a focused control inside it. A disabled "Apply" ignores it.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, apply_, &QPushButton::click);
    }
    footer->addWidget(cancel_);
    footer->addWidget(apply_);
    column->addLayout(footer);
    return section;
}

// The first click on a day anchors it and yields no window; the second yields the range. That
// second click also clears the anchor, so the refresh shows the opening window's state again, not
// the range just picked. The callback runs last because the caller may close the picker from it;
// nothing here reads the picker afterwards.
void DateRangePicker::tap(Date day) {
    const auto picked = model_->tap(day);
    refresh();
    if (picked && onPick_) {
        onPick_(*picked);
    }
}

// Runs for each report of the pointer entering or leaving an enabled day. An absent day leaves the
// model as it was, so the refresh then draws the same preview again.
void DateRangePicker::hover(const std::optional<Date>& day) {
    model_->hover(day);
    refresh();
}

void DateRangePicker::applyRange() {
    // apply() changes nothing in the model, so no refresh follows. The window test covers a
    // rolling window with no day chosen yet, the state in which refresh() disables "Apply".
    if (const auto window = model_->apply(); window && onPick_) {
        onPick_(*window);
    }
}

// Brings the widgets in line with the model and must follow each change to it. It is cheap enough
// to run on pointer movement: a grid keeps its cells while its month is unchanged, and a cell
// repaints only when its look differs.
void DateRangePicker::refresh() {
    summary_->setText(qt(model_->pendingLabel()));
    apply_->setEnabled(model_->pendingRange().has_value());
    // Paging has an upper limit but no lower one, so the earlier arrow stays enabled.
    later_->setEnabled(!model_->isShowingLatestMonth());
    const auto months = model_->months();
    const auto selection = model_->pendingRange();
    const Date today = model_->today();
    for (size_t i = 0; i < grids_.size() && i < months.size(); ++i) {
        // The month goes first, since it may replace the cells; the selection then gives the new
        // cells their looks. Today is passed twice, once as the current day and once as the last
        // day that takes input, the same limit isSelectable() applies.
        grids_[i]->setMonth(months[i], model_->calendar());
        grids_[i]->setSelection(selection, today, today);
    }
}

} // namespace tw
