// Scenes of the recap: every slide of a full story from the sample accounts at several moments (as
// it enters, as its figure lands, as it fades), a story without figures, the poster of both, the
// recap window (playing, fetching a period) and the popover's banner.
#include "Scenes/Scenes.hpp"

#include "Features/Wrapped/WrappedBanner.hpp"
#include "Features/Wrapped/WrappedPoster.hpp"
#include "Features/Wrapped/WrappedSlideView.hpp"
#include "Features/Wrapped/WrappedView.hpp"
#include "Foundation/Clock.hpp"
#include "GalleryModel.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "Support/Recap/WrappedPeriod.hpp"
#include "Support/Recap/WrappedRecap.hpp"
#include "Support/Recap/WrappedTiming.hpp"

#include <QPainter>

#include <functional>

namespace tw::gallery {
namespace {

WrappedRecap sampleRecap() {
    const Date now = galleryNow();
    const Calendar calendar = Calendar::tallywick();
    const WrappedPeriod month = WrappedPeriod::thisMonth(now, calendar);
    return WrappedRecap(SampleData::states(now), month.window(now, calendar).interval(now, calendar),
                        month.title(now, calendar), calendar);
}

WrappedRecap emptyRecap() {
    const Date now = galleryNow();
    return WrappedRecap({}, DateInterval(now, 86400.0), "Today", Calendar::tallywick());
}

// A fixed 360 × 640 canvas drawn by `paint`.
class Canvas : public QWidget {
public:
    explicit Canvas(std::function<void(QPainter&)> paint)
        : paint_(std::move(paint)) {
        setFixedSize(360, 640);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

void addSlide(SceneList& list, const WrappedRecap& recap, size_t index, double progress, const char* moment) {
    const std::string kind(rawValue(recap.slides[index].kind));
    const double time = (static_cast<double>(index) + progress) * WrappedTiming::secondsPerSlide;
    list.add(
        "WrappedSlide", kind + "-" + moment,
        [recap, time] { return new Canvas([recap, time](QPainter& p) { WrappedPlayer::paint(p, recap, time); }); },
        360);
}

} // namespace

void addWrappedScenes(SceneList& list) {
    const WrappedRecap full = sampleRecap();
    for (size_t i = 0; i < full.slides.size(); ++i) {
        addSlide(list, full, i, 0.5, "landed");
    }
    addSlide(list, full, 1, 0.08, "entering");
    addSlide(list, full, 1, 0.3, "counting");
    addSlide(list, full, 1, 0.97, "fading");
    const WrappedRecap empty = emptyRecap();
    addSlide(list, empty, 0, 0.5, "noStory");

    list.add(
        "WrappedPoster", "full", [full] { return new Canvas([full](QPainter& p) { WrappedPoster::paint(p, full); }); },
        360);
    list.add(
        "WrappedPoster", "noStats",
        [empty] { return new Canvas([empty](QPainter& p) { WrappedPoster::paint(p, empty); }); }, 360);

    const auto window = [](bool changing, double time) {
        return [changing, time] {
            // The window reads the time itself: pinned for the rest of the run, and the spend window
            // already this month's, so opening it has nothing to switch.
            static const Clock::ScopedOverride pinned(galleryNow());
            const Date now = galleryNow();
            const Calendar calendar = Calendar::tallywick();
            AppModel::Preview preview;
            preview.config.display.spendWindow = WrappedPeriod::thisMonth(now, calendar).window(now, calendar);
            preview.states = SampleData::states(now);
            preview.isChangingWindow = changing;
            auto* root = new QWidget;
            AppModel* model = previewModel(preview);
            auto* view = new WrappedView(*model, root);
            // The view puts the spend window back as it goes, so the model must outlive it.
            model->setParent(view);
            view->freezeAt(time);
            root->setFixedSize(680, 690);
            view->setGeometry(0, 0, 680, 690);
            return root;
        };
    };
    list.add("WrappedView", "playing", window(false, 4.5), 680);
    list.add("WrappedView", "fetching", window(true, 1.0), 680);

    list.add(
        "WrappedBanner", "default", [] { return new WrappedBanner([] {}); }, 320);
}

} // namespace tw::gallery
