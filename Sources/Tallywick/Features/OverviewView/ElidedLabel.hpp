// A one-line token label that gives up width before its neighbours do and then ends its text in
// "…", as the overview's account names, second lines and insight sentences must stay on one line.
#pragma once

#include "DesignSystem/TokenLabel.hpp"

namespace tw::detail {

class ElidedLabel : public TokenLabel {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tw::detail
