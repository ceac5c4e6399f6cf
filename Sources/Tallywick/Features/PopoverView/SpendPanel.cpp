// Spend panel binding. Cells and rows are updated in place while their shape stays the same, so
// figures roll instead of being rebuilt, and a pressed row is never deleted under its own click.
#include "Features/PopoverView/SpendPanel.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "AppKit/Appearance.hpp"
#include "DesignSystem/Animator.hpp"
#include "DesignSystem/CostSparkline.hpp"
#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/MetricCell.hpp"
#include "DesignSystem/MonospacedDigits.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/SpendWindow/WindowPill.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/CardSymbol.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr double chartHeight = 46;
constexpr double rowVerticalPadding = 5;
constexpr double rowHorizontalPadding = 8;
constexpr double symbolPointSize = 8;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A hairline in the separator colour at a share of its opacity, inset at both ends.
class Rule : public QWidget {
public:
    Rule(double opacity, QWidget* parent = nullptr)
        : QWidget(parent)
        , opacity_(opacity) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The separator is the primary colour at 0.25, so the panel's Rule(0.4) is painted at 0.25
        // * 0.4 = 0.1 opacity.
        painter.fillRect(rect(), Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), 0.25 * opacity_));
    }

private:
    double opacity_;
};

// The rounded ground of the metric breakdown.
class BreakdownGround : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        detail::Shapes::fill(painter, rect(), Tokens::Radius::card, Tokens::Colors::cardBackground(palette()));
    }
};

// The peak label over the chart's corner, on a soft patch of the ground so a tall bar under it
// never makes it unreadable.
class ChartLabel : public detail::TokenLabel {
public:
    ChartLabel()
        : TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText) {
        setContentsMargins(4, 0, 4, 1);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Under redaction the patch is left out and the base class paints alone.
        if (!LoadingRedaction::appliesTo(this)) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The patch has to match what lies around the chart, so it takes the parent's window
            // colour. The label's own palette serves while it has no parent, which lasts until
            // rebuildChart first puts it into the grid.
            const QColor ground = parentWidget() != nullptr ? parentWidget()->palette().color(QPalette::Window)
                                                            : palette().color(QPalette::Window);
            detail::Shapes::fill(painter, rect(), 4, Tokens::Colors::withOpacity(ground, 0.85));
        }
        TokenLabel::paintEvent(event);
    }
};

} // namespace

// One line of the breakdown, painted from its own copy of the model's row. setRow swaps that copy
// while the button lives on, so a click handler must ask row() for the id at the time of the click
// instead of keeping one from when the button was made.
class SpendPanel::MetricRowButton : public QAbstractButton {
public:
    MetricRowButton(SpendPanelModel::MetricRow row, const QColor& accent, QWidget* parent)
        : QAbstractButton(parent) {
        // sizeHint and paintEvent both measure with font(), so setting it here keeps the row's
        // height and its drawing in step.
        setFont(Tokens::Typography::caption());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setRow(std::move(row), accent);
    }

