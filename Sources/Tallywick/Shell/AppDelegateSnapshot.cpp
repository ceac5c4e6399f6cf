// The screenshot automation: open the asked window, wait the fixed time, photograph it and end.
#include "Features/Wrapped/WrappedExporter.hpp"
#include "Foundation/FileManager.hpp"
#include "Model/AppModel.hpp"
#include "Shell/AppDelegate.hpp"
#include "Shell/WindowSnapshot.hpp"
#include "Support/Recap/WrappedRecap.hpp"

#include <QWidget>

namespace tw {

void AppDelegate::startSnapshot(const SnapshotPlan& plan) {
    QPointer<AppDelegate> self(this);
    const auto at = [this, self](double seconds, std::function<void(AppDelegate&)> step) {
        services_.scheduler->schedule(seconds, [self, step = std::move(step)] {
            if (self) {
                step(*self);
            }
        });
    };
    using Target = SnapshotPlan::Target;
    switch (plan.target) {
    case Target::onboarding:
        showOnboarding();
        at(plan.captureAt(), [plan](AppDelegate& d) { d.captureAndQuit(d.onboardingWindow_, plan); });
        break;
    case Target::wrapped:
        model_.showSampleDataForSnapshot();
        showWrapped();
        if (plan.videoPath) {
            at(SnapshotPlan::videoAt, [plan](AppDelegate& d) { d.snapshotVideoStep(plan); });
        }
        at(plan.captureAt(), [plan](AppDelegate& d) { d.captureAndQuit(d.wrappedWindow_, plan); });
        break;
    case Target::popover:
        at(SnapshotPlan::popoverOpenAt, [plan](AppDelegate& d) { d.snapshotPopoverStep(plan); });
        at(plan.captureAt(), [plan](AppDelegate& d) {
            d.captureAndQuit(d.statusItems().isPopoverShown() ? d.statusItems().popoverWindow() : nullptr, plan);
        });
        break;
    case Target::settings:
        showSettings();
        at(plan.captureAt(), [plan](AppDelegate& d) { d.captureAndQuit(d.settingsWindow_, plan); });
        break;
    }
}

void AppDelegate::snapshotPopoverStep(const SnapshotPlan& plan) {
    const std::optional<UUID> focus = SnapshotPlan::focus(plan.label, model_.states());
    model_.setActiveTag(plan.tag);
    statusItems().openPopover(focus);
}

void AppDelegate::snapshotVideoStep(const SnapshotPlan& plan) {
    const WrappedRecap recap(model_.states(), model_.spendWindowInterval(), model_.spendWindowTitle(),
                             Calendar::tallywick());
    const std::string video = plan.videoPath.value_or("");
    QPointer<AppDelegate> self(this);
    // The export runs a frame per turn of the event loop; the poster and the picture follow it,
    // whatever its outcome.
    WrappedExporter::exportVideo(
        recap, video, true, {},
        [self, recap, video, plan](const std::optional<WrappedExporter::ExportError>&) {
            if (!self) {
                return;
            }
            if (const std::optional<QByteArray> poster = WrappedExporter::posterPNG(recap)) {
                try {
                    writeAtomically(video + ".png",
                                    std::string_view(poster->constData(), static_cast<size_t>(poster->size())), 0600);
                } catch (const std::exception&) {
                }
            }
            self->captureAndQuit(self->wrappedWindow_, plan);
        },
        this);
}

void AppDelegate::captureAndQuit(QWidget* window, const SnapshotPlan& plan) {
    // The recap with a video captures early; its fallback deadline must not write a second time.
    if (captured_) {
        return;
    }
    captured_ = true;
    writeSnapshot(window, plan.path, plan.includesFrame());
    services_.terminate();
}

void AppDelegate::writeSnapshot(QWidget* window, const std::string& path, bool /*includeFrame*/) {
    // The frame belongs to the window manager and cannot be drawn from here: every picture is the
    // window's own area.
    const double scale = SnapshotPlan::scale(value(services_.environment, "TALLYWICK_SNAPSHOT_SCALE"));
    WindowSnapshot::write(window, path, scale, model_.logger());
}

} // namespace tw
