// A window's picture as a PNG file, at a chosen number of pixels per point. The window manager
// draws the frame, so the picture is the window's own area; an existing file is replaced whole.
#pragma once

#include <string>

class QWidget;

namespace tw {

class LoggerAPI;

struct WindowSnapshot {
    // Logs "no window to draw" for a null window, "write failed: …" when the file cannot be
    // written, otherwise "wrote <path>". Returns whether the file was written.
    static bool write(QWidget* window, const std::string& path, double scale, const LoggerAPI& logger);
};

} // namespace tw
