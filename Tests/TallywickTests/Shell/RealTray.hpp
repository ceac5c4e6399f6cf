// What the tests in a real tray share: skipping where no tray host runs (unless TW_TRAY_REQUIRED
// says one must, as Tests/Tray/run-with-tray does), and following the tray's and the X server's
// events, which come in their own time, until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <functional>

#define TW_NEED_TRAY()                                                                                                 \
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {                                                                   \
        if (qEnvironmentVariableIsSet("TW_TRAY_REQUIRED")) {                                                           \
            FAIL() << "no system tray on this display";                                                                \
        }                                                                                                              \
        GTEST_SKIP() << "no system tray";                                                                              \
    }

namespace tw::test {

// Processes events until `done`, at most 10 s; false when it never held.
inline bool untilTray(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace tw::test
