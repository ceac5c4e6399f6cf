// The widget gallery: every kind in every size it offers, drawn from the preview snapshot, with its
// name and description; choosing one places it on the desktop.
#pragma once

#include "Support/Widget/WidgetKind.hpp"

#include <QDialog>

namespace tw {

class GalleryDialog : public QDialog {
    Q_OBJECT

public:
    explicit GalleryDialog(QWidget* parent = nullptr);

Q_SIGNALS:
    void addRequested(tw::WidgetKind::Id kind, tw::WidgetFamily family);
};

} // namespace tw

Q_DECLARE_METATYPE(tw::WidgetKind::Id)
Q_DECLARE_METATYPE(tw::WidgetFamily)
