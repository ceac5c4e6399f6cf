// The named system colours the views ask for beside the design tokens, one value per appearance.
#pragma once

#include <QColor>
#include <QPalette>

namespace tw {

struct SystemColors {
    // The system orange, blue and purple: a little lighter in dark appearance so they keep their contrast.
    static QColor orange(const QPalette& palette);
    static QColor blue(const QPalette& palette);
    static QColor purple(const QPalette& palette);
    // The orange for words on the window's own ground: the system orange falls below text contrast
    // on a light one, so there it is a deeper amber of the same hue.
    static QColor orangeText(const QPalette& palette);
};

} // namespace tw
