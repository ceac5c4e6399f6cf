// A one-line token label that never asks for more width than its layout can give: when the text
// does not fit it is cut with an ellipsis at the end (or in the middle, for paths) instead of
// widening the view. Inside a loading redaction it draws the same placeholder as every label. It can
// also show the whole text as its tooltip while the text is cut.
#pragma once

#include "DesignSystem/TokenLabel.hpp"

#include <utility>

namespace tw::detail {

class ElidedLabel : public TokenLabel {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, const QFont& font, ColorRole color, Qt::TextElideMode mode = Qt::ElideRight,
                QWidget* parent = nullptr);
    ElidedLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
        : ElidedLabel(text, font, std::move(color), Qt::ElideRight, parent) {}

    // The text as drawn at the label's present width.
    QString shownText() const;
    // While on, the tooltip is the whole text whenever it is cut, and empty otherwise.
    void setToolTipWhenCut(bool on);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    Qt::TextElideMode mode_;
    bool toolTipWhenCut_ = false;
};

} // namespace tw::detail
