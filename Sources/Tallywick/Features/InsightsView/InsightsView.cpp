// The insight rows and the chart above them.
#include "Features/InsightsView/InsightsView.hpp"

#include "DesignSystem/Tokens.hpp"
#include "Features/InsightsView/LedgerChart.hpp"
#include "DesignSystem/ElidedLabel.hpp"
#include "Features/OverviewView/OverviewPalette.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tw {
namespace {

// The finding's symbol at 10 px semibold, centred on an 18 px circle of its colour at 0.14.
class SymbolBadge : public QWidget {
public:
    explicit SymbolBadge(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(18, 18);
    }

    void setSymbol(std::string symbol, detail::OverviewColor color) {
        symbol_ = std::move(symbol);
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = detail::OverviewPalette::color(color_, palette());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::Colors::withOpacity(ink, 0.14));
        painter.drawEllipse(QRectF(rect()));
        const QImage image = SymbolTable::image(symbol_, 10, ink, SymbolWeight::semibold, devicePixelRatioF());
        // Without an image for the name, the badge stays a plain tinted circle.
        if (image.isNull()) {
            return;
        }
        const double side = SymbolTable::boxSize(10);
        // The floating-point rectangle has its centre at (9, 9). The integer QRect::center() would
        // give (8, 8) and shift the symbol up and to the left.
        const QPointF centre = QRectF(rect()).center();
        painter.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), image);
    }

private:
    std::string symbol_;
    detail::OverviewColor color_ = detail::OverviewColor::secondaryText;
};

} // namespace

InsightsView::InsightsView(const PortfolioInsights& insights, std::vector<detail::InsightWording> rows, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The chart goes into the column first, and setInsights() only appends rows, so it stays on
    // top through all later updates.
    chart_ = new LedgerChart(insights.days, this);
    column->addWidget(chart_);
    setInsights(insights, std::move(rows));
}

// Matches the number of row widgets to the findings first and then writes all the texts, so
// existing rows are reused by position. Going from three findings to one deletes the last two rows
// and rewrites the first.
void InsightsView::setInsights(const PortfolioInsights& insights, std::vector<detail::InsightWording> rows) {
    chart_->setDays(insights.days);
    chart_->setVisible(insights.hasChart());
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (rows_.size() > rows.size()) {
        // Deleting the box also deletes its badge and label, which are its children, and takes it
        // out of the column. The entry is dropped right after, so no dangling pointers stay in
        // rows_.
        delete rows_.back().box;
        rows_.pop_back();
    }
    while (rows_.size() < rows.size()) {
        Row row;
        row.box = new QWidget(this);
        auto* line = new QHBoxLayout(row.box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        row.symbol = new SymbolBadge(row.box);
        row.sentence = new detail::ElidedLabel(
            QString(), Tokens::Typography::caption(),
            [](const QPalette& p) { return Tokens::Colors::secondaryText(p); }, row.box);
        line->addWidget(row.symbol, 0, Qt::AlignVCenter);
        line->addWidget(row.sentence, 1, Qt::AlignVCenter);
        column->addWidget(row.box);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The header knows the badge only as a QWidget because its class is local to this file.
        // The cast holds as long as the loop above is the one place that fills `symbol`, and it
        // stores a SymbolBadge.
        static_cast<SymbolBadge*>(rows_[i].symbol)->setSymbol(rows[i].symbol, rows[i].color);
        const QString sentence = QString::fromStdString(rows[i].sentence);
        rows_[i].sentence->setText(sentence);
        // One element for assistive technologies: the sentence says it all.
        rows_[i].box->setAccessibleName(sentence);
    }
    // Moved last, since the loop above still reads the rows. The copy kept here is what
    // sentences() returns, independent of how the labels shorten their text.
    wordings_ = std::move(rows);
}

QColor InsightsView::spendColor() {
    return detail::OverviewPalette::spend();
}

bool InsightsView::showsChart() const {
    // Asks whether the chart itself was hidden by setInsights(). isVisible() would also be false
    // while the window or a parent is not on screen yet.
    return !chart_->isHidden();
}

QStringList InsightsView::sentences() const {
    QStringList texts;
    for (const detail::InsightWording& row : wordings_) {
        texts << QString::fromStdString(row.sentence);
    }
    return texts;
}

} // namespace tw
