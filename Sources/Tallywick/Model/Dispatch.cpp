// The default pool and GUI-thread hand-back of the application model.
#include "Model/Dispatch.hpp"

#include <QCoreApplication>
#include <QMetaObject>

namespace tw {

Dispatch::Dispatch() = default;
Dispatch::~Dispatch() = default;

void Dispatch::run(std::function<void()> work, bool serial) {
    (serial ? serial_ : Executor::shared()).post(std::move(work));
}

void Dispatch::deliver(std::function<void()> continuation) {
    // The application object lives for the whole process, so the call is never dropped on its way;
    // the continuation itself checks whether the model it belongs to still exists.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(continuation), Qt::QueuedConnection);
}

} // namespace tw
