// Decoding of the usage response, window titles and the snapshot.
#include "Providers/Codex/CodexUsage.hpp"

#include "Foundation/Numeric.hpp"
#include "Providers/Codex/CodexDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/CapitalizedWords.hpp"

#include <algorithm>

namespace tw {
namespace {

// A reset time in seconds since 1970, kept only when it is after 1970 and before the year 10000.
std::optional<Date> resetDate(std::optional<double> seconds) {
    // The first second of the year 10000, itself excluded.
    constexpr double endSecond = 253402300800.0;
    // The comparisons are negated so that NaN, for which every ordering test is false, is rejected
    // along with zero, negative and too large values.
    if (!seconds || !(*seconds > 0) || !(*seconds < endSecond)) {
        return std::nullopt;
    }
    return Date::fromTimeIntervalSince1970(*seconds);
}

} // namespace

std::string CodexUsage::Window::title() const {
    // Written as a negated test so that NaN is turned away too and never reaches the rounding.
    if (!limitWindowSeconds || !(*limitWindowSeconds > 0)) {
        return "Window";
    }
    // Rounds to the nearest hour, halves upwards for these positive lengths: 18000 s gives 5, so
    // "Session (5 h)", while 84600 s is 23.5 h, becomes 24 and reads "Weekly". A length under half
    // an hour gives 0 hours.
    const int64_t hours = roundHalfAwayInt64(*limitWindowSeconds / 3600);
    if (hours > 23) {
        return "Weekly";
    }
    return "Session (" + std::to_string(hours) + " h)";
}

CodexUsage::Window CodexUsage::Window::decode(const JSONDecoder::KeyedContainer& c) {
    // The values are matched to the members by position and all three have the same type, so
    // swapping two would still compile; keep the order of the struct. A missing key leaves its
    // member absent.
    return Window{c.decodeIfPresent<double>("used_percent"), c.decodeIfPresent<double>("reset_at"),
                  c.decodeIfPresent<double>("limit_window_seconds")};
}

CodexUsage::RateLimit CodexUsage::RateLimit::decode(const JSONDecoder::KeyedContainer& c) {
    return RateLimit{c.decodeIfPresent<Window>("primary_window"), c.decodeIfPresent<Window>("secondary_window")};
}

CodexUsage CodexUsage::decode(const JSONDecoder::KeyedContainer& c) {
    return CodexUsage{c.decodeIfPresent<std::string>("plan_type"), c.decodeIfPresent<RateLimit>("rate_limit")};
}

UsageSnapshot CodexUsage::snapshot(const UUID& accountID, std::string sourceLabel, Date fetchedAt) const {
    // Points into `rateLimit`, so nothing is copied. The choice depends on which window exists,
    // not on which has a percentage: a primary window without one throws below, even when the
    // secondary window has one.
    const Window* main = nullptr;
    if (rateLimit) {
        main = rateLimit->primaryWindow ? &*rateLimit->primaryWindow
                                        : (rateLimit->secondaryWindow ? &*rateLimit->secondaryWindow : nullptr);
    }
    if (main == nullptr || !main->usedPercent) {
        throw ProviderError::notAvailable(std::string(CodexDescriptor::providerName),
                                          "this plan reports no usage windows");
    }
    UsageSnapshot snapshot;
    snapshot.accountID = accountID;
    snapshot.providerID = ProviderID::codex;
    snapshot.used = *main->usedPercent;
    snapshot.limit = 100;
    // `used` keeps the reported figure while the remainder stops at zero: 104 percent used gives
    // `used` 104 and `remaining` 0, not -4.
    snapshot.remaining = std::max(0.0, 100 - *main->usedPercent);
    snapshot.unit = UsageUnit::percent;
    snapshot.resetsAt = resetDate(main->resetAt);
    snapshot.fetchedAt = fetchedAt;
    snapshot.sourceLabel = std::move(sourceLabel);
    // Without a plan type the snapshot gets no identity from here.
    if (planType) {
        snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, detail::capitalizedWords(*planType)};
    }
    // `rateLimit` holds a value here, because `main` could not have been set without it. Both
    // windows are required: when only the secondary exists it is already the main window and would
    // otherwise appear twice. A secondary without a percentage is left out, not an error.
    if (rateLimit->primaryWindow && rateLimit->secondaryWindow && rateLimit->secondaryWindow->usedPercent) {
        const Window& secondary = *rateLimit->secondaryWindow;
        snapshot.extraWindows.push_back(NamedWindow{"secondary", secondary.title(), *secondary.usedPercent, 100,
                                                    UsageUnit::percent, resetDate(secondary.resetAt)});
    }
    return snapshot;
}

} // namespace tw
