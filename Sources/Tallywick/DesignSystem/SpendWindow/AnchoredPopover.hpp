// The small popover a control opens below itself: a frameless popup window on the popover's glass
// surface with a hairline outline, rounded where the desktop composites windows and square where it
// does not, centred under the control's bottom edge and kept inside the control's window where it
// fits there (a card's menu stays within the popover) and on its screen, that fits its content as
// that content changes. A click outside closes it; the click that closes it goes nowhere else, so
// it cannot reopen the popover from the control beneath.
#pragma once

#include <QWidget>

namespace tw {

class GlassSurface;

class AnchoredPopover : public QWidget {
    Q_OBJECT

public:
    // The popover belongs to `anchor` and is destroyed with it.
    AnchoredPopover(QWidget* content, QWidget* anchor);

    // Shows the popover below the anchor.
    void open();
    QWidget* content() const { return content_; }
    GlassSurface* surface() const { return surface_; }

    // The top-left corner, in global coordinates, of a popover of `size` under `anchor` (the
    // anchor's rectangle in global coordinates), inside `window` (the anchor's window) where it fits
    // there and always inside `screen`'s available area.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& screen, const QRect& window = {});

Q_SIGNALS:
    // The popover was hidden: by a choice, by a click outside or by Escape.
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* content_;
    QWidget* anchor_;
    GlassSurface* surface_ = nullptr;
};

} // namespace tw
