// The small capsule button that names the spend window in force ("7d", "Today") and opens the
// spend-window menu below itself. It holds no model: the owner passes the title, the window in
// force, the presets and the callback, and decides what a choice does. A choice first closes the
// menu and reaches `onPick` on a later turn of the event loop, also when it is the window already in
// force; a click outside closes the menu without a choice.
#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace tw {

// Forward declared: the moc of this Qt release cannot parse the concepts the model headers use.
class SpendWindow;
class AnchoredPopover;
class WindowMenu;

class WindowPill : public QAbstractButton {
    Q_OBJECT

public:
    WindowPill(const QString& title, const SpendWindow& current, std::vector<SpendWindow> presets,
               std::function<void(const SpendWindow&)> onPick, QWidget* parent = nullptr);
    ~WindowPill() override;

    void setTitle(const QString& title);
    void setCurrent(const SpendWindow& current);
    void setPresets(std::vector<SpendWindow> presets);

    // Whether the menu is open, and the menu while it is.
    bool isShowing() const;
    WindowMenu* menu() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openMenu();
    void choose(const SpendWindow& window);

    struct State;
    std::unique_ptr<State> state_;
    QPointer<AnchoredPopover> popover_;
};

} // namespace tw
