// The MRR tab's cards and feed.
#include "Features/RevenueViews/RevenueMRRView.hpp"

#include "DesignSystem/GlassCard.hpp"
#include "DesignSystem/MonospacedDigits.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/RevenueViews/RevenueFeed.hpp"
#include "Features/RevenueViews/RevenueTintColor.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Draws the MRR tab: two equally wide figure cards above a feed of subscription events. The view
// keeps the board and window title, and apply() pushes them through RevenueMRRModel into the cards
// and the feed, both at construction and after setBoard. A card keeps the model card it was given,
// so the accessors return what is on show. The figure itself is painted by hand, because its font
// size depends on the width at paint time.
QString text(std::string_view value) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QFont valueFont(double pixelSize) {
    QFont font = QApplication::font();
    // Pixel sizes are whole numbers in QFont, so a fractional size is rounded here; paintEvent
    // rounds down beforehand.
    font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    font.setWeight(QFont::Bold);
    return font;
}

QFont detailFont() {
    QFont font = QApplication::font();
    font.setPixelSize(10);
    return font;
}

// A card's figure on one line: at 20 px when it fits, shrunk as far as 70 % when it does not, and
// cut with an ellipsis beyond that.
class CardValue final : public QWidget {
public:
    static constexpr double fullSize = 20;

    explicit CardValue(QWidget* parent)
        : QWidget(parent) {
        // The width hint is ignored so that a long figure cannot widen the card; the text adapts
        // to the width it gets.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The height comes from the full-size font, so shrinking a figure does not change the
        // height of the card.
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(valueFont(fullSize)).height())));
    }

    void setValue(const QString& value, RevenueTint tint) {
        value_ = value;
        tint_ = tint;
        // The text exists only in paintEvent, so a new value needs a repaint to appear.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(revenueTintColor(tint_, palette()));
        // Measured at full size on each paint, so the figure grows back when the card becomes
        // wider.
        const double wanted = detail::MonospacedDigits::width(valueFont(fullSize), value_);
        // Rounding down keeps the font from exceeding the computed scale: a wanted width of 140 in
        // 120 gives about 17.1, drawn at 17 px.
        const QFont font = valueFont(std::floor(fullSize * RevenueMRRModel::valueScale(wanted, width())));
        const QFontMetricsF metrics(font);
        QString shown = value_;
        // Still too wide means that the smallest scale was reached. A figure 200 wide at 20 px
        // needs roughly 140 at 14 px, so in a width of 100 it is cut.
        if (detail::MonospacedDigits::width(font, shown) > width()) {
            shown = metrics.elidedText(value_, Qt::ElideRight, width());
        }
        // Centres the span from ascent to descent. With height 24, ascent 15 and descent 4 the
        // baseline is 17.5, which leaves 2.5 above and below.
        const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
        detail::MonospacedDigits::draw(painter, QPointF(0, baseline), font, shown);
    }

private:
    QString value_;
    RevenueTint tint_ = RevenueTint::primary;
};

} // namespace

class RevenueMRRView::FigureCard final : public GlassCard {
public:
    explicit FigureCard(QWidget* parent)
        : GlassCard(nullptr, parent) {
        // With the width hint ignored, the equal stretch factors in the row decide the widths, not
        // the length of either card's text.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        const int pad = static_cast<int>(Tokens::Space::medium);
        column->setContentsMargins(pad, pad, pad, pad);
        column->setSpacing(3);
        // The labels get no parent here; adding them to the column hands them to the card, which
        // then owns them.
        title_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::secondaryText);
        value_ = new CardValue(this);
        detail_ = new detail::TokenLabel(QString(), detailFont(), Tokens::Colors::tertiaryText);
        detail_->setWordWrap(true);
        detail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Two lines at most; the row gives both cards the taller one's height.
        detail_->setMaximumHeight(static_cast<int>(std::ceil(2 * QFontMetricsF(detailFont()).lineSpacing())));
        column->addWidget(title_);
        column->addWidget(value_);
        column->addWidget(detail_);
        // Takes up the spare height when the other card is taller, keeping the three lines
        // together at the top.
        column->addStretch(1);
    }

    void setCard(RevenueMRRModel::Card card) {
        card_ = std::move(card);
        title_->setText(QString::fromStdString(card_.title));
        value_->setValue(QString::fromStdString(card_.value), card_.tint);
        detail_->setText(QString::fromStdString(card_.detail));
        setAccessibleName(QString::fromStdString(card_.title + ", " + card_.value + ", " + card_.detail));
    }
    const RevenueMRRModel::Card& card() const { return card_; }

private:
    RevenueMRRModel::Card card_;
    detail::TokenLabel* title_;
    CardValue* value_;
    detail::TokenLabel* detail_;
};

RevenueMRRView::RevenueMRRView(RevenueBoard board, std::string windowTitle, QWidget* parent)
    : QWidget(parent)
    , board_(std::move(board))
    , windowTitle_(std::move(windowTitle)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(Tokens::Space::medium));

    auto* cards = new QHBoxLayout;
    cards->setSpacing(static_cast<int>(Tokens::Space::small));
    mrr_ = new FigureCard(this);
    netNew_ = new FigureCard(this);
    cards->addWidget(mrr_, 1);
    cards->addWidget(netNew_, 1);
    column->addLayout(cards);

    column->addWidget(new detail::TokenLabel(text(RevenueMRRModel::subscriptionsTitle),
                                             Tokens::Typography::captionStrong(), Tokens::Colors::secondaryText));
    // The feed starts empty and gets its entries from apply() below.
    feed_ = new RevenueFeed({}, text(RevenueMRRModel::emptyNote), this);
    column->addWidget(feed_);
    // Comes last because apply() uses both cards and the feed, which must exist by then.
    apply();
}

RevenueMRRView::~RevenueMRRView() = default;

void RevenueMRRView::setBoard(RevenueBoard board, std::string windowTitle) {
    board_ = std::move(board);
    windowTitle_ = std::move(windowTitle);
    apply();
}

void RevenueMRRView::setClock(std::function<Date()> clock) {
    feed_->setClock(std::move(clock));
}

RevenueMRRModel::Card RevenueMRRView::mrrCard() const {
    return mrr_->card();
}

RevenueMRRModel::Card RevenueMRRView::netNewCard() const {
    return netNew_->card();
}

// Refreshes all three parts from the stored board, so the cards and the feed cannot show different
// boards.
void RevenueMRRView::apply() {
    mrr_->setCard(RevenueMRRModel::mrrCard(board_));
    netNew_->setCard(RevenueMRRModel::netNewCard(board_, windowTitle_));
    feed_->setEntries(RevenueMRRModel::subscriptionEntries(board_));
}

} // namespace tw
