// The widget gallery: every kind in every size it offers, drawn from the preview snapshot, with its
// name and description, each marked as an example; choosing one places it on the desktop.
#pragma once

#include "Support/Widget/WidgetKind.hpp"

#include <QDialog>

namespace tw {

class GalleryDialog : public QDialog {
    Q_OBJECT

public:
    // Under every preview: its figures are the preview snapshot's, not the user's.
    static constexpr const char* exampleMark = "Example";

    explicit GalleryDialog(QWidget* parent = nullptr);

Q_SIGNALS:
    void addRequested(tw::WidgetKind::Id kind, tw::WidgetFamily family);
};

} // namespace tw

Q_DECLARE_METATYPE(tw::WidgetKind::Id)
Q_DECLARE_METATYPE(tw::WidgetFamily)
