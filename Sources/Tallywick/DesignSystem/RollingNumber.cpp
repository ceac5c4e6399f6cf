// Rolling number painting: a changed character leaves upward and its successor arrives from below.
#include "DesignSystem/RollingNumber.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/MonospacedDigits.hpp"
#include "DesignSystem/RollingDigits.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// A value change keeps the old text, flags the characters that differ and starts the animator,
// whose callback stores the progress and repaints. Painting first draws the leaving characters of
// the old text, then the whole new text with its changed characters arriving from below. Both
// passes place characters by the same digit cells that the size hint measures. The view made here
// borrows the string's memory, so it must not be kept past a change to that string.
std::u16string_view utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

} // namespace

RollingNumber::RollingNumber(const QString& value, const QFont& font, detail::TokenLabel::ColorRole color,
                             QWidget* parent)
    : QWidget(parent)
    , value_(value)
    , font_(font)
    , color_(std::move(color))
    , motion_(this) {
    setFont(font_);
    setAccessibleName(value_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RollingNumber::setValue(const QString& value) {
    if (value == value_) {
        return;
    }
    // The old text and the flags must be in place before the motion starts, since painting reads
    // them together. A change during a roll starts over from the last value set, not from the
    // half-rolled picture.
    previous_ = value_;
    value_ = value;
    rolling_ = detail::RollingDigits::changed(utf16(previous_), utf16(value_));
    setAccessibleName(value_);
    updateGeometry();
    const auto animation = Tokens::Motion::respecting(AccessibilitySettings::reduceMotion(), Tokens::Motion::number());
    motion_.run(animation, [this](double p) {
        progress_ = p;
        update();
    });
}

void RollingNumber::setColorRole(detail::TokenLabel::ColorRole color) {
    color_ = std::move(color);
    update();
}

QSize RollingNumber::sizeHint() const {
    const QFontMetricsF metrics(font_);
    // Asked during a roll from "100" to "99", this still gives room for three digits, so the
    // leaving ones fit.
    const double width = std::max(detail::MonospacedDigits::width(font_, value_),
                                  isRolling() ? detail::MonospacedDigits::width(font_, previous_) : 0.0);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height()))};
}

void RollingNumber::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetricsF metrics(font_);
    // An empty colour role falls back to the palette's text colour.
    const QColor color = color_ ? color_(palette()) : palette().color(QPalette::WindowText);
    if (LoadingRedaction::appliesTo(this)) {
        LoadingRedaction::paintPlaceholder(painter, rect(), font_, value_, Qt::AlignLeft | Qt::AlignVCenter, false,
                                           color);
        return;
    }
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Centres the line vertically: in a height of 20, a font 16 high with an ascent of 12 has its
    // baseline at 2 + 12 = 14.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    // A short travel with a fade keeps both digits inside the line while they pass.
    const double travel = metrics.height() * 0.55;
    // The size test keeps every index into the flags valid for the current text.
    const bool rolling = progress_ < 1.0 && rolling_.size() == static_cast<size_t>(value_.size());
    const auto now = detail::MonospacedDigits::advances(font_, value_);
    const auto before = detail::MonospacedDigits::advances(font_, previous_);
    const bool sameLayout = previous_.size() == value_.size();

    auto drawAt = [&](const QString& text, qsizetype i, double x, double dy, double opacity) {
        QColor c = color;
        // setAlphaF accepts only 0 to 1, so opacity is clamped first. It multiplies the colour's
        // own alpha: 0.5 at opacity 0.5 gives 0.25.
        c.setAlphaF(static_cast<float>(c.alphaF() * std::clamp(opacity, 0.0, 1.0)));
        painter.setPen(c);
        detail::MonospacedDigits::draw(painter, QPointF(x, baseline + dy), font_, text.mid(i, 1));
    };

    // The leaving characters, where they stood before.
    if (rolling) {
        double x = 0;
        for (qsizetype i = 0; i < previous_.size(); ++i) {
            // With different lengths the whole old text leaves, and the flags, sized for the new
            // text, are not read.
            const bool leaves = !sameLayout || rolling_[static_cast<size_t>(i)];
            if (leaves) {
                // At progress 0.25 and a travel of 10, the old character is 2.5 up at opacity 0.75
                // and its successor 7.5 down at 0.25.
                drawAt(previous_, i, x, -travel * progress_, 1.0 - progress_);
            }
            // Moves past staying characters too, so the leaving ones keep their old places.
            x += before[static_cast<size_t>(i)];
        }
    }
    double x = 0;
    for (qsizetype i = 0; i < value_.size(); ++i) {
        const bool arrives = rolling && rolling_[static_cast<size_t>(i)];
        drawAt(value_, i, x, arrives ? travel * (1.0 - progress_) : 0.0, arrives ? progress_ : 1.0);
        x += now[static_cast<size_t>(i)];
    }
}

} // namespace tw
