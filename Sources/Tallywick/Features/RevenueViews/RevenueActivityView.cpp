// The Activity tab's widgets, bound to the board.
#include "Features/RevenueViews/RevenueActivityView.hpp"

#include "DesignSystem/RollingNumber.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/RevenueViews/HourlyChart.hpp"
#include "Features/RevenueViews/RevenueFeed.hpp"
#include "Features/RevenueViews/RevenueTintColor.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tw {

namespace {

// Builds the tab's widgets once and then refills them from the stored board. The constructor and
// setBoard both end in apply, which asks RevenueActivityModel for the amount, the change and
// whether to draw the chart, and passes the answers to the child widgets. setClock leaves the
// board alone and goes straight to the chart and the feed.
QFont todayFont() {
    QFont font = QApplication::font();
    font.setPixelSize(30);
    font.setWeight(QFont::Bold);
    return font;
}

// The length is passed along because a string_view need not end in a zero byte.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

// The arrow and percent on a capsule of their colour.
class RevenueActivityView::ChangeBadge final : public QWidget {
public:
    explicit ChangeBadge(QWidget* parent)
        : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setChange(RevenueActivityModel::Change change) {
        change_ = std::move(change);
        // A new percent can be wider or narrower, so the layout must ask for the size again;
        // update alone would repaint at the old size.
        updateGeometry();
        update();
    }
    const RevenueActivityModel::Change& change() const { return change_; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(Tokens::Typography::captionStrong());
        const double symbol = SymbolTable::boxSize(Tokens::Typography::captionStrong().pixelSize());
        // Padding of 6, the symbol box, a gap of 3, the text and padding of 6. paintEvent places
        // symbol and text by the same numbers, so change both together.
        const double width = 6 + symbol + 3 + metrics.horizontalAdvance(text(change_.text)) + 6;
        return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + 4)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = revenueTintColor(change_.tint, palette());
        detail::Shapes::fill(painter, QRectF(rect()), Tokens::Radius::pill, Tokens::Colors::withOpacity(tint, 0.14));
        const QFont& font = Tokens::Typography::captionStrong();
        const double box = SymbolTable::boxSize(font.pixelSize());
        const QImage image = SymbolTable::image(change_.symbol, font.pixelSize(), tint, SymbolWeight::semibold,
                                                painter.device()->devicePixelRatioF());
        // Without an image the symbol's place stays blank and the text does not move.
        if (!image.isNull()) {
            painter.drawImage(QRectF(6, (height() - box) / 2, box, box), image);
        }
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(tint);
        // drawText takes the baseline, not the top. With a height of 20, ascent 12 and descent 4
        // the baseline is 14, so the text spans 2 to 18 and sits centred.
        painter.drawText(QPointF(6 + box + 3, (height() + metrics.ascent() - metrics.descent()) / 2),
                         text(change_.text));
    }

private:
    RevenueActivityModel::Change change_;
};

RevenueActivityView::RevenueActivityView(RevenueBoard board, QWidget* parent)
    : QWidget(parent)
    , board_(std::move(board)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(Tokens::Space::medium));

    auto* todayBlock = new QVBoxLayout;
    todayBlock->setSpacing(static_cast<int>(Tokens::Space::tight));
    todayBlock->addWidget(new detail::TokenLabel(text(RevenueActivityModel::todayTitle), Tokens::Typography::caption(),
                                                 Tokens::Colors::secondaryText));
    today_ = new RollingNumber(QString(), todayFont(), Tokens::Colors::primary);
    todayBlock->addWidget(today_, 0, Qt::AlignLeft);

    changeRow_ = new QWidget;
    auto* changeLayout = new QHBoxLayout(changeRow_);
    changeLayout->setContentsMargins(0, 0, 0, 0);
    changeLayout->setSpacing(static_cast<int>(Tokens::Space::tight));
    badge_ = new ChangeBadge(changeRow_);
    changeLayout->addWidget(badge_, 0, Qt::AlignVCenter);
    changeLayout->addWidget(new detail::TokenLabel(text(RevenueActivityModel::comparisonNote),
                                                   Tokens::Typography::caption(), Tokens::Colors::tertiaryText),
                            0, Qt::AlignVCenter);
    changeLayout->addStretch(1);
    todayBlock->addWidget(changeRow_);
    // Joining the column's layout makes this view the parent of the block's widgets that were
    // created without one, so it deletes them with itself.
    column->addLayout(todayBlock);

    chart_ = new HourlyChart({}, this);
    column->addWidget(chart_);
    feed_ = new RevenueFeed({}, text(RevenueActivityModel::emptyNote), this);
    column->addWidget(feed_);
    // Has to come last: apply uses the amount, row, badge, chart and feed pointers set above.
    apply();
}

RevenueActivityView::~RevenueActivityView() = default;

void RevenueActivityView::setBoard(RevenueBoard board) {
    board_ = std::move(board);
    apply();
}

void RevenueActivityView::setClock(std::function<Date()> clock) {
    // The chart gets a copy first and the feed takes the original; in the other order the chart
    // would be handed a moved-from function.
    chart_->setClock(clock);
    feed_->setClock(std::move(clock));
}

std::optional<RevenueActivityModel::Change> RevenueActivityView::shownChange() const {
    // isHidden reports the row's own flag, so the answer is right even before the view itself is
    // on screen. The badge keeps its last change while the row is hidden, which is why the row is
    // asked first.
    if (changeRow_->isHidden()) {
        return std::nullopt;
    }
    return badge_->change();
}

void RevenueActivityView::apply() {
    today_->setValue(QString::fromStdString(RevenueActivityModel::todayAmount(board_)));
    if (const auto change = RevenueActivityModel::change(board_)) {
        badge_->setChange(*change);
        changeRow_->setHidden(false);
    } else {
        changeRow_->setHidden(true);
    }
    const bool showsChart = RevenueActivityModel::showsChart(board_);
    // The hours are dereferenced only after showsChart has found them present. Otherwise the chart
    // gets an empty list, so it holds no hours of an earlier board while hidden.
    chart_->setHours(showsChart ? *board_.hourly : std::vector<double>{});
    chart_->setHidden(!showsChart);
    feed_->setEntries(board_.feed);
}

} // namespace tw
