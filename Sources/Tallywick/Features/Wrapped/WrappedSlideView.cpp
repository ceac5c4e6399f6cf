// Painting the recap's slides.
#include "Features/Wrapped/WrappedSlideView.hpp"

#include "AppKit/FittedText.hpp"
#include "DesignSystem/ProviderLogo.hpp"
#include "Foundation/Text.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Recap/WrappedTiming.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw {

namespace {

// Paints single moments of the recap in canvas units, leaving the scaling to the caller's painter.
// WrappedPlayer turns a time or frame number into a slide and its progress; WrappedSlideView then
// layers the background, the progress segments, the footer and the text. textBlock() first returns
// measured elements with drawing functions, because the total height must be known before the
// block can be centred. Each picture follows from its arguments alone, so frames can be drawn in
// any order; the icon's SVG renderer is what stays loaded between calls.
constexpr double W = WrappedTiming::canvasWidth;
constexpr double H = WrappedTiming::canvasHeight;
constexpr double sideInset = 28;
constexpr double topInset = 22;

QColor color(const WrappedPalette::RGB& c, double opacity = 1) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(opacity));
}

QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

QFont font(double pixels, QFont::Weight weight) {
    QFont f;
    // Qt accepts only pixel sizes above zero, so tiny results are raised to 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    f.setWeight(weight);
    return f;
}

// The device pixels per canvas point, for images drawn crisp at any scale.
double pixelRatio(const QPainter& painter) {
    const double device = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // hypot() gives the horizontal scale even when the painter is rotated. The exporter's scale of
    // 3 on an image with ratio 1 gives 3; results below 1 are raised to 1.
    return std::max(1.0, device * std::hypot(painter.transform().m11(), painter.transform().m12()));
}

