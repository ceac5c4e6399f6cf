// Snapshot switch and ground.
#include "DesignSystem/GlassSnapshot.hpp"

#include "AppKit/Appearance.hpp"

namespace tw {

// Answers from a value fixed at the first call, so later changes to the environment go unnoticed;
// the overload that takes an environment looks afresh each time.
bool GlassSnapshot::isSnapshotting() {
    static const bool value = isSnapshotting(processEnvironment());
    return value;
}

bool GlassSnapshot::isSnapshotting(const Environment& environment) {
    return present(environment, "TALLYWICK_SNAPSHOT");
}

QColor GlassSnapshot::snapshotGround(const QPalette& palette) {
    const float grey = Appearance::isDark(palette) ? 0.11f : 0.97f;
    return QColor::fromRgbF(grey, grey, grey, 1.0f);
}

} // namespace tw
