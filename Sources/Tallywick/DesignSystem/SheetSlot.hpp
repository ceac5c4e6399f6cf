// The one sheet a view keeps open at a time. Every way of closing a dialog (its buttons, Escape, the
// window's close button) hides it at once, while a dialog deleted on close goes only when the event
// loop comes round again; so a sheet counts as open while it is on screen, never merely while it
// still exists, and a closed one never stands in the way of the next.
#pragma once

#include <QPointer>

namespace tw {

template <class Sheet> class SheetSlot {
public:
    // The sheet while it is on screen, else none.
    Sheet* shown() const { return sheet_ && sheet_->isVisible() ? sheet_.data() : nullptr; }

    // Brings the open sheet forward; false when none is open.
    bool raiseOpen() const {
        Sheet* sheet = shown();
        if (sheet != nullptr) {
            sheet->raise();
            sheet->activateWindow();
        }
        return sheet != nullptr;
    }

    // Holds `sheet` as the open one, in place of any closed one not yet deleted.
    void hold(Sheet* sheet) { sheet_ = sheet; }

private:
    QPointer<Sheet> sheet_;
};

} // namespace tw
