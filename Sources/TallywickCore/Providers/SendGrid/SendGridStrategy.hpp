// Reads SendGrid's global statistics per day over the spend window: the e-mails submitted form the
// summary's series and the account's figure, the delivered ones a window beside it, and the
// bounces the summary's label.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <string>

namespace tw {

struct FetchContext;

class SendGridStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Stats {
        SpendSummary summary;
        double delivered = 0;

        bool operator==(const Stats&) const = default;
    };

    std::string id() const override { return "sendgrid.global-stats"; }
    std::string displayName() const override { return "Global stats"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The EU host when the "region" override, trimmed, is "eu" in any case; the global host
    // otherwise. Either way a host of the descriptor's allow-list.
    static std::string host(const FetchContext& context);

    // Reads a 200 reply over the `days` days ending with the day of `now`. Day objects without a
    // readable "date" count nowhere; those outside the window still add their deliveries and
    // bounces to the totals. Throws parseFailed when the body is not a JSON array of objects.
    static Stats stats(const HTTPResponse& response, int64_t days, Date now, const Calendar& calendar);
};

} // namespace tw
