// Activity row texts.
#include "Features/PopoverView/ActivityRowModel.hpp"

namespace tw {

// Uses the activity's own detail as the row's text whenever one is present, even an empty one, and
// otherwise a fixed phrase for live or idle.
ActivityRowModel ActivityRowModel::make(const ProviderActivity& activity) {
    ActivityRowModel model;
    model.isActive = activity.isActive;
    if (activity.detail) {
        model.text = *activity.detail;
    } else {
        model.text = activity.isActive ? "Working now" : "Idle";
    }
    return model;
}

} // namespace tw
