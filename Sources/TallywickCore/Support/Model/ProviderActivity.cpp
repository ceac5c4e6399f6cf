// JSON form of a local tool's live activity.
#include "Support/Model/ProviderActivity.hpp"

namespace tw {

// Writes and reads the activity record as a keyed JSON object; both directions must use the same
// key names, and an absent optional is left out and read back as absent.
void ProviderActivity::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("isActive", isActive);
    c.encodeIfPresent("lastActiveAt", lastActiveAt);
    c.encode("concurrent", concurrent);
    c.encodeIfPresent("detail", detail);
}

ProviderActivity ProviderActivity::decode(const JSONDecoder::KeyedContainer& c) {
    ProviderActivity activity;
    activity.isActive = c.decode<bool>("isActive");
    activity.lastActiveAt = c.decodeIfPresent<Date>("lastActiveAt");
    activity.concurrent = c.decode<int64_t>("concurrent");
    activity.detail = c.decodeIfPresent<std::string>("detail");
    return activity;
}

} // namespace tw
