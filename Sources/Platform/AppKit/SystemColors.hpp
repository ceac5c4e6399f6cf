// The named system colours the views ask for beside the design tokens, one value per appearance.
#pragma once

#include <QColor>
#include <QPalette>

namespace tw {

struct SystemColors {
    // The system orange: a little lighter in dark appearance so it keeps its contrast.
    static QColor orange(const QPalette& palette);
};

} // namespace tw
