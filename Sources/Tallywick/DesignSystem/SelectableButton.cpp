// The selected trait comes from an accessibility factory of our own: Qt's own button interface
// reports "checked" only for toggles and has no "selected" state for a push button.
#include "DesignSystem/SelectableButton.hpp"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tw::detail {
namespace {

class SelectableButtonAccessible final : public QAccessibleWidget {
public:
    explicit SelectableButtonAccessible(SelectableButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // Read from the button at each query, so the interface keeps no copy that could go stale.
        s.selected = button()->isSelectedForAccessibility();
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = button()->accessibleName();
            // An explicit accessible name wins; otherwise the button's text is spoken.
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }

    // Press is the one action offered, with no toggle, since a click does not itself change the
    // selected state.
    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action == pressAction() && button()->isEnabled()) {
            // Goes through click(), so a press from an assistive technology emits the same signals
            // as one from the mouse.
            button()->click();
        }
    }

private:
    // The cast holds because the constructor accepts nothing but a SelectableButton.
    SelectableButton* button() const { return static_cast<SelectableButton*>(widget()); }
};

// Qt asks this for every object that needs an interface. Null for other classes lets it go on to
// its other factories; subclasses of SelectableButton match too.
QAccessibleInterface* selectableFactory(const QString&, QObject* object) {
    if (auto* button = qobject_cast<SelectableButton*>(object)) {
        return new SelectableButtonAccessible(button);
    }
    return nullptr;
}

void installFactoryOnce() {
    // A function-local static runs its initialiser once, so creating many buttons registers a
    // single factory.
    static const bool installed = [] {
        QAccessible::installFactory(selectableFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

SelectableButton::SelectableButton(QWidget* parent)
    : QAbstractButton(parent) {
    installFactoryOnce();
}

void SelectableButton::setSelectedForAccessibility(bool selected) {
    if (selected == selected_) {
        return;
    }
    // Stored before the event is sent, because a listener may query state() while handling it and
    // must find the new value.
    selected_ = selected;
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true for deselection as well.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace tw::detail
