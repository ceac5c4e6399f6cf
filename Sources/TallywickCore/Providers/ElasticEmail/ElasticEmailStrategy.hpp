// Reads Elastic Email's statistics for the spend window: the e-mails sent are the account's figure,
// the delivered ones a window beside it and the bounced ones the summary's label. The service
// answers for a range, so the summary carries the window's total without a daily series.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <string>

namespace tw {

struct FetchContext;

class ElasticEmailStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Stats {
        double emailTotal = 0;
        double delivered = 0;
        double bounced = 0;

        bool operator==(const Stats&) const = default;
    };

    std::string id() const override { return "elastic-email.statistics"; }
    std::string displayName() const override { return "Statistics"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Reads a 200 reply. Throws parseFailed when the body is not a JSON object or "EmailTotal" is
    // missing or no number; "Delivered" and "Bounced" are 0 when missing or unreadable.
    static Stats stats(const HTTPResponse& response);

    // The local wall-clock time of `date` on the calendar's zone, to the second and without a zone
    // designator ("2026-09-18T14:05:00"), the form the service's range query takes.
    static std::string stamp(Date date, const Calendar& calendar);
};

} // namespace tw
