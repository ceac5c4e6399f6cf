// One group chip of the providers pane: its title in the caption font on a capsule, accent-filled
// and white while active, a faint fill under the pointer, and a hairline border while inactive.
#pragma once

#include <QAbstractButton>

namespace tw {

class ProviderFilterChip : public QAbstractButton {
    Q_OBJECT

public:
    ProviderFilterChip(const QString& title, bool active, QWidget* parent = nullptr);

    bool isActive() const { return active_; }
    void setActive(bool active);
    bool isHovering() const { return hovering_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool active_ = false;
    bool hovering_ = false;
};

} // namespace tw