    void setRow(SpendPanelModel::MetricRow row, const QColor& accent) {
        // The parameter is moved from here, so everything below has to read row_. Tooltip, cursor
        // and accessible name are derived anew on each call, because a reused button may go from
        // chartable to not chartable, or take on another value.
        row_ = std::move(row);
        accent_ = accent;
        setToolTip(CardSymbol::plainToolTip(row_.tooltip));
        setCursor(row_.chartable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAccessibleName(qt(row_.title) + QStringLiteral(", ") + qt(row_.value));
        setCheckable(false);
        update();
    }

    const SpendPanelModel::MetricRow& row() const { return row_; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // The height is binding, since the vertical policy is Fixed, while 200 is a mere wish that
        // the Expanding width overrides. A font 14.2 high gives 14.2 + 2 * 5 = 24.2, rounded up to
        // 25 so that the text is not cut.
        return {200, static_cast<int>(std::ceil(metrics.height() + 2 * rowVerticalPadding))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        if (row_.charted && parentWidget() != nullptr) {
            // The highlight keeps to the breakdown's rounded corners.
            QPainterPath clip;
            // The ground's rectangle is shifted by minus this row's position to bring it into the
            // row's coordinates. For a row at y = 25 it starts at y = -25, so the fill is rounded
            // just where the row meets the ground's corners.
            clip.addRoundedRect(QRectF(parentWidget()->rect()).translated(-QPointF(pos())), Tokens::Radius::card,
                                Tokens::Radius::card);
            painter.setClipPath(clip);
            painter.fillRect(rect(), Tokens::Colors::withOpacity(accent_, 0.1));
            painter.setClipping(false);
        }
        // The rows are stacked without spacing, so the divider is drawn inside the row's own
        // bottom pixel. Its opacity is 0.25 * 0.35 = 0.0875.
        if (row_.dividerAfter) {
            painter.fillRect(QRectF(rowHorizontalPadding, height() - 1, width() - 2 * rowHorizontalPadding, 1),
                             Tokens::Colors::withOpacity(Tokens::Colors::primary(pal), 0.25 * 0.35));
        }
        const QRectF content = QRectF(rect()).adjusted(rowHorizontalPadding, rowVerticalPadding, -rowHorizontalPadding,
                                                       -rowVerticalPadding);
        const bool redacted = LoadingRedaction::appliesTo(this);
        double x = content.left();
        // x moves on only when a symbol is drawn. Rows that cannot be charted, and redacted rows,
        // start their title at the left padding.
        if (row_.chartable && !redacted) {
            const QColor ink =
                row_.charted ? Tokens::Colors::readableProvider(accent_, pal) : Tokens::Colors::tertiaryText(pal);
            const QImage image = SymbolTable::image(row_.charted ? "chart.bar.fill" : "chart.bar", symbolPointSize, ink,
                                                    SymbolWeight::regular, devicePixelRatioF());
            // This size is the pixel size divided by the image's own pixel ratio. An image 20
            // pixels wide with ratio 2 takes up 10 units, which is what the drawing and the step
            // of x must use.
            const QSizeF size = image.deviceIndependentSize();
            painter.drawImage(QRectF(QPointF(x, content.center().y() - size.height() / 2), size), image);
            x += size.width() + Tokens::Space::tight;
        }
        const QFont& f = font();
        const QString value = qt(row_.value);
        const double valueWidth = detail::MonospacedDigits::width(f, value);
        // The value keeps its full width and the title gets what is left, less a gap of 8. With
        // content ending at 192, a value 40 wide and x at 24, that is 192 - 40 - 8 - 24 = 120. In
        // a very narrow row the sum goes below zero, hence the floor at 0.
        const QRectF titleRect(x, content.top(), std::max(0.0, content.right() - valueWidth - 8 - x), content.height());
        const QString title = QFontMetricsF(f).elidedText(qt(row_.title), Qt::ElideRight, titleRect.width());
        if (redacted) {
            LoadingRedaction::paintPlaceholder(painter, titleRect, f, title, Qt::AlignLeft | Qt::AlignVCenter, false,
                                               Tokens::Colors::primary(pal));
            LoadingRedaction::paintPlaceholder(painter, content, f, value, Qt::AlignRight | Qt::AlignVCenter, false,
                                               Tokens::Colors::primary(pal));
            // Leaving here keeps the real title and value from being drawn over their
            // placeholders.
            return;
        }
        painter.setFont(f);
        painter.setPen(row_.charted ? Tokens::Colors::primary(pal) : Tokens::Colors::secondaryText(pal));
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        painter.setPen(Tokens::Colors::primary(pal));
        const QFontMetricsF metrics(f);
        // The value is placed by its baseline, unlike the title, which is centred by alignment
        // flags. With ascent 11 and descent 3 the baseline lies 4 below the centre, which centres
        // the value too and keeps both level.
        const double baseline = content.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        detail::MonospacedDigits::draw(painter, QPointF(content.right() - valueWidth, baseline), f, value);
    }

private:
    SpendPanelModel::MetricRow row_;
    QColor accent_;
};

// Builds the parts that last as long as the panel, in the order they appear from top to bottom.
// Cells, sparkline and rows are missing here because they depend on the model. refresh() fills
// them in and touches every part made above it, so it has to stay the last step.
SpendPanel::SpendPanel(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , inputs_(std::move(inputs))
    , chartFade_(new detail::Animator(this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Tokens::Space::small));
    stack->addWidget(new Rule(0.4));

    pillRow_ = new QWidget;
    auto* pillLayout = new QHBoxLayout(pillRow_);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    pillLayout->setSpacing(static_cast<int>(Tokens::Space::tight));
    const Date now = Clock::now();
    const Calendar calendar = Calendar::tallywick();
    // The callback is looked up when a window is chosen, so one handed over later by setInputs is
    // used without rebuilding the pill. A choice does not change inputs_.selectedWindow here; the
    // owner answers with new inputs.
    pill_ = new WindowPill(qt(inputs_.selectedWindow.shortTitle(now, calendar)), inputs_.selectedWindow,
                           SpendWindow::presets(now, calendar), [this](const SpendWindow& window) {
                               if (inputs_.onSelectWindow) {
                                   inputs_.onSelectWindow(window);
                               }
                           });
    pillLayout->addWidget(pill_);
    pillLayout->addStretch(1);
    stack->addWidget(pillRow_);

    cellsBox_ = new QWidget;
    cellRows_ = new QVBoxLayout(cellsBox_);
    cellRows_->setContentsMargins(0, 0, 0, 0);
    cellRows_->setSpacing(static_cast<int>(Tokens::Space::small));
    stack->addWidget(cellsBox_);

    chartBox_ = new QWidget;
    chartLayout_ = new QGridLayout(chartBox_);
    chartLayout_->setContentsMargins(0, 0, 0, 0);
    chartLabel_ = new ChartLabel;
    stack->addWidget(chartBox_);

    breakdownHeader_ =
        new detail::TokenLabel(QString(), Tokens::Typography::captionStrong(), Tokens::Colors::secondaryText);
    stack->addWidget(breakdownHeader_);
    breakdown_ = new BreakdownGround;
    auto* rows = new QVBoxLayout(breakdown_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The frame carries the small gap above the ground. A margin on breakdown_ itself would be
    // painted over, since the ground fills its whole rect. Hiding the frame in rebuildRows removes
    // the gap together with the rows.
    breakdownFrame_ = new QWidget;
    auto* frameLayout = new QVBoxLayout(breakdownFrame_);
    frameLayout->setContentsMargins(0, static_cast<int>(Tokens::Space::hair), 0, 0);
    frameLayout->addWidget(breakdown_);
    stack->addWidget(breakdownFrame_);

    auto* foot = new QWidget;
    auto* footLayout = new QVBoxLayout(foot);
    footLayout->setContentsMargins(0, 0, 0, 0);
    footLayout->setSpacing(1);
    topLabel_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText);
    footnote_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText);
    footnote_->setWordWrap(true);
    footLayout->addWidget(topLabel_);
    footLayout->addWidget(footnote_);
    stack->addWidget(foot);

    refresh();
}

SpendPanel::~SpendPanel() = default;

void SpendPanel::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    // The title and the presets are worked out from the current time, so they are made again with
    // each set of inputs. Otherwise a long-lived panel would keep those from the moment it was
    // built. The pill is updated even while its row is hidden, ready for a callback to arrive.
    const Date now = Clock::now();
    const Calendar calendar = Calendar::tallywick();
    pill_->setTitle(qt(inputs_.selectedWindow.shortTitle(now, calendar)));
    pill_->setCurrent(inputs_.selectedWindow);
    pill_->setPresets(SpendWindow::presets(now, calendar));
    refresh();
}