double wrappedHeight(const QFont& f, const QString& text, double width) {
    // Empty text still takes one line, so a missing caption does not pull the elements around it
    // together.
    if (text.isEmpty()) {
        return QFontMetricsF(f).height();
    }
    return QFontMetricsF(f).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

// The largest size from `pixels` down to `pixels * floor` at which `text` fits `width` on one line.
QFont fitting(const QString& text, double pixels, QFont::Weight weight, double width, double floor) {
    QFont f = font(pixels, weight);
    const double natural = QFontMetricsF(f).horizontalAdvance(text);
    if (natural > width && natural > 0) {
        // Width is taken to grow in proportion to size. At 76 pixels, text 608 wide in a width of
        // 304 gives 38. With a floor of 0.4, text 1000 wide would need about 23 but gets 30.4,
        // rounded to 30, and may still be wider than the space.
        f = font(std::max(pixels * floor, pixels * width / natural), weight);
    }
    return f;
}

void drawSymbol(QPainter& painter, const char* name, double pointSize, const QColor& ink, SymbolWeight weight,
                QPointF topLeft) {
    // The image is requested at the painter's real resolution but placed by its size in canvas
    // units, so scaling up for export does not blur it.
    const QImage image = SymbolTable::image(name, pointSize, ink, weight, pixelRatio(painter));
    if (!image.isNull()) {
        const double side = SymbolTable::boxSize(pointSize);
        painter.drawImage(QRectF(topLeft, QSizeF(side, side)), image);
    }
}

// A soft glow behind the figure: the text drawn small, blurred by scaling, then laid under it.
void drawGlow(QPainter& painter, const QRectF& rect, const QFont& f, const QString& text, const QColor& glow) {
    constexpr double radius = 24;
    // The margin gives the blur room to spread beyond the text. A figure 304 × 90 becomes an area
    // of 352 × 138, drawn at an eighth as 44 × 17 pixels and then reduced to 23 × 9.
    const QRectF area = rect.adjusted(-radius, -radius, radius, radius);
    constexpr double shrink = 0.125;
    QImage small(std::max(1, static_cast<int>(area.width() * shrink)),
                 std::max(1, static_cast<int>(area.height() * shrink)), QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter p(&small);
        p.scale(shrink, shrink);
        p.setFont(f);
        p.setPen(glow);
        // Offset by the margin, so the glow lies under the figure once the image is stretched over
        // the larger area.
        p.drawText(QRectF(radius, radius, rect.width(), rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    const QImage blurred =
        small.scaled(small.width() / 2 + 1, small.height() / 2 + 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.save();
    // The blur comes from smooth interpolation while enlarging; without this hint the few pixels
    // would show as blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, blurred);
    painter.restore();
}

// One element of the text block: its height and how to draw it at the top-left of its place.
struct Element {
    double height = 0;
    // How far the element has appeared, from 0 for hidden to 1 for settled.
    // WrappedSlideView::paint() uses it for both opacity and the upward movement, and skips the
    // drawing at 0.
    double amount = 1;
    // Called after textBlock() has returned, so whatever it needs must be captured by value, not
    // by reference.
    std::function<void(QPainter&, QPointF)> draw;
};

// Builds the elements from top to bottom, each with a later start than the one above, so they
// appear one after another. Heights do not depend on progress, which keeps the layout still while
// things move. The width is 360 - 56 = 304.
std::vector<Element> textBlock(const WrappedRecap::Slide& slide, double progress) {
    using K = WrappedRecap::Kind;
    const double width = W - 2 * sideInset;
    const WrappedPalette palette = WrappedPalette::for_(slide.kind);
    std::vector<Element> elements;
    if (slide.kind == K::outro) {
        const double r = WrappedTiming::rise(progress, 0);
        // The icon grows from 0.8 to full size, being 0.9 at half way. The origin is moved to its
        // centre so that it grows evenly; its reserved height stays 88 throughout.
        elements.push_back({88, r, [r](QPainter& p, QPointF at) {
                                const double scale = 0.8 + 0.2 * r;
                                p.save();
                                p.translate(at + QPointF(44, 44));
                                p.scale(scale, scale);
                                WrappedAppIcon::paint(p, QPointF(-44, -44), 88);
                                p.restore();
                            }});
    }
    {
        QFont f = font(13, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        const QString kicker = QString::fromStdString(Text::uppercased(slide.kicker));
        elements.push_back(
            {wrappedHeight(f, kicker, width), WrappedTiming::rise(progress, 0.02), [=](QPainter& p, QPointF at) {
                 p.setFont(f);
                 p.setPen(color(palette.ink));
                 // The drawing box is far taller than needed so that it does not limit the wrapped
                 // lines; the space taken in the layout is the height measured above.
                 p.drawText(QRectF(at, QSizeF(width, 1e4)), Qt::TextWordWrap, kicker);
             }});
    }
    if (slide.value) {
        // The number shown depends on progress, while the font and height below come from the
        // final value.
        const double shown = WrappedTiming::countingValue(*slide.value, progress, slide.format.kind);
        const QString text = QString::fromStdString(slide.text(shown));
        // The size is fixed by the final figure, so the counting digits do not make it breathe.
        const QFont f = fitting(QString::fromStdString(slide.text(*slide.value)), 76, QFont::Black, width, 0.4);
        const double height = QFontMetricsF(f).height();
        // The glow is painted before the figure so that it lies behind it. In the last argument, a
        // font already reduced to 38 pixels gives 30.4 / 38 = 0.8 as the share it may still shrink
        // to.
        elements.push_back({height, WrappedTiming::rise(progress, 0.06), [=](QPainter& p, QPointF at) {
                                const QRectF rect(at, QSizeF(width, height));
                                drawGlow(p, rect, f, text, color(palette.glow, 0.6));
                                p.setPen(Qt::white);
                                // Sized for the final figure; on the drawing device it may still
                                // shrink, never below the figure's least size.
                                FittedText::draw(p, rect, text, f, Qt::AlignLeft | Qt::AlignVCenter,
                                                 76 * 0.4 / std::max(1, f.pixelSize()));
                            }});
    }
    if (!slide.headline.empty()) {
        // Without a figure the headline is the slide's main text and gets the larger size.
        const QFont f = font(slide.value ? 26 : 46, QFont::ExtraBold);
        const QString headline = QString::fromStdString(slide.headline);
        elements.push_back(
            {wrappedHeight(f, headline, width), WrappedTiming::rise(progress, 0.12), [=](QPainter& p, QPointF at) {
                 p.setFont(f);
                 p.setPen(Qt::white);
                 p.drawText(QRectF(at, QSizeF(width, 1e4)), Qt::TextWordWrap, headline);
             }});
    }
    {
        const QFont f = font(17, QFont::Medium);
        const QString caption = QString::fromStdString(slide.caption);
        elements.push_back(
            {wrappedHeight(f, caption, width), WrappedTiming::rise(progress, 0.18), [=](QPainter& p, QPointF at) {
                 p.setFont(f);
                 p.setPen(white(0.78));
                 p.drawText(QRectF(at, QSizeF(width, 1e4)), Qt::TextWordWrap, caption);
             }});
    }
    if (slide.kind == K::outro) {
        const QFont f = font(22, QFont::ExtraBold);
        const QString address = QString::fromLatin1(wrappedWebAddress);
        // Leaves 16 on each side of the address and 9 above and below; a corner radius of half the
        // height makes the ends round.
        const QSizeF size(QFontMetricsF(f).horizontalAdvance(address) + 32, QFontMetricsF(f).height() + 18);
        elements.push_back({size.height(), WrappedTiming::rise(progress, 0.26), [=](QPainter& p, QPointF at) {
                                const QRectF pill(at, size);
                                p.setPen(Qt::NoPen);
                                p.setBrush(white(0.14));
                                p.drawRoundedRect(pill, size.height() / 2, size.height() / 2);
                                p.setFont(f);
                                p.setPen(Qt::white);
                                p.drawText(pill, Qt::AlignCenter, address);
                            }});
    }
    for (size_t i = 0; i < slide.items.size(); ++i) {
        // Copied because the drawing function outlives this loop pass.
        const WrappedRecap::Item item = slide.items[i];
        // The layout puts 14 between elements. The first row is 10 taller and painted 10 lower, so
        // it sits 24 below the caption. Later rows are 4 shorter and painted 4 higher, which
        // leaves 10 between rows. In both cases the row ends exactly where its element ends.
        const double extra = i == 0 ? 10 : 0;      // the rows sit a little apart from the caption
        const double spacingFix = i == 0 ? 0 : -4; // rows are 10 apart, elements 14
        elements.push_back(
            {WrappedItemRow::height + extra + spacingFix,
             WrappedTiming::rise(progress, 0.26 + 0.06 * static_cast<double>(i)), [=](QPainter& p, QPointF at) {
                 WrappedItemRow::paint(
                     p, QRectF(at + QPointF(0, extra + spacingFix), QSizeF(width, WrappedItemRow::height)), item);
             }});
    }
    return elements;
}

void paintSegments(QPainter& painter, int index, int count, double progress) {
    const double width = W - 2 * sideInset;
    // The width left after gaps of 4 is split evenly: four slides give (304 - 12) / 4 = 73 each.
    // `count` must be at least 1, as it is the divisor.
    const double each = (width - 4.0 * (count - 1)) / count;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QRectF track(sideInset + i * (each + 4), topInset, each, 3);
        painter.setBrush(white(0.22));
        painter.drawRoundedRect(track, 1.5, 1.5);
        // The fill is drawn over the faint track from its left edge, and nothing is drawn for a
        // segment that has not begun.
        const double fill = WrappedTiming::segmentFill(i, index, progress);
        if (fill > 0) {
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(each * fill, 3)), 1.5, 1.5);
        }
    }
}

constexpr double footerHeight = 18;

void paintFooter(QPainter& painter, const std::string& period) {
    // The footer's top is 640 - 22 - 18 = 600, the same line WrappedSlideView::paint() uses as the
    // lower limit of the text.
    const double top = H - topInset - footerHeight;
    drawSymbol(painter, "chart.bar.xaxis", 12, white(0.85), SymbolWeight::bold,
               QPointF(sideInset, top + (footerHeight - SymbolTable::boxSize(12)) / 2));
    painter.setPen(white(0.85));
    FittedText::draw(painter, QRectF(sideInset + SymbolTable::boxSize(12) + 6, top, 120, footerHeight),
                     QStringLiteral("Tallywick"), font(13, QFont::Bold), Qt::AlignLeft | Qt::AlignVCenter);
    painter.setPen(white(0.6));
    // The period has the right half less the margin, 152 wide, and is fitted into it, so a long
    // one does not run into the name on the left.
    FittedText::draw(painter, QRectF(W / 2, top, W / 2 - sideInset, footerHeight), QString::fromStdString(period),
                     font(12, QFont::Medium), Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

void WrappedBackground::paint(QPainter& painter, const WrappedPalette& palette, double time) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRectF(0, 0, W, H), color(palette.base));
    for (int i = 0; i < 3; ++i) {
        const WrappedTiming::Offset offset = WrappedTiming::blobOffset(i, time);
        const QPointF centre(W / 2 + offset.x, H / 2 + offset.y);
        // The gradient fades to nothing at the same radius as the ellipse, 216, so no edge shows
        // where the two meet. The palette must supply three blob colours.
        QRadialGradient gradient(centre, 0.6 * W);
        gradient.setColorAt(0, color(palette.blobs[static_cast<size_t>(i)], 0.75));
        gradient.setColorAt(1, color(palette.blobs[static_cast<size_t>(i)], 0));
        painter.setBrush(gradient);
        painter.drawEllipse(centre, 0.6 * W, 0.6 * W);
    }
    // Darkens the lower half gradually, up to 45 percent black at the bottom edge. It comes after
    // the blobs so that it covers them as well.
    QLinearGradient shade(QPointF(0, H / 2), QPointF(0, H));
    shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.45f));
    painter.fillRect(QRectF(0, H / 2, W, H / 2), shade);
    painter.restore();
}

void WrappedAppIcon::paint(QPainter& painter, QPointF topLeft, double size) {
    // Loaded on the first call and shared by later ones, so the SVG is not parsed again for each
    // frame.
    static QSvgRenderer renderer(QStringLiteral(":/recap/com.orvane.tallywick.svg"));
    painter.save();
    const QRectF target(topLeft, QSizeF(size, size));
    // The shadow: a dark rounded square, softened by drawing it small and scaling it up.
    QImage shadow(16, 16, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
        p.drawRoundedRect(QRectF(3, 3, 10, 10), 2.5, 2.5);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image covers 1.6 times the icon's size, and the dark square fills 10 of its 16 pixels,
    // so the shadow comes out at the icon's own size. The 3 clear pixels around it leave room for
    // the soft edge, and the shift moves it down by 5 percent.
    painter.drawImage(target.translated(0, 0.05 * size).adjusted(-0.3 * size, -0.3 * size, 0.3 * size, 0.3 * size),
                      shadow);
    if (renderer.isValid()) {
        renderer.render(&painter, target);
    } else {
        // When the SVG cannot be used, a plain blue rounded square takes the icon's place.
        painter.setBrush(QColor(0x2E, 0x7B, 0xFF));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(target, size * 0.22, size * 0.22);
    }
    painter.restore();
}

std::string WrappedItemRow::badgeLetter(const std::string& name) {
    return Text::firstCharacter(name);
}

// Lays out a row from both ends: the badge at the left, the detail at the right, and the name in
// what remains. A long name therefore gives way before the detail does.
void WrappedItemRow::paint(QPainter& painter, const QRectF& rect, const WrappedRecap::Item& item) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.10));
    painter.drawRoundedRect(rect, 14, 14);
    const QRectF badge(rect.left() + 12, rect.center().y() - 17, 34, 34);
    painter.setBrush(color(WrappedPalette::fromHex(item.accentHex), 0.35));
    painter.drawEllipse(badge);
    const QImage logo = ProviderLogo::image(item.providerID);
    if (!logo.isNull()) {
        // The logo as a white template: its shape, filled white.
        QImage mask = logo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&mask);
            // SourceIn keeps the logo's transparency and replaces its colours with the white fill.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(mask.rect(), Qt::white);
        }
        // Keeps the proportions inside 18 × 18: a logo of 48 × 24 is drawn at 18 × 9 and centred
        // in the badge.
        const QSizeF fitted = QSizeF(logo.size()).scaled(QSizeF(18, 18), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(badge.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), mask);
    } else {
        painter.setPen(Qt::white);
        painter.setFont(font(15, QFont::Bold));
        // With no logo for the provider, the name's first character stands in the badge.
        painter.drawText(badge, Qt::AlignCenter, QString::fromStdString(badgeLetter(item.name)));
    }
    const QFont detailFont = font(15, QFont::Bold);
    const QString detail = QString::fromStdString(item.detail);
    // Both widths as the device draws them: what is found to fit here is never cut when drawn.
    const double detailWidth =
        FittedText::reach(FittedText::metrics(detailFont, painter.device()), detail, Qt::AlignRight);
    const double nameLeft = badge.right() + 12;
    const double detailLeft = rect.right() - 12 - detailWidth;
    painter.setPen(white(0.9));
    FittedText::draw(painter, QRectF(detailLeft, rect.top(), detailWidth, rect.height()), detail, detailFont,
                     Qt::AlignRight | Qt::AlignVCenter);
    // In a row 304 wide, the badge ends at 46 and the name starts at 58. A detail 60 wide starts
    // at 232, so the name gets 232 - 8 - 58 = 166. The maximum keeps a very long detail from
    // making this negative.
    const double nameWidth = std::max(0.0, detailLeft - 8 - nameLeft);
    painter.setPen(Qt::white);
    FittedText::draw(painter, QRectF(nameLeft, rect.top(), nameWidth, rect.height()), QString::fromStdString(item.name),
                     font(16, QFont::DemiBold), Qt::AlignLeft | Qt::AlignVCenter);
    painter.restore();
}

