// Per-thread ICU zone and calendar objects. Keyed by zone identifier, so a thread holds one of
// each per zone it has used: a handful in practice.
#include "Foundation/ICUSupport.hpp"

#include <memory>
#include <unordered_map>

namespace tw::detail {

const icu::TimeZone& icuZone(const std::string& identifier) {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::TimeZone>> zones;
    auto& slot = zones[identifier];
    if (!slot) {
        slot.reset(icu::TimeZone::createTimeZone(unicode(identifier)));
    }
    return *slot;
}

icu::GregorianCalendar& icuCalendar(const std::string& zoneIdentifier) {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::GregorianCalendar>> calendars;
    auto& slot = calendars[zoneIdentifier];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot = std::make_unique<icu::GregorianCalendar>(icuZone(zoneIdentifier), icu::Locale::getRoot(), status);
        if (U_FAILURE(status)) {
            // Only memory exhaustion makes ICU refuse a Gregorian calendar.
            throw std::bad_alloc();
        }
        slot->setFirstDayOfWeek(UCAL_SUNDAY);
        slot->setMinimalDaysInFirstWeek(1);
        slot->setLenient(true);
        // A wall time that occurs twice (clocks set back from 01:00 to 00:00, as in the Azores) names
        // its first occurrence, so a day starts at its first midnight rather than an hour into it.
        slot->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    }
    return *slot;
}

} // namespace tw::detail