WindowPill* SpendPanel::pill() const {
    // isHidden() reflects the explicit setVisible() call in refresh(). isVisible() would also be
    // false while the panel or its window is not on screen, and the pill would then wrongly count
    // as absent.
    return pillRow_->isHidden() ? nullptr : pill_;
}

std::vector<QAbstractButton*> SpendPanel::metricButtons() const {
    return {rows_.begin(), rows_.end()};
}

void SpendPanel::refresh() {
    // The rebuild steps below read model_, so it must be made first. chartedMetricID_ goes in as
    // it stands and is not cleared when the model cannot chart it.
    model_ = SpendPanelModel::make(inputs_.spend, inputs_.side, chartedMetricID_, Calendar::tallywick());
    pillRow_->setVisible(static_cast<bool>(inputs_.onSelectWindow));
    rebuildCells();
    rebuildChart();
    rebuildRows();
    if (model_.breakdownHeader) {
        breakdownHeader_->setText(qt(*model_.breakdownHeader));
    }
    breakdownHeader_->setVisible(model_.breakdownHeader.has_value());
    topLabel_->setVisible(model_.topLabelLine.has_value());
    if (model_.topLabelLine) {
        const QString line = qt(*model_.topLabelLine);
        topLabel_->setText(line);
        topLabel_->setToolTip(CardSymbol::plainToolTip(*model_.topLabelLine));
    }
    footnote_->setText(qt(model_.footnote));
}

