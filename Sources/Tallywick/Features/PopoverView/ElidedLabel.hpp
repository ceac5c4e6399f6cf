// A one-line token label that cuts its text short with an ellipsis where its row is too narrow,
// rather than clipping it, and shows the whole text as its tooltip while it is cut.
#pragma once

#include "DesignSystem/TokenLabel.hpp"

namespace tw::detail {

// A one-line token label that cuts its text short with an ellipsis instead of clipping it, and may
// be squeezed to nothing by its row; the whole text is its tooltip while it is cut.
class ElidedLabel final : public TokenLabel {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
};

} // namespace tw::detail
