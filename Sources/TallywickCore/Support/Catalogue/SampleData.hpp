// The demo set: ten made-up accounts (two revenue, five cost, three registrars) that stand in for
// every real figure while the sample-data mode is on, for screenshots and a first look before
// anything is connected. It fetches nothing, stores nothing and writes no file; the real accounts and
// their keys are never read.
#pragma once

#include "Config/AppConfig.hpp"
#include "Config/DisplaySettings.hpp"
#include "Foundation/Date.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/UsageUnit.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/ProjectUsage.hpp"
#include "Support/Model/RecentActivity.hpp"
#include "Support/Model/RevenuePulse.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/SpendSummary.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class Calendar;

struct SampleData {
    SampleData() = delete;

    // The recipe of one made-up account.
    struct Spec {
        struct Domain {
            std::string name;
            // Negative once expired.
            int64_t daysUntilExpiry = 0;
            bool autoRenew = false;
        };
        struct Project {
            std::string folder;
            std::string branch;
            // US dollars of an active day before the day's factor.
            double baseCost = 0;
            double hoursSinceActive = 0;
        };
        ProviderDescriptor descriptor;
        std::string label;
        std::string tag;
        // The last seven days together, today included; absent: no spend summary at all.
        std::optional<double> week;
        // Read only when `week` is present.
        double today = 0;
        // The series carries 61,000 tokens per unit of value.
        bool tokens = false;
        std::optional<std::string> top;
        std::optional<std::vector<SpendMetric>> metrics;
        // One day's metric values from that day's value; empty when the recipe has none.
        std::function<std::map<std::string, double>(double)> split;
        double used = 0;
        std::optional<double> limit;
        std::optional<double> remaining;
        UsageUnit unit = UsageUnit::usd;
        // The summary carries the revenue feed and the pulse.
        bool live = false;
        // Set for a recipe whose real provider prices what it counts: the summary is an estimate from
        // this source, as the provider's own is.
        std::optional<std::string> estimatedFrom;
        std::optional<std::vector<Domain>> domains;
        std::optional<std::vector<Project>> projects;
    };

    // One built account.
    struct Demo {
        AccountConfig config;
        ProviderDescriptor descriptor;
        UsageSnapshot snapshot;
    };

    // The sample configuration: the ten accounts in table order, `display` as given, and the alert
    // settings with `acknowledgedDomains` joined by the key of the sample's expired domain.
    static AppConfig config(const DisplaySettings& display, const std::set<std::string>& acknowledgedDomains);
    // The ten accounts' states in table order, read at `now`: only the fetch time, the last attempt
    // and, once the day has changed, the pulse follow `now`; ids, series, feed, domains and projects
    // are those of the first build in this process. Each projection is the one a first reading
    // without history gets.
    static std::vector<AccountState> states(Date now);

    // The name of the registrar domain that expired nine days before the build.
    static constexpr std::string_view expiredDomainName = "oldharbor.net";

    // The steps of the build. Each reads the time and the calendar it is given, so that a build
    // at any moment can be reproduced.
    static const std::vector<Spec>& recipes();
    static Demo build(const Spec& spec, Date now, const Calendar& calendar, std::string_view home);
    static SpendSummary summary(const Spec& spec, double week, Date now, const Calendar& calendar);
    static std::vector<RecentActivity> feed(Date now);
    static RevenuePulse pulse(double today, Date now, const Calendar& calendar);
    // The pulse `built` at `builtAt`, as it stands at `now`: kept while the day is the same, built
    // afresh for the day of `now` once it is another, so no bar stands in an hour still to come.
    static RevenuePulse redatedPulse(const RevenuePulse& built, double today, Date builtAt, Date now,
                                     const Calendar& calendar);
    static std::vector<ProjectUsage> projects(const std::vector<Spec::Project>& list, Date now,
                                              const Calendar& calendar, std::string_view home);

private:
    struct Built {
        Date at;
        std::vector<Demo> demos;
    };
    // Built once, on first use, from the clock, the shared calendar and the user's home directory;
    // never rebuilt while the process runs.
    static const Built& demoSet();
};

} // namespace tw
