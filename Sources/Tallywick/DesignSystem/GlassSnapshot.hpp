// Whether the process runs under the screenshot automation ("TALLYWICK_SNAPSHOT" present, whatever
// its value), in which case every glass surface draws an opaque ground instead of a material.
#pragma once

#include "Foundation/Environment.hpp"

#include <QColor>
#include <QPalette>

namespace tw {

struct GlassSnapshot {
    // Decided once per process from its environment, at the first read.
    static bool isSnapshotting();
    // The rule: true whenever the variable is present, even empty.
    static bool isSnapshotting(const Environment& environment);
    // Grey 0.11 in a dark appearance, 0.97 in a light one; opaque in both.
    static QColor snapshotGround(const QPalette& palette);
};

} // namespace tw
