// The JSON form of the display settings, with its two lenient keys.
#include "Config/DisplaySettings.hpp"

namespace tw {

// Writes each key unconditionally, defaults included, so a saved file pins the current values even
// if the defaults change in a later build. Key names must match those in decode, which treats a
// missing key as a default and so would hide a mismatch.
void DisplaySettings::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("mergeIcons", mergeIcons);
    c.encode("mergedIcon", mergedIcon);
    c.encode("mergedShowsCount", mergedShowsCount);
    c.encode("statusItemStyle", statusItemStyle);
    c.encode("showLabels", showLabels);
    c.encode("relativeResetTimes", relativeResetTimes);
    c.encode("refreshInterval", refreshInterval);
    c.encode("staleAfter", staleAfter);
    c.encode("colorBySeverity", colorBySeverity);
    c.encode("spendWindow", spendWindow);
}

// Starts from a default-constructed value, so the member initialisers supply the fallback for
// absent keys.
DisplaySettings DisplaySettings::decode(const JSONDecoder::KeyedContainer& c) {
    DisplaySettings settings;
    settings.mergeIcons = c.decodeIfPresent<bool>("mergeIcons").value_or(settings.mergeIcons);
    // A choice a later build added, or a hand edit, must not cost the user the whole file.
    try {
        if (auto text = c.decodeIfPresent<std::string>("mergedIcon")) {
            // Text naming no icon gives leader here, while a non-string throws and leaves the
            // initialiser's value; a new default must be changed in both places.
            settings.mergedIcon = tw::fromRaw<MergedIcon>(*text).value_or(MergedIcon::leader);
        }
    } catch (const DecodingError&) {
    }
    settings.mergedShowsCount = c.decodeIfPresent<bool>("mergedShowsCount").value_or(settings.mergedShowsCount);
    // Outside the try blocks, so an unknown style throws out of decode.
    settings.statusItemStyle = c.decodeIfPresent<StatusItemStyle>("statusItemStyle").value_or(settings.statusItemStyle);
    settings.showLabels = c.decodeIfPresent<bool>("showLabels").value_or(settings.showLabels);
    settings.relativeResetTimes = c.decodeIfPresent<bool>("relativeResetTimes").value_or(settings.relativeResetTimes);
    settings.refreshInterval = c.decodeIfPresent<double>("refreshInterval").value_or(settings.refreshInterval);
    settings.staleAfter = c.decodeIfPresent<double>("staleAfter").value_or(settings.staleAfter);
    settings.colorBySeverity = c.decodeIfPresent<bool>("colorBySeverity").value_or(settings.colorBySeverity);
    try {
        // A bare 7 reads as seven rolling days; a string such as "week" throws, and the month
        // default stays because assignment happens only after a successful read.
        if (auto window = c.decodeIfPresent<SpendWindow>("spendWindow")) {
            settings.spendWindow = *window;
        }
    } catch (const DecodingError&) {
    }
    return settings;
}

} // namespace tw
