// Zones on ICU. The host zone is cached because detection reads the environment and the file
// system; the cache is re-validated against cheap fingerprints at most once a minute.
#include "Foundation/TimeZone.hpp"

#include "Foundation/ICUSupport.hpp"

#include <unicode/timezone.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

// Answers which zone the process runs in and what a zone's offset is at a given instant, keeping
// each zone as an ICU identifier string. One mutex-guarded state holds an optional override and
// the cached host zone: `current()` takes the override first, then the cache, which it refreshes
// when the host fingerprint has changed. Identifiers that arrive as text are looked up in ICU
// before a zone or an override is made from them.
constexpr auto recheckInterval = std::chrono::seconds(60);

// What the host zone depends on: TZ, and which file /etc/localtime is and when it last changed.
struct HostFingerprint {
    // Tells an unset TZ from one set to the empty string; `tz` is empty in both cases.
    bool hasTZ = false;
    std::string tz;
    std::string linkTarget;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const HostFingerprint&) const = default;
};

HostFingerprint hostFingerprint() {
    HostFingerprint fingerprint;
    if (const char* tz = std::getenv("TZ")) {
        fingerprint.hasTZ = true;
        fingerprint.tz = tz;
    }
    char target[4096];
    // readlink writes no terminating NUL, so the target is built from the returned length. When
    // /etc/localtime is not a link the call fails and `linkTarget` stays empty.
    const ssize_t length = ::readlink("/etc/localtime", target, sizeof target);
    if (length > 0) {
        fingerprint.linkTarget.assign(target, static_cast<size_t>(length));
    }
    struct stat info {};
    // stat follows the link, so these times belong to the zone file itself and show a rewrite that
    // leaves the link target unchanged.
    if (::stat("/etc/localtime", &info) == 0) {
        fingerprint.modifiedSeconds = info.st_mtim.tv_sec;
        fingerprint.modifiedNanoseconds = info.st_mtim.tv_nsec;
    }
    return fingerprint;
}

std::string detectHostZone() {
    // ICU detects the host zone itself the first time anything asks for its default zone, with
    // the same unguarded buffers; settle that once here, under our lock, so the two never race.
    static const bool defaultSettled = [] {
        std::unique_ptr<icu::TimeZone> settled(icu::TimeZone::createDefault());
        return true;
    }();
    (void)defaultSettled;
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    host->getID(id);
    std::string text = detail::utf8(id);
    // A host setting ICU cannot map behaves as GMT; say so plainly.
    if (text.empty() || text == "Etc/Unknown") {
        return "UTC";
    }
    return text;
}

struct CurrentZoneState {
    std::mutex mutex;
    std::optional<std::string> overridden;
    // Absent until the first detection and after a reset; the two fields below mean something only
    // while it is set.
    std::optional<std::string> detected;
    HostFingerprint fingerprint;
    std::chrono::steady_clock::time_point checkedAt;
};

CurrentZoneState& state() {
    static CurrentZoneState s;
    return s;
}

bool isKnownZone(std::string_view identifier) {
    if (identifier.empty()) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool isSystemID = false;
    icu::TimeZone::getCanonicalID(detail::unicode(identifier), canonical, isSystemID, status);
    return U_SUCCESS(status) && canonical != icu::UnicodeString(u"Etc/Unknown");
}

} // namespace

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    if (!isKnownZone(identifier)) {
        return std::nullopt;
    }
    return TimeZone(std::string(identifier));
}

std::optional<std::string> TimeZone::databaseName() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool isSystemID = false;
    icu::TimeZone::getCanonicalID(detail::unicode(identifier_), canonical, isSystemID, status);
    if (U_FAILURE(status) || !isSystemID) {
        return std::nullopt;
    }
    return identifier_;
}

TimeZone TimeZone::utc() {
    return TimeZone("UTC");
}

TimeZone TimeZone::current() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.overridden) {
        return TimeZone(*s.overridden);
    }
    const auto now = std::chrono::steady_clock::now();
    // With a cached zone, a call 59 seconds after the last check returns it untouched; at 60 the
    // fingerprint is read, and an unchanged one keeps the zone.
    if (!s.detected || now - s.checkedAt >= recheckInterval) {
        s.checkedAt = now;
        HostFingerprint fingerprint = hostFingerprint();
        if (!s.detected || fingerprint != s.fingerprint) {
            // This fingerprint was read before detection, so a host change in between shows up as
            // a difference at the next check.
            s.fingerprint = std::move(fingerprint);
            s.detected = detectHostZone();
        }
    }
    return TimeZone(*s.detected);
}

void TimeZone::resetSystemTimeZone() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.detected.reset();
}

int TimeZone::secondsFromGMT(Date date) const {
    const icu::TimeZone& zone = detail::icuZone(identifier_);
    const double millis = detail::udate(date);
    if (!std::isfinite(millis)) {
        return zone.getRawOffset() / 1000;
    }
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // `false` marks the instant as UTC rather than local time. Both results are milliseconds: raw
    // 0 and dst 3600000 give 3600 seconds.
    zone.getOffset(millis, false, raw, dst, status);
    if (U_FAILURE(status)) {
        return zone.getRawOffset() / 1000;
    }
    return (raw + dst) / 1000;
}

TimeZone::ScopedOverride::ScopedOverride(std::string_view identifier) {
    // Checked before any change, so a throw leaves the current override as it was.
    if (!isKnownZone(identifier)) {
        throw std::invalid_argument("unknown time zone: " + std::string(identifier));
    }
    auto& s = state();
    std::lock_guard lock(s.mutex);
    previous_ = s.overridden;
    s.overridden = std::string(identifier);
}

TimeZone::ScopedOverride::ScopedOverride(const TimeZone& zone) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    previous_ = s.overridden;
    s.overridden = zone.identifier();
}

TimeZone::ScopedOverride::~ScopedOverride() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Puts back what was in force at construction, possibly nothing, so nested overrides must end
    // in reverse order of creation.
    s.overridden = previous_;
}

} // namespace tw
