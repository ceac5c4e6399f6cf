// A short text on a filled capsule (a tag, a badge): the text centred, the capsule as tall as the
// text plus 2 px above and below and as wide as it plus the given padding on each side. Its fill and
// ink follow the palette, so the label redraws correctly when the appearance changes.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>

namespace tw::detail {

class CapsuleLabel final : public QWidget {
public:
    using Paint = std::function<QColor(const QPalette&)>;

    CapsuleLabel(const QString& text, QFont font, double horizontalPadding, Paint fill, Paint ink,
                 QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    double horizontalPadding_;
    Paint fill_;
    Paint ink_;
};

} // namespace tw::detail
