// The text of the support report a user sends when something goes wrong: version, machine facts, one line
// per account, recent crash reports and the debug log, redacted as a whole; and the name of its file.
// Pure text building: gathering the facts and writing the file happen elsewhere.
#pragma once

#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

struct DiagnosticReport {
    struct Section {
        std::string title;
        std::string body;

        bool operator==(const Section&) const = default;
    };

    struct AccountLine {
        std::string label;
        std::string providerID; // the provider's raw identifier, "stripe"
        bool enabled = false;
        bool hasSnapshot = false;
        std::optional<std::string> error;
        int64_t consecutiveFailures = 0;
        std::optional<Date> lastAttempt;

        // The line of one account state. Its error text was redacted when the state stored it.
        static AccountLine from(const AccountState& state);

        bool operator==(const AccountLine&) const = default;
    };

    struct CrashLine {
        std::string name;
        std::string contents;

        bool operator==(const CrashLine&) const = default;
    };

    // The most bytes of one crash report that enter the report; the rest is the binary images table.
    static constexpr std::size_t maximumCrashBytes = 40000;

    // The whole report, redacted, ending in one line feed. `environment` keeps its order.
    static std::string render(std::string_view version,
                              const std::vector<std::pair<std::string, std::string>>& environment,
                              const std::vector<AccountLine>& accounts, std::string_view log,
                              const std::vector<CrashLine>& crashes, Date now);

    // "tallywick-report-2026-12-16-1030.txt": UTC and Gregorian whatever the user's zone and calendar.
    static std::string fileName(Date now);

    // "- label [provider] · disabled · has data · 3 failures in a row · last tried … · error: …"
    static std::string describe(const AccountLine& line);
};

} // namespace tw
