// The event row's widgets, bound to its texts.
#include "Features/RevenueViews/RevenueFeedRow.hpp"

#include "DesignSystem/ElidedLabel.hpp"
#include "DesignSystem/MonospacedDigits.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/RevenueViews/RevenueTintColor.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tw {

namespace {

// Lays out one event as an icon, two lines of text and a right-hand column, and fills them from
// RevenueFeedRowModel. Data enters through setEntry alone: the constructor ends with it, and the
// feed calls it again to refill the row. It stores the computed texts, passes them to the labels,
// the icon and the figure, and joins them into the accessible name. Icon and Figure keep their own
// copies and paint from those.
QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// Stores the tint's name rather than a colour; the colour is looked up from the palette at each
// paint, so a repaint follows a changed palette.
class RevenueFeedRow::Icon final : public QWidget {
public:
    explicit Icon(QWidget* parent)
        : QWidget(parent) {
        const int side = static_cast<int>(RevenueFeedRowModel::iconSize);
        setFixedSize(side, side);
    }

    void setLook(std::string symbol, RevenueTint tint) {
        symbol_ = std::move(symbol);
        tint_ = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = revenueTintColor(tint_, palette());
        // Without this the painter's default pen would draw an outline around the disc.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::Colors::withOpacity(tint, RevenueFeedRowModel::iconFillOpacity));
        painter.drawEllipse(QRectF(rect()));
        const double box = SymbolTable::boxSize(12);
        const QImage image =
            SymbolTable::image(symbol_, 12, tint, SymbolWeight::semibold, painter.device()->devicePixelRatioF());
        // Without an image the row still shows the tinted disc.
        if (!image.isNull()) {
            painter.drawImage(QRectF((width() - box) / 2, (height() - box) / 2, box, box), image);
        }
    }

private:
    std::string symbol_;
    RevenueTint tint_ = RevenueTint::success;
};

// The figure under the time, with digits of equal width, on a capsule when it is the chip.
class RevenueFeedRow::Figure final : public QWidget {
public:
    explicit Figure(QWidget* parent)
        : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setFigure(const std::optional<RevenueFeedRowModel::Figure>& figure) {
        figure_ = figure;
        // A hidden widget takes no room in the layout, so a row without a figure has just the time
        // on the right.
        setVisible(figure.has_value());
        // The size depends on both the text and the chip's padding, so the layout has to measure
        // again.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        if (!figure_) {
            return {0, 0};
        }
        const QFont& font = Tokens::Typography::captionStrong();
        const double text = detail::MonospacedDigits::width(font, QString::fromStdString(figure_->text));
        // Padding on each side: text 30 wide needs 40 as a chip and 30 otherwise. paintEvent
        // repeats these numbers as 10 and 5, so they must change together.
        const double horizontal = figure_->isChip ? 5 : 0;
        const double vertical = figure_->isChip ? 1 : 0;
        return QSize(static_cast<int>(std::ceil(text + 2 * horizontal)),
                     static_cast<int>(std::ceil(QFontMetricsF(font).height() + 2 * vertical)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!figure_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = revenueTintColor(figure_->tint, palette());
        const QFont& font = Tokens::Typography::captionStrong();
        const QString text = QString::fromStdString(figure_->text);
        const double textWidth = detail::MonospacedDigits::width(font, text);
        if (figure_->isChip) {
            // Measured from the right edge, so the slack left by rounding the width up falls on
            // the left. Text 30.4 wide gives a widget of 41 and a chip that starts at 0.6 and ends
            // flush right.
            const QRectF chip(width() - textWidth - 10, 0, textWidth + 10, height());
            detail::Shapes::fill(painter, chip, Tokens::Radius::pill,
                                 Tokens::Colors::withOpacity(tint, RevenueFeedRowModel::chipFillOpacity));
        }
        const QFontMetricsF metrics(font);
        // Centres the line's ascent and descent in the height; the result is the baseline that
        // draw is given.
        const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
        painter.setPen(tint);
        detail::MonospacedDigits::draw(painter, QPointF(width() - textWidth - (figure_->isChip ? 5 : 0), baseline),
                                       font, text);
    }

private:
    std::optional<RevenueFeedRowModel::Figure> figure_;
};

RevenueFeedRow::RevenueFeedRow(const RevenueBoard::Entry& entry, Date now, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(8);

    icon_ = new Icon(this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new detail::ElidedLabel(QString(), semibold(Tokens::Typography::body()), Tokens::Colors::primary);
    detail_ = new detail::ElidedLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::secondaryText);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    // The stretch of 1 against 0 for the figures gives spare width to the title and detail.
    row->addLayout(texts, 1);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    time_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figure_ = new Figure(this);
    figures->addWidget(time_, 0, Qt::AlignRight);
    figures->addWidget(figure_, 0, Qt::AlignRight);
    row->addLayout(figures, 0);

    // Runs last because it writes to every child widget made above.
    setEntry(entry, now);
}

RevenueFeedRow::~RevenueFeedRow() = default;

// Defined here because the conversion to QWidget needs the full Icon class, which the header only
// declares; the same holds for figure.
const QWidget& RevenueFeedRow::icon() const {
    return *icon_;
}

const QWidget& RevenueFeedRow::figure() const {
    return *figure_;
}

void RevenueFeedRow::setEntry(const RevenueBoard::Entry& entry, Date now) {
    // Replaced first, since everything below reads from texts_ and not from the entry.
    texts_ = RevenueFeedRowModel::texts(entry, now);
    icon_->setLook(texts_.symbol, texts_.tint);
    title_->setText(QString::fromStdString(texts_.title));
    detail_->setText(QString::fromStdString(texts_.detail));
    time_->setText(QString::fromStdString(texts_.time));
    figure_->setFigure(texts_.figure);
    QString spoken = QString::fromStdString(texts_.title + ", " + texts_.detail + ", " + texts_.time);
    // The separator is added with the figure, so a row without one does not end in a stray comma.
    if (texts_.figure) {
        spoken += QStringLiteral(", ") + QString::fromStdString(texts_.figure->text);
    }
    setAccessibleName(spoken);
}

} // namespace tw
