// Plain text onto the clipboard.
#include "AppKit/Pasteboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tw {

void Pasteboard::setString(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return;
    }
    // A fresh data object clears every other form the clipboard held (rich text, URLs, images).
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

} // namespace tw