void WrappedSlideView::paint(QPainter& painter, const WrappedRecap::Slide& slide, const std::string& period, int index,
                             int count, double progress, double time) {
    painter.save();
    // Intersecting keeps a clip the caller has set and holds the blobs inside the canvas.
    painter.setClipRect(QRectF(0, 0, W, H), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    WrappedBackground::paint(painter, WrappedPalette::for_(slide.kind), time);
    paintSegments(painter, index, count, progress);
    paintFooter(painter, period);

    const std::vector<Element> elements = textBlock(slide, progress);
    double blockHeight = 0;
    for (const Element& e : elements) {
        blockHeight += e.height;
    }
    // There is one gap fewer than there are elements. The maximum keeps the unsigned subtraction
    // from wrapping round when the list is empty.
    blockHeight += 14.0 * static_cast<double>(std::max<size_t>(elements.size(), 1) - 1);
    const double top = topInset + 3;
    const double bottom = H - topInset - footerHeight;
    // Centres the block between 25 and 600: a block 375 tall starts at 125. One taller than the
    // 575 available starts at 25 and is not moved up over the segments.
    double y = top + std::max(0.0, (bottom - top - blockHeight) / 2);
    const double opacity = WrappedTiming::textOpacity(progress);
    for (const Element& e : elements) {
        // Hidden elements are not drawn but still advance `y` below, so those already visible do
        // not jump when the next one appears.
        if (e.amount > 0 && opacity > 0) {
            painter.save();
            painter.setOpacity(e.amount * opacity);
            // An element starts 22 below its place and rises into it; at half way it is 11 below,
            // at half its opacity.
            e.draw(painter, QPointF(sideInset, y + (1 - e.amount) * 22));
            painter.restore();
        }
        y += e.height + 14;
    }
    painter.restore();
}

void WrappedPlayer::paint(QPainter& painter, const WrappedRecap& recap, double time) {
    const auto at = WrappedTiming::at(static_cast<int>(recap.slides.size()), time);
    // When the timing gives no slide, nothing is painted and the caller's surface stays as it was.
    if (!at) {
        return;
    }
    WrappedSlideView::paint(painter, recap.slides[static_cast<size_t>(at->index)], recap.period, at->index,
                            static_cast<int>(recap.slides.size()), at->progress, time);
}

void WrappedPlayer::paintFrame(QPainter& painter, const WrappedRecap& recap, int64_t frame) {
    // The slide and its progress are found from the whole frame number instead of a rounded time.
    // The background still needs seconds: at 30 frames a second, frame 45 gives 1.5. The
    // conversion to double keeps that division from dropping the fraction.
    const auto at = WrappedTiming::atFrame(static_cast<int>(recap.slides.size()), frame);
    if (!at) {
        return;
    }
    WrappedSlideView::paint(painter, recap.slides[static_cast<size_t>(at->index)], recap.period, at->index,
                            static_cast<int>(recap.slides.size()), at->progress,
                            static_cast<double>(frame) / WrappedTiming::framesPerSecond);
}

} // namespace tw
