// A button that its subclass draws and that tells assistive technologies whether it is the chosen
// one of its group (a checked menu row, the segment that is on), without becoming a toggle: a click
// still only runs its action.
#pragma once

#include <QAbstractButton>

namespace tw::detail {

class SelectableButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SelectableButton(QWidget* parent = nullptr);

    // Announced as the "selected" state; assistive technologies are told when it changes.
    void setSelectedForAccessibility(bool selected);
    bool isSelectedForAccessibility() const { return selected_; }

private:
    bool selected_ = false;
};

} // namespace tw::detail
