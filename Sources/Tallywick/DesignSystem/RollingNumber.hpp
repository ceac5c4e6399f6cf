// A figure that rolls its changed digits upward when it changes, whichever way the number moved,
// with the number spring; it changes at once when the user asked to reduce motion, and a redraw with
// the same text starts nothing. Digits keep equal widths so the figure never shifts sideways.
#pragma once

#include "DesignSystem/Animator.hpp"
#include "DesignSystem/TokenLabel.hpp"

#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

namespace tw {

class RollingNumber : public QWidget {
    Q_OBJECT

public:
    RollingNumber(const QString& value, const QFont& font, detail::TokenLabel::ColorRole color,
                  QWidget* parent = nullptr);

    void setValue(const QString& value);
    // A new colour shows at once; the digits do not roll for it.
    void setColorRole(detail::TokenLabel::ColorRole color);
    QString value() const { return value_; }
    bool isRolling() const { return motion_.isRunning(); }
    detail::Animator& motion() { return motion_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString value_;
    QString previous_;
    std::vector<bool> rolling_;
    double progress_ = 1.0;
    QFont font_;
    detail::TokenLabel::ColorRole color_;
    detail::Animator motion_;
};

} // namespace tw
