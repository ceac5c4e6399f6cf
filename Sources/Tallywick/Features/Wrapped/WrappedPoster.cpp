// Painting the recap poster.
#include "Features/Wrapped/WrappedPoster.hpp"

#include "Features/Wrapped/WrappedSlideView.hpp"
#include "Foundation/Text.hpp"
#include "Support/Recap/WrappedPalette.hpp"
#include "Support/Recap/WrappedTiming.hpp"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

constexpr double W = WrappedTiming::canvasWidth;
constexpr double H = WrappedTiming::canvasHeight;
constexpr double inset = 28;

QFont font(double pixels, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(static_cast<int>(std::lround(pixels)));
    f.setWeight(weight);
    return f;
}

QColor ink(WrappedRecap::Kind kind) {
    const WrappedPalette::RGB c = WrappedPalette::for_(kind).ink;
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue));
}

constexpr double cardPadding = 14;

double cardHeight() {
    return cardPadding * 2 + QFontMetricsF(font(13, QFont::DemiBold)).height() + 2 +
           QFontMetricsF(font(36, QFont::Black)).height();
}

void paintCard(QPainter& painter, const QRectF& rect, const WrappedRecap::Slide& slide) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
    painter.drawRoundedRect(rect, 16, 16);
    const QRectF inner = rect.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    const QFont kickerFont = font(13, QFont::DemiBold);
    painter.setFont(kickerFont);
    painter.setPen(ink(slide.kind));
    const double kickerHeight = QFontMetricsF(kickerFont).height();
    painter.drawText(
        QRectF(inner.topLeft(), QSizeF(inner.width(), kickerHeight)), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(kickerFont).elidedText(QString::fromStdString(slide.kicker), Qt::ElideRight, inner.width()));
    const QString figure = QString::fromStdString(slide.text(slide.value.value_or(0)));
    const QString headline = QString::fromStdString(slide.headline);
    const QFont headlineFont = font(14, QFont::DemiBold);
    const double headlineWidth = headline.isEmpty() ? 0 : QFontMetricsF(headlineFont).horizontalAdvance(headline) + 8;
    const double figureRoom = std::max(40.0, inner.width() - headlineWidth);
    QFont figureFont = font(36, QFont::Black);
    const double natural = QFontMetricsF(figureFont).horizontalAdvance(figure);
    if (natural > figureRoom) {
        figureFont = font(std::max(18.0, 36 * figureRoom / natural), QFont::Black);
    }
    const QFontMetricsF figureMetrics(figureFont);
    const double rowTop = inner.top() + kickerHeight + 2;
    const double baseline = rowTop + QFontMetricsF(font(36, QFont::Black)).ascent();
    painter.setFont(figureFont);
    painter.setPen(Qt::white);
    const QString fitted = figureMetrics.elidedText(figure, Qt::ElideRight, figureRoom);
    painter.drawText(QPointF(inner.left(), baseline), fitted);
    if (!headline.isEmpty()) {
        painter.setFont(headlineFont);
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.75f));
        const double left = inner.left() + figureMetrics.horizontalAdvance(fitted) + 8;
        painter.drawText(QPointF(left, baseline),
                         QFontMetricsF(headlineFont).elidedText(headline, Qt::ElideRight, inner.right() - left));
    }
}

} // namespace

std::vector<WrappedRecap::Slide> WrappedPoster::stats(const WrappedRecap& recap) {
    std::vector<WrappedRecap::Slide> out;
    std::copy_if(recap.slides.begin(), recap.slides.end(), std::back_inserter(out),
                 [](const WrappedRecap::Slide& s) { return s.value.has_value(); });
    return out;
}

void WrappedPoster::paint(QPainter& painter, const WrappedRecap& recap) {
    painter.save();
    painter.setClipRect(QRectF(0, 0, W, H));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    WrappedBackground::paint(painter, WrappedPalette::for_(WrappedRecap::Kind::intro), 1.3);
    const double width = W - 2 * inset;

    QFont kicker = font(13, QFont::Bold);
    kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    painter.setFont(kicker);
    painter.setPen(ink(WrappedRecap::Kind::intro));
    const double kickerHeight = QFontMetricsF(kicker).height();
    painter.drawText(QRectF(inset, inset, width, kickerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(Text::uppercased(recap.period)));
    const QFont title = font(44, QFont::Black);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(inset, inset + kickerHeight + 16, width, 200), Qt::TextWordWrap,
                     QStringLiteral("My Tallywick\nWrapped"));

    // From the bottom up: the footer, then the cards above it.
    const double footerHeight = 30;
    const double footerTop = H - inset - footerHeight;
    WrappedAppIcon::paint(painter, QPointF(inset, footerTop), 30);
    const QColor footerInk = QColor::fromRgbF(1, 1, 1, 0.9f);
    painter.setPen(footerInk);
    painter.setFont(font(13, QFont::Bold));
    painter.drawText(QRectF(inset + 40, footerTop, width / 2, footerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Made with Tallywick"));
    painter.setFont(font(13, QFont::ExtraBold));
    painter.drawText(QRectF(inset, footerTop, width, footerHeight), Qt::AlignRight | Qt::AlignVCenter,
                     QString::fromLatin1(wrappedWebAddress));

    const std::vector<WrappedRecap::Slide> cards = stats(recap);
    const double height = cardHeight();
    double y = footerTop - 16 - (height + 16) * static_cast<double>(cards.size()) + 16;
    for (const WrappedRecap::Slide& slide : cards) {
        paintCard(painter, QRectF(inset, y, width, height), slide);
        y += height + 16;
    }
    painter.restore();
}

} // namespace tw
