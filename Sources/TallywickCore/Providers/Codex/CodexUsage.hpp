// The plan windows the Codex usage service reports, decoded strictly, and the snapshot they make.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <optional>
#include <string>

namespace tw {

struct CodexUsage {
    struct Window {
        std::optional<double> usedPercent;        // "used_percent"
        std::optional<double> resetAt;            // "reset_at", seconds since 1970
        std::optional<double> limitWindowSeconds; // "limit_window_seconds"

        // "Session (<hours> h)" up to 23 hours, "Weekly" beyond, "Window" without a positive length.
        std::string title() const;

        static Window decode(const JSONDecoder::KeyedContainer& c);
        bool operator==(const Window&) const = default;
    };

    struct RateLimit {
        std::optional<Window> primaryWindow;   // "primary_window"
        std::optional<Window> secondaryWindow; // "secondary_window"

        static RateLimit decode(const JSONDecoder::KeyedContainer& c);
        bool operator==(const RateLimit&) const = default;
    };

    std::optional<std::string> planType; // "plan_type"
    std::optional<RateLimit> rateLimit;  // "rate_limit"

    static CodexUsage decode(const JSONDecoder::KeyedContainer& c);

    // The primary window, else the secondary one, as the main percent window; the secondary window
    // beside a primary one as the extra window "secondary". Throws ProviderError::notAvailable when
    // there is no main window or it has no used percentage.
    UsageSnapshot snapshot(const UUID& accountID, std::string sourceLabel, Date fetchedAt) const;

    bool operator==(const CodexUsage&) const = default;
};

} // namespace tw
