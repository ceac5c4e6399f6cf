// Reads Render's bandwidth: lists the services the key can see, asks one bandwidth time-series
// request for all of them over the spend window, and sums the points per local day and per service.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class RenderStrategy final : public UsageFetchStrategy {
public:
    struct Service {
        // Never empty.
        std::string id;
        std::optional<std::string> name;

        bool operator==(const Service&) const = default;
    };

    std::string id() const override { return "render.bandwidth"; }
    std::string displayName() const override { return "Bandwidth"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The services of a list response, in its order; empty for a body that is not a JSON array of
    // objects. Elements without a "service" object holding a non-empty "id" text are skipped.
    static std::vector<Service> services(const HTTPResponse& response);

    // The bandwidth response summed over the `days` days ending with the day of `now`. Throws
    // parseFailed when the body is not a JSON array of objects.
    static SpendSummary summarize(const HTTPResponse& response, const std::vector<Service>& services, int64_t days,
                                  Date now, const Calendar& calendar);
};

} // namespace tw