void SpendPanel::rebuildCells() {
    // The shape covers the number of rows and cells, their labels and their emphasis, because the
    // update below changes nothing but values. Going from 7 to 30 days turns "7d total" into "30d
    // total", so the cells are rebuilt; a new amount under the same label is not a new shape.
    bool sameShape = shownCells_.size() == model_.cellRows.size() && !cells_.empty();
    for (size_t r = 0; sameShape && r < model_.cellRows.size(); ++r) {
        sameShape = shownCells_[r].size() == model_.cellRows[r].size();
        for (size_t c = 0; sameShape && c < model_.cellRows[r].size(); ++c) {
            sameShape = shownCells_[r][c].label == model_.cellRows[r][c].label &&
                        shownCells_[r][c].emphasis == model_.cellRows[r][c].emphasis;
        }
    }
    if (sameShape) {
        // cells_ is one flat list filled row by row, so this loop must walk the model in the same
        // order. With two rows of two cells, index 2 is the first cell of the second row.
        size_t index = 0;
        for (const auto& row : model_.cellRows) {
            for (const auto& cell : row) {
                cells_[index++]->setValue(qt(cell.value));
            }
        }
        shownCells_ = model_.cellRows;
        return;
    }
    // takeAt() hands over the layout item but not its widget's deletion, so both are deleted here.
    // Deleting a line also deletes the cells inside it, which leaves cells_ with dangling pointers
    // until it is cleared below.
    while (QLayoutItem* item = cellRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    cells_.clear();
    for (const auto& row : model_.cellRows) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(static_cast<int>(Tokens::Space::small));
        for (const auto& cell : row) {
            auto* widget = new MetricCell(qt(cell.label), qt(cell.value), cell.emphasis);
            layout->addWidget(widget, 1, Qt::AlignTop);
            cells_.push_back(widget);
        }
        cellRows_->addWidget(line);
    }
    shownCells_ = model_.cellRows;
    // Containers cache their children's sizes until told; a rebuilt shape must reach the card at once.
    cellsBox_->updateGeometry();
}

void SpendPanel::rebuildChart() {
    chartBox_->setVisible(model_.chart.has_value());
    // The sparkline and shownChart_ are kept while the box is hidden, so the same chart coming
    // back needs no new widget.
    if (!model_.chart) {
        return;
    }
    chartLabel_->setText(qt(model_.chart->label));
    // An equal chart keeps its sparkline, so a refresh with unchanged figures neither replaces it
    // nor cuts off a running fade. Code that needs a new one for the same series has to reset
    // shownChart_ first, as changeEvent does.
    if (sparkline_ != nullptr && shownChart_ == model_.chart) {
        return;
    }
    // The sparkline takes its series when it is built, so a new series is a new sparkline.
    delete sparkline_;
    sparkline_ =
        new CostSparkline(model_.chart->daily, chartHeight, Tokens::Colors::readableProvider(inputs_.accent, palette()),
                          model_.chart->unit, model_.chart->currency);
    chartLayout_->addWidget(sparkline_, 0, 0);
    chartLayout_->addWidget(chartLabel_, 0, 0, Qt::AlignTop | Qt::AlignRight);
    // Both widgets share one grid cell. The new sparkline is the younger child and would otherwise
    // be stacked above the label.
    chartLabel_->raise();
    shownChart_ = model_.chart;
    // press() sets this flag, so charts replaced by new inputs or a palette change appear at once.
    // It is cleared before the fade so that it counts for one chart.
    if (fadeNextChart_) {
        fadeNextChart_ = false;
        fadeIn(sparkline_);
    }
}

