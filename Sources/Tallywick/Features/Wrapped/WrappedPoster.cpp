// Painting the recap poster.
#include "Features/Wrapped/WrappedPoster.hpp"

#include "AppKit/FittedText.hpp"
#include "Features/Wrapped/WrappedSlideView.hpp"
#include "Foundation/Text.hpp"
#include "Support/Recap/WrappedPalette.hpp"
#include "Support/Recap/WrappedTiming.hpp"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Lays out the poster on the slides' canvas, in canvas units, leaving the scaling to the caller's
// painter. The background, period line and title are placed from the top down and the footer from
// the bottom up; the stat cards get the room between. paint() takes the slides from stats(),
// lowers one common scale until their cards fit, then has paintCard() draw each with the measures
// of a shared Card. Text whose length varies goes through FittedText, measured on the device being
// painted.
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

// A stat card's measures at `scale` (1 as designed; smaller when many cards share the page).
struct Card {
    // At scale 1 this gives a padding of 14 and fonts of 13, 36 and 14 pixels. The small fonts
    // have lower limits, so at 0.55 the padding is 7.7 and the fonts are 11, 20 and 12. A card's
    // height therefore shrinks less than its scale, and has to be measured rather than multiplied.
    double padding;
    QFont kicker;
    QFont figure;
    QFont headline;

    explicit Card(double scale)
        : padding(14 * scale)
        , kicker(font(std::max(11.0, 13 * scale), QFont::DemiBold))
        , figure(font(36 * scale, QFont::Black))
        , headline(font(std::max(12.0, 14 * scale), QFont::DemiBold)) {}

    // The headline adds nothing because it shares the figure's line; the 2 is the gap under the
    // kicker.
    double height() const { return padding * 2 + QFontMetricsF(kicker).height() + 2 + QFontMetricsF(figure).height(); }
};

void paintCard(QPainter& painter, const QRectF& rect, const WrappedRecap::Slide& slide, const Card& card) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
    painter.drawRoundedRect(rect, 16, 16);
    const QRectF inner = rect.adjusted(card.padding, card.padding, -card.padding, -card.padding);
    painter.setPen(ink(slide.kind));
    const double kickerHeight = QFontMetricsF(card.kicker).height();
    FittedText::draw(painter, QRectF(inner.topLeft(), QSizeF(inner.width(), kickerHeight)),
                     QString::fromStdString(slide.kicker), card.kicker, Qt::AlignLeft | Qt::AlignVCenter);
    // The figure comes first: it shrinks to half its size before anything of it is cut, and the
    // headline beside it takes what room is left, on the same baseline.
    const QString figure = QString::fromStdString(slide.text(slide.value.value_or(0)));
    const QFont figureFont = FittedText::fitted(figure, card.figure, inner.width(), 0.5, painter.device());
    const QFontMetricsF figureMetrics = FittedText::metrics(figureFont, painter.device());
    // The baseline comes from the unshrunk figure font, so figures sit at the same height in every
    // card even when one had to be made smaller.
    const double baseline = inner.top() + kickerHeight + 2 + QFontMetricsF(card.figure).ascent();
    painter.setPen(Qt::white);
    const QRectF figureBox(inner.left(), baseline - figureMetrics.ascent(), inner.width(), figureMetrics.height());
    FittedText::draw(painter, figureBox, figure, figureFont, Qt::AlignLeft | Qt::AlignTop);
    const QString headline = QString::fromStdString(slide.headline);
    // At scale 1 the inner width is 304 - 28 = 276. A figure 100 wide puts the headline at 108 and
    // leaves it 168; a figure filling the width leaves no room, and the headline is omitted.
    const double left = inner.left() + std::min(inner.width(), figureMetrics.horizontalAdvance(figure)) + 8;
    if (!headline.isEmpty() && left < inner.right()) {
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.75f));
        const QFontMetricsF headlineMetrics = FittedText::metrics(card.headline, painter.device());
        FittedText::draw(
            painter, QRectF(left, baseline - headlineMetrics.ascent(), inner.right() - left, headlineMetrics.height()),
            headline, card.headline, Qt::AlignLeft | Qt::AlignTop);
    }
}

} // namespace

std::vector<WrappedRecap::Slide> WrappedPoster::stats(const WrappedRecap& recap) {
    std::vector<WrappedRecap::Slide> out;
    // The test is for presence, not size, so a slide whose figure is 0 still gets a card.
    std::copy_if(recap.slides.begin(), recap.slides.end(), std::back_inserter(out),
                 [](const WrappedRecap::Slide& s) { return s.value.has_value(); });
    return out;
}

