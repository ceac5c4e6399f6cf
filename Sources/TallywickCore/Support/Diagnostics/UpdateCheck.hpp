// Asks the update site whether a build newer than the running one is on offer. It only reports the
// offer; it never downloads, installs or opens anything, and every failure simply means "no offer".
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/HTTPAPI.hpp"
#include "Support/Diagnostics/AvailableUpdate.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

struct UpdateCheck {
    // The site asked when the build's settings name no other; download addresses must share its host.
    static constexpr std::string_view defaultSite = "https://tallywick.orvane.com";
    // Seconds the one request may take.
    static constexpr double timeout = 15;

    // GETs "latest.json" under `site`, allowed to reach the site's host only. Absent on any transport
    // error, refusal, cancellation or status other than 200, and whenever `parse` refuses the body.
    static std::optional<AvailableUpdate> fetch(const URL& site, const HTTPAPI& http, int64_t currentBuild);

    // The offer in a feed body: a JSON object whose "build" is a whole number above `currentBuild`,
    // "version" a string and "downloadUrl" a string that, resolved against `site`, is https on exactly
    // the site's host. Absent otherwise; other keys are ignored.
    static std::optional<AvailableUpdate> parse(std::string_view body, int64_t currentBuild, const URL& site);

    // The feed's address: the site with the path component "latest.json" appended.
    static std::optional<URL> feedURL(const URL& site);
};

} // namespace tw
