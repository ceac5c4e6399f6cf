// The placeholder: an opacity effect for the fade, mouse transparency for the refusal, and our text
// views drawing blocks while appliesTo() says so.
#include "DesignSystem/LoadingRedaction.hpp"

#include "DesignSystem/Tokens.hpp"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <vector>

namespace tw {
namespace {

// Dims wrapped content and blocks its mouse input while loading, and draws the blocks that text
// views show instead of text. setLoading() switches the state at once and the animator then passes
// intermediate values to setOpacity(). appliesTo() reads the state and not the opacity, so the
// switch between text and blocks does not wait for the fade.
constexpr double loadingOpacity = 0.55;

} // namespace

LoadingRedaction::LoadingRedaction(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , content_(content)
    , effect_(new QGraphicsOpacityEffect(this))
    , fade_(this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    effect_->setOpacity(1.0);
    // At rest the effect is off, so unloaded content draws exactly as it would without the wrapper.
    effect_->setEnabled(false);
    content_->setGraphicsEffect(effect_);
}

void LoadingRedaction::setLoading(bool isLoading) {
    // Repeating the current state must not restart a fade that is still running.
    if (isLoading == loading_) {
        return;
    }
    loading_ = isLoading;
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, loading_);
    // Starting from the present opacity avoids a jump when loading ends mid-fade: from 0.8 back to
    // 1, halfway gives 0.8 + 0.2 * 0.5 = 0.9.
    const double from = opacity_;
    const double to = loading_ ? loadingOpacity : 1.0;
    // The fade is not a motion the Reduce Motion setting removes: it only changes opacity.
    fade_.run(Animation::easeOut(0.2), [this, from, to](double p) { setOpacity(from + (to - from) * p); });
    // Text views ask appliesTo() only when they paint, so each descendant, however deep, needs a
    // repaint to change its look.
    for (QWidget* child : content_->findChildren<QWidget*>()) {
        child->update();
    }
    content_->update();
}

void LoadingRedaction::setOpacity(double opacity) {
    opacity_ = opacity;
    effect_->setOpacity(opacity);
    effect_->setEnabled(opacity < 1.0);
}

bool LoadingRedaction::appliesTo(const QWidget* widget) {
    // The walk goes on past an idle redaction, because a loading one further out covers this
    // widget too.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (const auto* redaction = qobject_cast<const LoadingRedaction*>(w); redaction && redaction->isLoading()) {
            return true;
        }
    }
    return false;
}

void LoadingRedaction::paintPlaceholder(QPainter& painter, const QRectF& rect, const QFont& font, const QString& text,
                                        Qt::Alignment alignment, bool wordWrap, const QColor& textColor) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    // Lines are collected before drawing because vertical alignment needs the total height first.
    std::vector<QTextLine> lines;
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        lines.push_back(line);
    }
    layout.endLayout();

    double top = rect.top();
    if (alignment & Qt::AlignVCenter) {
        top += (rect.height() - height) / 2;
    } else if (alignment & Qt::AlignBottom) {
        top += rect.height() - height;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::Colors::withOpacity(textColor, 0.3));
    for (const QTextLine& line : lines) {
        // An unwrapped line can be wider than the rectangle, so its block is capped at that width.
        const double width = std::min(line.naturalTextWidth(), rect.width());
        double left = rect.left();
        if (alignment & Qt::AlignHCenter) {
            left += (rect.width() - width) / 2;
        } else if (alignment & Qt::AlignRight) {
            left += rect.width() - width;
        }
        // The block takes the middle 64% of the line, with 18% free on either side: a 20 px line
        // gives a 12.8 px block and 7.2 px between neighbouring blocks.
        const QRectF block(left, top + line.y() + line.height() * 0.18, width, line.height() * 0.64);
        painter.drawRoundedRect(block, 3, 3);
    }
    painter.restore();
}

LoadingRedaction* loading(QWidget* content, bool isLoading) {
    auto* wrapper = new LoadingRedaction(content);
    wrapper->setLoading(isLoading);
    // With isLoading false, setLoading() has returned early and no fade was started.
    wrapper->fade().finish();
    return wrapper;
}

} // namespace tw
