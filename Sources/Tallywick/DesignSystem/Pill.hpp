// A small tinted capsule label for tags and states: the text in the tint on a capsule of the same
// tint at 0.12, 8 px wider than the text on each side and 2 px taller above and below.
#pragma once

#include <QColor>
#include <QWidget>

#include <string>

namespace tw {

class Pill : public QWidget {
    Q_OBJECT

public:
    Pill(const std::string& text, const QColor& tint, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QColor tint() const { return tint_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor tint_;
};

} // namespace tw
