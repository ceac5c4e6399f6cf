// The gallery's fixture model.
#include "GalleryModel.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "Model/TimerScheduler.hpp"

#include <memory>

namespace tw::gallery {

// Fixes one moment for the gallery and builds models whose clock returns it on every call. Noon is
// resolved under a London override, so summer time makes it 11:00 UTC; a date that cannot be
// resolved falls back to the real time.
Date galleryNow() {
    TimeZone::ScopedOverride zone("Europe/London");
    Calendar::DateComponents noon;
    noon.year = 2025;
    noon.month = 9;
    noon.day = 18;
    noon.hour = 12;
    return Calendar::tallywick().date(noon).value_or(Date::now());
}

AppModel* previewModel(AppModel::Preview preview, QObject* owner) {
    const Date now = galleryNow();
    // The clock captures the moment by value, so it stays valid after this function returns.
    auto* model = new AppModel(
        AppModel::Services{}, [now] { return now; }, std::make_shared<TimerScheduler>(), owner);
    model->showPreview(std::move(preview));
    return model;
}

} // namespace tw::gallery