void WrappedPoster::paint(QPainter& painter, const WrappedRecap& recap) {
    painter.save();
    painter.setClipRect(QRectF(0, 0, W, H), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The fixed time freezes the moving background, so it is placed alike on every poster.
    WrappedBackground::paint(painter, WrappedPalette::for_(WrappedRecap::Kind::intro), 1.3);
    const double width = W - 2 * inset;

    QFont kicker = font(13, QFont::Bold);
    kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    painter.setPen(ink(WrappedRecap::Kind::intro));
    const double kickerHeight = QFontMetricsF(kicker).height();
    FittedText::draw(painter, QRectF(inset, inset, width, kickerHeight),
                     QString::fromStdString(Text::uppercased(recap.period)), kicker, Qt::AlignLeft | Qt::AlignVCenter);
    // The title keeps its two lines: a narrower face than designed shrinks it rather than wrapping.
    QFont title = font(44, QFont::Black);
    // Only the first line is measured, as the wider of the two. If it came to 380 in a width of
    // 304, the font would become 44 * 304 / 380 = 35.2, rounded to 35 pixels.
    const double titleWidth = QFontMetricsF(title).horizontalAdvance(QStringLiteral("My Tallywick"));
    if (titleWidth > width) {
        title = font(44 * width / titleWidth, QFont::Black);
    }
    const double titleTop = inset + kickerHeight + 16;
    // Taken after any shrinking, because the room for the cards is computed from it.
    const double titleHeight = 2 * QFontMetricsF(title).lineSpacing();
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(inset, titleTop, width, titleHeight), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("My Tallywick\nWrapped"));

    // From the bottom up: the footer, then the cards above it.
    const double footerHeight = 30;
    const double footerTop = H - inset - footerHeight;
    WrappedAppIcon::paint(painter, QPointF(inset, footerTop), 30);
    const QColor footerInk = QColor::fromRgbF(1, 1, 1, 0.9f);
    painter.setPen(footerInk);
    // The address keeps its place at the trailing edge; the line beside it has the room up to it.
    const QFont addressFont = font(13, QFont::ExtraBold);
    const QString address = QString::fromLatin1(wrappedWebAddress);
    // Rounded up so that the box is not a fraction narrower than the text it was measured for.
    const double addressWidth =
        std::ceil(FittedText::metrics(addressFont, painter.device()).horizontalAdvance(address));
    FittedText::draw(painter, QRectF(inset + width - addressWidth, footerTop, addressWidth, footerHeight), address,
                     addressFont, Qt::AlignRight | Qt::AlignVCenter);
    // The text starts 40 in: 30 for the icon and 10 between. With an address 120 wide it gets 304
    // - 40 - 120 - 10 = 134, and never a negative width.
    FittedText::draw(painter,
                     QRectF(inset + 40, footerTop, std::max(0.0, width - 40 - addressWidth - 10), footerHeight),
                     QStringLiteral("Made with Tallywick"), font(13, QFont::Bold), Qt::AlignLeft | Qt::AlignVCenter);

    // Many cards share the room between title and footer: they grow smaller rather than cover the title.
    const std::vector<WrappedRecap::Slide> cards = stats(recap);
    // The space left after a margin of 16 below the title and another above the footer.
    const double room = footerTop - 16 - (titleTop + titleHeight + 16);
    const auto needed = [&](double scale) {
        const double n = static_cast<double>(cards.size());
        // Gaps lie only between cards, so there is one fewer than there are cards; the maximum
        // keeps an empty list from counting minus one. The gaps shrink with the scale too.
        return n * Card(scale).height() + std::max(0.0, n - 1) * 16 * scale;
    };
    double scale = 1;
    // Tries smaller scales in steps of 0.025 and stops at the first that fits, or near 0.55 after
    // about 18 steps. Each try measures real fonts, since rounding and the font limits make the
    // height uneven in the scale.
    while (scale > 0.55 && !cards.empty() && needed(scale) > room) {
        scale -= 0.025;
    }
    const Card card(scale);
    // The stack is anchored at the bottom: the footer starts at 582, so the last card ends at 566
    // and spare room stays under the title.
    double y = footerTop - 16 - needed(scale);
    for (const WrappedRecap::Slide& slide : cards) {
        paintCard(painter, QRectF(inset, y, width, card.height()), slide, card);
        y += card.height() + 16 * scale;
    }
    painter.restore();
}

} // namespace tw
