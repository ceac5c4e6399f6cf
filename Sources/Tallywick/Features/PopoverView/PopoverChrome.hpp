// Small pieces the popover's bars are made of: a borderless text button in the caption font, a
// borderless symbol button, the account-count capsule and a small spinning progress mark.
#pragma once

#include "DesignSystem/TokenLabel.hpp"

#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <string>

class QScrollArea;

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

// Thin scroll bars without arrows that stand back from the content, as in the popover's lists.
void useSlimScrollBars(QScrollArea& area);

// A borderless push button: its title in the caption font and the accent colour, no bezel.
class TextButton final : public QPushButton {
    Q_OBJECT

public:
    explicit TextButton(const QString& title, QWidget* parent = nullptr);
};

// A borderless button that is one symbol, drawn in the secondary text colour (fainter when disabled).
class SymbolButton final : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(std::string symbol, double pointSize, const QString& toolTip, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    double pointSize_;
};

// A count on a faint capsule, in the caption font and the tertiary text colour.
class CountBadge final : public QWidget {
    Q_OBJECT

public:
    explicit CountBadge(QWidget* parent = nullptr);
    void setCount(long long count);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// An indeterminate progress mark: an arc that turns while the widget shows.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace tw::detail
