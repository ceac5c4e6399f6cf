// Deferral through the application object's queued invocation.
#include "DesignSystem/SpendWindow/PopoverPick.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace tw {

void PopoverPick::afterClosing(std::function<void()> action) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !action) {
        return;
    }
    // Queued explicitly: on the GUI thread an automatic connection would call the action right
    // here, inside the event that is still closing the popover.
    QMetaObject::invokeMethod(
        app, [action = std::move(action)] { action(); }, Qt::QueuedConnection);
}

} // namespace tw
