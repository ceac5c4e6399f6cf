// Turns content into a dimmed placeholder while the data behind it reloads: texts become neutral
// blocks, the content fades to 0.55 opacity over 0.2 s and takes no clicks or hovers until loading ends.
// The redaction reaches every text view of ours inside it through appliesTo(), asked at paint time.
#pragma once

#include "DesignSystem/Animator.hpp"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPainter;

namespace tw {

class LoadingRedaction : public QWidget {
    Q_OBJECT

public:
    // Takes `content` as its only child, laid out to fill it.
    explicit LoadingRedaction(QWidget* content, QWidget* parent = nullptr);

    void setLoading(bool isLoading);
    bool isLoading() const { return loading_; }
    QWidget* content() const { return content_; }
    // The content's opacity now: 1 at rest, 0.55 while loading, in between during the fade.
    double contentOpacity() const { return opacity_; }
    detail::Animator& fade() { return fade_; }

    // True when `widget` or one of its ancestors is a loading redaction that is loading now.
    static bool appliesTo(const QWidget* widget);
    // Draws `text`, laid out in `rect` as a label would lay it out, as one rounded block per line.
    static void paintPlaceholder(QPainter& painter, const QRectF& rect, const QFont& font, const QString& text,
                                 Qt::Alignment alignment, bool wordWrap, const QColor& textColor);

private:
    void setOpacity(double opacity);

    QWidget* content_;
    QGraphicsOpacityEffect* effect_;
    detail::Animator fade_;
    bool loading_ = false;
    double opacity_ = 1.0;
};

// Wraps `content` in a LoadingRedaction that starts in the given state.
LoadingRedaction* loading(QWidget* content, bool isLoading);

} // namespace tw