void SpendPanel::fadeIn(CostSparkline* chart) {
    // A chosen series fades in with the number motion; under Reduce Motion it simply appears.
    auto* effect = new QGraphicsOpacityEffect(chart);
    effect->setOpacity(0);
    chart->setGraphicsEffect(effect);
    // rebuildChart may delete this sparkline while the animation is still running. The guarded
    // pointer then becomes null and the remaining steps do nothing.
    QPointer<CostSparkline> target = chart;
    chartFade_->run(Tokens::Motion::respecting(AccessibilitySettings::reduceMotion(), Tokens::Motion::number()),
                    [target](double progress) {
                        if (!target) {
                            return;
                        }
                        // Removing the effect also deletes it, and the chart is from then on
                        // painted directly at full opacity. Should another step follow,
                        // graphicsEffect() is null and the cast below skips it.
                        if (progress >= 1.0) {
                            target->setGraphicsEffect(nullptr);
                            return;
                        }
                        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(target->graphicsEffect())) {
                            fade->setOpacity(std::clamp(progress, 0.0, 1.0));
                        }
                    });
}

bool SpendPanel::isChartFading() const {
    return chartFade_->isRunning();
}

void SpendPanel::rebuildRows() {
    breakdownFrame_->setVisible(!model_.metricRows.empty());
    // Ids are compared position by position, so reordered rows count as different and are rebuilt.
    bool sameIDs = rows_.size() == model_.metricRows.size();
    for (size_t i = 0; sameIDs && i < rows_.size(); ++i) {
        sameIDs = rows_[i]->row().id == model_.metricRows[i].id;
    }
    if (sameIDs) {
        // A press ends up here: it changes which row is charted but not the ids, so the clicked
        // button is still alive when its signal returns. Rebuilding the rows in this case would
        // delete the sender inside its own click.
        for (size_t i = 0; i < rows_.size(); ++i) {
            rows_[i]->setRow(model_.metricRows[i], inputs_.accent);
        }
        return;
    }
    for (MetricRowButton* row : rows_) {
        delete row;
    }
    rows_.clear();
    for (const auto& row : model_.metricRows) {
        auto* button = new MetricRowButton(row, inputs_.accent, breakdown_);
        breakdown_->layout()->addWidget(button);
        // The id is read from the button at click time, because setRow may have replaced the row
        // since the connection was made.
        connect(button, &QAbstractButton::clicked, this, [this, button] { press(button->row().id); });
        rows_.push_back(button);
    }
    breakdown_->updateGeometry();
}

void SpendPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && sparkline_ != nullptr) {
        // The sparkline keeps the colour it was built with; an appearance change needs a new one.
        shownChart_.reset();
        rebuildChart();
    }
}

void SpendPanel::press(const std::string& id) {
    // id refers to the string inside the pressed button's row, which refresh() overwrites through
    // setRow. It must therefore not be used after that call.
    for (const auto& row : model_.metricRows) {
        if (row.id == id) {
            const auto next = SpendPanelModel::toggled(chartedMetricID_, row);
            // A row that cannot be charted leaves the id unchanged, so nothing fades and the
            // refresh shows the same chart.
            fadeNextChart_ = next != chartedMetricID_;
            chartedMetricID_ = next;
            break;
        }
    }
    refresh();
}

} // namespace tw
