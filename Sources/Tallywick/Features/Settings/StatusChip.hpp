// A small capsule label for an account's status: a dot and a word in the status colour on a faint
// wash of that colour. A chip in the tertiary text colour writes its word in the secondary one.
#pragma once

#include "Features/Settings/StatusChipTint.hpp"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace tw {

class StatusChip : public QWidget {
    Q_OBJECT

public:
    StatusChip(const QString& text, StatusChipTint tint, QWidget* parent = nullptr);

    void set(const QString& text, StatusChipTint tint);
    const QString& text() const { return text_; }
    StatusChipTint tint() const { return tint_; }

    // The token's colour on `palette`.
    static QColor color(StatusChipTint tint, const QPalette& palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static const QFont& font();

    QString text_;
    StatusChipTint tint_;
};

} // namespace tw
