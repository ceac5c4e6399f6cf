// The recap banner.
#include "Features/Wrapped/WrappedBanner.hpp"

#include "DesignSystem/Tokens.hpp"
#include "Foundation/Calendar.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Recap/WrappedPalette.hpp"
#include "Support/Recap/WrappedPeriod.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tw {

namespace {

// Colour parts and opacity run from 0 to 1; the opacity defaults to opaque.
QColor color(const WrappedPalette::RGB& c, double opacity = 1) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(opacity));
}

} // namespace

// Sets up the hover animation and the click. The animation drives the tilt between 0 and 1 over
// 250 ms, and each step asks for a repaint, which turns the gradient.
WrappedBanner::WrappedBanner(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , action_(std::move(action)) {
    setToolTip(QStringLiteral("Open your Wrapped"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_.setDuration(250);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        tilt_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty action is allowed; the click then does nothing.
        if (action_) {
            action_();
        }
    });
}

// Worked out from the current time at each call, and painting calls it, so a repaint after the
// month changes shows the new title.
QString WrappedBanner::subtitle() {
    const Date now = Date::now();
    const Calendar calendar = Calendar::tallywick();
    return QString::fromStdString(WrappedPeriod::thisMonth(now, calendar).title(now, calendar) + " as a story to post");
}

// The height of 54 is binding because the vertical policy is fixed; the width is only a wish, as
// the banner expands sideways.
QSize WrappedBanner::sizeHint() const {
    return QSize(300, 20 + 34);
}

// Does nothing if the state is unchanged, so a repeated event does not restart the animation. It
// starts from the present tilt: leaving at 0.6 runs from 0.6 back to 0, without a jump.
void WrappedBanner::setHovering(bool on) {
    if (hovering_ == on) {
        return;
    }
    hovering_ = on;
    animation_.stop();
    animation_.setStartValue(tilt_);
    animation_.setEndValue(on ? 1.0 : 0.0);
    animation_.start();
}

void WrappedBanner::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void WrappedBanner::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void WrappedBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(area, 12, 12);
    // Rounds the corners for everything painted after this, the gradient fill included.
    painter.setClipPath(clip);
    const WrappedPalette palette = WrappedPalette::for_(WrappedRecap::Kind::intro);
    // From leading to trailing edge, turning towards the diagonal as the pointer rests on it.
    const QPointF start(area.left(), area.top() + area.height() / 2 * (1 - tilt_));
    // The two ends move apart vertically by the same amount. At height 54, tilt 0 puts both at 27,
    // a level gradient; tilt 0.5 gives 13.5 and 40.5; tilt 1 gives 0 and 54, corner to corner.
    const QPointF end(area.right(), area.top() + area.height() / 2 * (1 + tilt_));
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0, color(palette.blobs[0]));
    gradient.setColorAt(0.5, color(palette.blobs[1]));
    gradient.setColorAt(1, color(palette.blobs[2], 0.85));
    painter.fillRect(area, gradient);

    // Passed to the symbol images so that they suit the screen's pixel density, while the
    // rectangles below stay in logical units.
    const double dpr = devicePixelRatioF();
    const QImage sparkles = SymbolTable::image("sparkles", 17, Qt::white, SymbolWeight::bold, dpr);
    const double side = SymbolTable::boxSize(17);
    // The running left edge: first the sparkles, then, after their width and a gap of 12, the
    // text.
    double x = 12;
    painter.drawImage(QRectF(x, (height() - side) / 2, side, side), sparkles);
    x += side + 12;
    const QImage play =
        SymbolTable::image("play.circle.fill", 20, QColor::fromRgbF(1, 1, 1, 0.9f), SymbolWeight::regular, dpr);
    const double playSide = SymbolTable::boxSize(20);
    painter.drawImage(QRectF(width() - 12 - playSide, (height() - playSide) / 2, playSide, playSide), play);

    QFont titleFont = font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    QFont captionFont = Tokens::Typography::caption();
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double captionHeight = QFontMetricsF(captionFont).height();
    // Centres the two lines and the 1-pixel gap as one block. With heights 16 and 13 in 54, the
    // block is 30 high and starts at 12.
    const double top = (height() - titleHeight - 1 - captionHeight) / 2;
    // What is left between the text's start and the play symbol, less its margin of 12 and a gap
    // of 4. At width 300 with both symbols 24 wide, that is 300 - 12 - 24 - 4 - 48 = 212. A very
    // narrow banner gives 0, not a negative width.
    const double textWidth = std::max(0.0, width() - 12 - playSide - 4 - x);
    painter.setPen(Qt::white);
    painter.setFont(titleFont);
    painter.drawText(QRectF(x, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Your Wrapped"));
    painter.setFont(captionFont);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.8f));
    // The subtitle's length varies with the period's title, so it is cut with an ellipsis to fit
    // the same width.
    painter.drawText(QRectF(x, top + titleHeight + 1, textWidth, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(captionFont).elidedText(subtitle(), Qt::ElideRight, textWidth));
}

} // namespace tw
