// The shared default set of revenue events that notify.
#include "Config/AlertSettings.hpp"

namespace tw {

// Supplies the default revenue kinds and the JSON form of the alert settings. The default set is
// built once, on the first call, and shared by reference from then on; each new AlertSettings
// copies it into its own member, so editing one object's kinds leaves the default alone.
const std::set<RecentActivity::Kind>& AlertSettings::defaultRevenueKinds() {
    static const std::set<RecentActivity::Kind> kinds{RecentActivity::Kind::paymentFailed,
                                                      RecentActivity::Kind::dispute};
    return kinds;
}

void AlertSettings::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("enabled", enabled);
    c.encode("usedThresholds", usedThresholds);
    c.encode("wasteThreshold", wasteThreshold);
    c.encode("wasteLeadDays", wasteLeadDays);
    c.encode("revenueKinds", revenueKinds);
    c.encode("acknowledgedDomains", acknowledgedDomains);
}

AlertSettings AlertSettings::decode(const JSONDecoder::KeyedContainer& c) {
    // Starts from a default-built object, so the fallbacks below are the member initialisers and a
    // default is changed in one place. A stored empty list is present and therefore replaces the
    // default.
    AlertSettings settings;
    settings.enabled = c.decodeIfPresent<bool>("enabled").value_or(settings.enabled);
    settings.usedThresholds =
        c.decodeIfPresent<std::vector<double>>("usedThresholds").value_or(settings.usedThresholds);
    settings.wasteThreshold = c.decodeIfPresent<double>("wasteThreshold").value_or(settings.wasteThreshold);
    settings.wasteLeadDays = c.decodeIfPresent<int64_t>("wasteLeadDays").value_or(settings.wasteLeadDays);
    settings.revenueKinds =
        c.decodeIfPresent<std::set<RecentActivity::Kind>>("revenueKinds").value_or(settings.revenueKinds);
    settings.acknowledgedDomains =
        c.decodeIfPresent<std::set<std::string>>("acknowledgedDomains").value_or(settings.acknowledgedDomains);
    return settings;
}

} // namespace tw
