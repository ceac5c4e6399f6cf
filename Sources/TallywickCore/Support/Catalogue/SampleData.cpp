// The demo set's recipes and how each becomes a configured account with a reading: a thirty-day
// series shaped by fixed daily factors, a revenue feed and pulse, registrar domains and local
// projects, all placed relative to the moment of the build.
#include "Support/Catalogue/SampleData.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/UUID.hpp"
#include "Projection/ProjectionEngine.hpp"
#include "Providers/ClaudeCode/ClaudeCodeDescriptor.hpp"
#include "Providers/CloudflareRegistrar/CloudflareRegistrarDescriptor.hpp"
#include "Providers/Codex/CodexDescriptor.hpp"
#include "Providers/Firecrawl/FirecrawlDescriptor.hpp"
#include "Providers/GoDaddy/GoDaddyDescriptor.hpp"
#include "Providers/Polar/PolarDescriptor.hpp"
#include "Providers/RunPod/RunPodDescriptor.hpp"
#include "Providers/Stripe/StripeDescriptor.hpp"
#include "Providers/VastAI/VastAIDescriptor.hpp"
#include "Providers/VercelDomains/VercelDomainsDescriptor.hpp"
#include "Support/Model/DomainRecord.hpp"
#include "Support/Model/ProviderDescriptorSummary.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tw {
namespace {

// Converts money to tokens in both the spend series and the projects: 18 spent today becomes
// 1,098,000 tokens.
constexpr double tokensPerUnit = 61'000;
// Sets the length of the spend series and how far back the projects go. When it changes,
// dailyShape needs a matching number of factors: missing ones would silently be 0, and surplus
// ones do not compile.
constexpr int seriesDays = 30;

// One factor per day, from 29 days before today up to today; today's own value replaces the last.
// The six before today add up to exactly 6, so the last seven days add up to the recipe's week.
constexpr std::array<double, seriesDays> dailyShape{0.6, 0.9, 0.7, 1.1, 0.8, 0.5, 0.4, 0.9, 1.2, 0.8,
                                                    0.7, 1.0, 0.6, 0.5, 0.8, 1.1, 0.9, 1.3, 0.7, 0.6,
                                                    1.0, 0.8, 1.2, 0.9, 1.4, 0.7, 1.1, 1.0, 0.9, 0};

// How today's takings spread over the hours of the day.
constexpr std::array<double, 24> hourlyWeights{3, 0, 0, 0, 0, 0, 1, 0, 2, 0, 4, 0, 1, 3, 0, 2, 0, 1, 2, 0, 3, 1, 0, 2};

double roundedToCent(double value) {
    return std::round(value * 100) / 100;
}

// The ids have to be the keys that stripeSplit returns, since summary passes this list and the
// daily maps together to SpendMetric::narrow. The amounts start at 0 here.
std::vector<SpendMetric> stripeMetrics() {
    return {
        SpendMetric{"charges", "Charges", 0, SpendMetric::Kind::count, std::nullopt},
        SpendMetric{"gross", "Gross volume", 0, SpendMetric::Kind::money, std::nullopt},
        SpendMetric{"fees", "Stripe fees", 0, SpendMetric::Kind::money, std::nullopt},
        SpendMetric{"new_mrr", "New MRR", 0, SpendMetric::Kind::money, std::nullopt},
        SpendMetric{"churned_mrr", "Churned MRR", 0, SpendMetric::Kind::money, std::nullopt},
    };
}

// Derives one day's metrics from that day's value v. For 412 this gives 14 charges, a gross of
// 412, fees of -13.184, 45 of new MRR and 6 of churned MRR; fees are negative and not rounded.
std::map<std::string, double> stripeSplit(double v) {
    return {
        {"charges", std::round(v / 29)},        {"gross", v}, {"fees", v * -0.032}, {"new_mrr", std::round(v * 0.11)},
        {"churned_mrr", std::round(v * 0.015)},
    };
}

// Fills in what every recipe has. The optional parts are left for makeRecipes to set, and build
// adds a spend summary, domains or projects only where the recipe has them.
SampleData::Spec recipe(const ProviderDescriptor& descriptor, std::string label, std::string tag) {
    SampleData::Spec spec;
    spec.descriptor = descriptor;
    spec.label = std::move(label);
    spec.tag = std::move(tag);
    return spec;
}

// The order of this list is the order of the demo accounts in both config and states.
std::vector<SampleData::Spec> makeRecipes() {
    std::vector<SampleData::Spec> list;

    auto stripe = recipe(StripeDescriptor::descriptor(), "Stripe", "Studio");
    // The week includes today, so the six days before it share 2480 - 412 = 2068.
    stripe.week = 2480;
    stripe.today = 412;
    stripe.metrics = stripeMetrics();
    stripe.split = stripeSplit;
    // Makes summary add the activity feed and the revenue pulse; no other recipe sets it.
    stripe.live = true;
    list.push_back(std::move(stripe));

    auto polar = recipe(PolarDescriptor::descriptor(), "Polar", "Studio");
    polar.week = 640;
    polar.today = 96;
    list.push_back(std::move(polar));

    auto claude = recipe(ClaudeCodeDescriptor::descriptor(), "Claude Code", "Studio");
    claude.week = 125;
    claude.today = 18;
    claude.tokens = true;
    claude.top = "claude-opus-4";
    claude.estimatedFrom = "local Claude logs at API rates";
    claude.projects = std::vector<SampleData::Spec::Project>{
        {"harbor-web", "main", 6.4, 0.2}, {"quill-ios", "feat/onboarding", 4.1, 3},
        {"ridge-api", "main", 2.7, 26},   {"paperkite", "fix/upload-retry", 1.6, 52},
        {"homefiles", "main", 0.3, 140},
    };
    list.push_back(std::move(claude));

    // Every sample is of a provider this build reads, so the demo never shows readings that a real
    // account of the same provider could not have.
    auto codex = recipe(CodexDescriptor::descriptor(), "Codex", "Client A");
    codex.week = 46;
    codex.today = 7.4;
    codex.tokens = true;
    codex.top = "gpt-5-codex";
    codex.estimatedFrom = "local Codex logs at API rates";
    // Build copies these three figures as they are and derives none from another, so they have to
    // agree by hand: 42 used and 58 remaining make the limit of 100.
    codex.used = 42;
    codex.limit = 100;
    codex.remaining = 58;
    codex.unit = UsageUnit::percent;
    list.push_back(std::move(codex));

    auto firecrawl = recipe(FirecrawlDescriptor::descriptor(), "Firecrawl", "Client B");
    firecrawl.used = 38'000;
    firecrawl.limit = 100'000;
    firecrawl.remaining = 62'000;
    firecrawl.unit = UsageUnit::credits;
    list.push_back(std::move(firecrawl));

    auto vast = recipe(VastAIDescriptor::descriptor(), "Vast.ai", "Client A");
    // There is no limit here, so the percentage style of the menu bar shows the 42 remaining
    // instead of a share.
    vast.used = 58;
    vast.remaining = 42;
    list.push_back(std::move(vast));

    auto runPod = recipe(RunPodDescriptor::descriptor(), "RunPod", "Client B");
    runPod.week = 31;
    runPod.today = 4.2;
    list.push_back(std::move(runPod));

    auto goDaddy = recipe(GoDaddyDescriptor::descriptor(), "GoDaddy", "Studio");
    goDaddy.unit = UsageUnit::domains;
    // The numbers are days from the build until expiry; -9 is a domain that has already lapsed.
    // Its name comes from the shared constant because config looks for that same name.
    goDaddy.domains = std::vector<SampleData::Spec::Domain>{
        {"lanternquay.com", 12, false},  {std::string(SampleData::expiredDomainName), -9, false},
        {"mossgarden.io", 26, true},     {"tinfoxstudio.com", 74, true},
        {"brightkettle.app", 143, true}, {"northpier.dev", 201, false},
        {"velvetorchard.co", 288, true},
    };
    list.push_back(std::move(goDaddy));

    auto cloudflare = recipe(CloudflareRegistrarDescriptor::descriptor(), "Cloudflare Registrar", "Studio");
    cloudflare.unit = UsageUnit::domains;
    cloudflare.domains = std::vector<SampleData::Spec::Domain>{
        {"copperwren.net", 5, true},
        {"quietbeacon.org", 167, true},
        {"saltmarsh.xyz", 330, true},
    };
    list.push_back(std::move(cloudflare));

    auto vercel = recipe(VercelDomainsDescriptor::descriptor(), "Vercel", "Studio");
    vercel.unit = UsageUnit::domains;
    vercel.domains = std::vector<SampleData::Spec::Domain>{
        {"paperkite.site", 19, false},
        {"emberlane.dev", 96, true},
    };
    list.push_back(std::move(vercel));

    return list;
}

std::string userHome() {
    // Without a known home directory the text is empty, and the project paths then begin at
    // "/Studio/".
    const auto home = homeDirectory(processEnvironment());
    return home ? home->string() : std::string();
}

} // namespace

const std::vector<SampleData::Spec>& SampleData::recipes() {
    static const std::vector<Spec> list = makeRecipes();
    return list;
}

// Builds thirty days of spend that end at now. Today has exactly the recipe's value and the six
// days before it make up the rest of the week, while older days follow the same base and lie
// outside the weekly figure.
SpendSummary SampleData::summary(const Spec& spec, double week, Date now, const Calendar& calendar) {
    const double t = spec.today;
    const Date todayStart = calendar.startOfDay(now).value_or(now);
    // The average of the six days before today, which dailyShape then scales. For a week of 125
    // with 18 today it is 107 / 6, about 17.83.
    const double perDayBase = (week - t) / 6;
    const double tokenRate = spec.tokens ? tokensPerUnit : 0;

    std::vector<DailySpend> daily;
    daily.reserve(seriesDays);
    double windowValue = 0;
    for (int i = 0; i < seriesDays; ++i) {
        // The first pass is 29 days back and the last is today. Stepping by calendar days keeps
        // each entry at the start of its day across a clock change, which multiples of 86,400
        // seconds would not.
        const Date day =
            calendar.dateByAdding(Calendar::Component::day, -(seriesDays - 1 - i), todayStart).value_or(todayStart);
        // Today is taken from the recipe unscaled, as its factor in the table is 0. With the base
        // of 17.83, yesterday's factor 0.9 gives 16.05. Rounding to cents can move the week's
        // total by a few cents.
        const double value = i == seriesDays - 1 ? t : roundedToCent(perDayBase * dailyShape[i]);
        std::optional<std::map<std::string, double>> metrics;
        if (spec.split) {
            // Split from the rounded value, so a day's metrics belong to the figure shown for that
            // day.
            metrics = spec.split(value);
        }
        daily.push_back(DailySpend{day, value, truncInt64(tokenRate * value), std::move(metrics)});
        windowValue += value;
    }

    std::optional<std::vector<SpendMetric>> metrics;
    if (spec.metrics) {
        // A recipe with metrics always ends up with a list, empty if narrow gives none, whereas a
        // recipe without metrics leaves the field unset.
        metrics = SpendMetric::narrow(spec.metrics, daily, daily).value_or(std::vector<SpendMetric>{});
    }
    std::optional<std::vector<RecentActivity>> recent;
    std::optional<RevenuePulse> revenuePulse;
    if (spec.live) {
        recent = feed(now);
        revenuePulse = pulse(t, now, calendar);
    }
    // The count and the first day are read before the constructor call below moves daily away;
    // inside that call the arguments have no fixed order of evaluation.
    const auto days = static_cast<int64_t>(daily.size());
    const DateInterval fetched(daily.front().day, now);
    // Answered as a fetch of its thirty days would be, so a window cut from it (yesterday, a past
    // range) names its own days as a real account's does.
    return SpendSummary(UsageUnit::usd, t, truncInt64(t * tokenRate), windowValue, truncInt64(tokenRate * windowValue),
                        days, spec.top, "Top model", std::move(daily),
                        spec.estimatedFrom.value_or("the provider's API"), spec.estimatedFrom.has_value(), false,
                        spec.tokens, std::nullopt, "USD", std::move(metrics), std::move(recent),
                        std::move(revenuePulse))
        .forWindow(fetched, now, calendar);
}

// The events lie at fixed distances before now, newest first. Early in the day some fall on the
// day before: at 03:00 the refund, 410 minutes back, happened yesterday.
std::vector<RecentActivity> SampleData::feed(Date now) {
    struct Event {
        int minutes;
        std::string_view title;
        std::string_view detail;
        double amount;
        RecentActivity::Kind kind;
        std::optional<double> mrrDelta;
    };
    using Kind = RecentActivity::Kind;
    static constexpr std::array<Event, 7> events{{
        {12, "New subscription", "Pro", 99, Kind::newSubscription, 99},
        {51, "Payment", "Lifetime licence", 49, Kind::payment, std::nullopt},
        {95, "Trial converted", "Pro", 99, Kind::trialConverted, 99},
        {180, "Renewal", "Team, 3 seats", 360, Kind::renewal, std::nullopt},
        {240, "Payment failed", "Starter", 19, Kind::paymentFailed, std::nullopt},
        {320, "Subscription canceled", "Starter", 0, Kind::canceled, -39},
        {410, "Refund", "Lifetime licence", -49, Kind::refund, std::nullopt},
    }};
    std::vector<RecentActivity> out;
    out.reserve(events.size());
    for (const Event& e : events) {
        // The id is made from the minutes, so two events must not share the same number of
        // minutes.
        out.emplace_back("demo-" + std::to_string(e.minutes), std::string(e.title), std::string(e.detail), e.amount,
                         "USD", now.addingTimeInterval(-e.minutes * 60.0), e.kind, e.mrrDelta);
    }
    return out;
}

// Spreads today's takings over the hours that have begun and derives the comparison with yesterday
// from the same amount; 412 today gives 164 for the same time yesterday.
RevenuePulse SampleData::pulse(double today, Date now, const Calendar& calendar) {
    const int hour = calendar.component(Calendar::Component::hour, now).value_or(0);
    std::array<double, 24> weights{};
    double sum = 0;
    for (int i = 0; i < 24; ++i) {
        // Hours still to come get weight 0 but keep their place, so the list has 24 entries at any
        // time of day.
        weights[i] = i <= hour ? hourlyWeights[i] : 0;
        sum += weights[i];
    }
    // Keeps the division below from dividing by 0 should the weights up to this hour ever add up
    // to nothing.
    const double total = std::max(sum, 1.0);
    std::vector<double> hourly;
    hourly.reserve(24);
    for (double weight : weights) {
        // At 10 o'clock the weights 3, 1, 2 and 4 add up to 10, so 412 splits into 124, 41, 82 and
        // 165. Each hour is rounded separately, so the sum can differ slightly from today's value
        // for other amounts.
        hourly.push_back(std::round(weight / total * today));
    }
    RevenuePulse out;
    out.mrr = 9482;
    out.activeSubscriptions = 187;
    out.hourlyToday = std::move(hourly);
    out.sameTimeYesterday = std::round(today / 2.51);
    return out;
}

// Gives each project a history worked out from its position in the list and the day's distance
// from today. Nothing is random, so the same list, moment and calendar give the same days, costs
// and sessions.
std::vector<ProjectUsage> SampleData::projects(const std::vector<Spec::Project>& list, Date now,
                                               const Calendar& calendar, std::string_view home) {
    const Date todayStart = calendar.startOfDay(now).value_or(now);
    std::vector<ProjectUsage> out;
    out.reserve(list.size());
    for (size_t index = 0; index < list.size(); ++index) {
        const Spec::Project& project = list[index];
        const auto i = static_cast<int64_t>(index);
        const Date lastActive = now.addingTimeInterval(-project.hoursSinceActive * 3600);
        const Date lastActiveDay = calendar.startOfDay(lastActive).value_or(lastActive);

        std::vector<ProjectUsage::Day> days;
        for (int64_t d = 0; d < seriesDays; ++d) {
            // Every project skips a different rhythm of days, so the boards do not look ruled.
            if ((i + d) % (i + 2) == 0) {
                // The first project leaves out days 0, 2, 4 and so on, counted back from today,
                // and the second leaves out days 2, 5, 8 and so on.
                continue;
            }
            const auto day = calendar.dateByAdding(Calendar::Component::day, -d, todayStart);
            // No use may be dated after the project's last activity. A project last active 26
            // hours ago therefore has no entry for today.
            if (!day || *day > lastActiveDay) {
                continue;
            }
            const int64_t n = d * 7 + i * 3;
            // The factor runs from 0.5 to 1.4 in steps of a tenth. The second project has n = 3
            // for today, so a baseCost of 5 would give 4.
            const double factor = static_cast<double>(n % 10) / 10 + 0.5;
            const double cost = factor * project.baseCost;
            std::vector<uint64_t> sessions;
            // A day has one to three sessions, numbered so that no two days or projects share an
            // id: the second project four days ago has 1040 and 1041. Days take up at most 292 of
            // each project's block of 1000.
            const auto first = static_cast<uint64_t>(i * 1000 + d * 10);
            for (uint64_t s = first; s <= first + static_cast<uint64_t>(d % 3); ++s) {
                sessions.push_back(s);
            }
            days.push_back(ProjectUsage::Day{*day, cost, truncInt64(cost * tokensPerUnit), truncInt64(cost * 9),
                                             std::move(sessions)});
        }
        // The loop runs back from today, so the days are turned round to stand oldest first.
        std::reverse(days.begin(), days.end());
        out.push_back(
            ProjectUsage{std::string(home) + "/Studio/" + project.folder, project.branch, lastActive, std::move(days)});
    }
    return out;
}

SampleData::Demo SampleData::build(const Spec& spec, Date now, const Calendar& calendar, std::string_view home) {
    AccountConfig config;
    // Each call makes a new id, so building the same recipe twice gives two different accounts.
    // demoSet builds once, which keeps the ids steady for config and states.
    config.id = UUID();
    config.providerID = spec.descriptor.id;
    config.label = spec.label;
    config.enabled = true;
    config.alertsEnabled = true;
    config.countsInTotals = true;
    config.createdAt = now;
    config.tags = {spec.tag};

    std::optional<std::vector<DomainRecord>> domains;
    if (spec.domains) {
        // Creates the list even if the recipe's own is empty, so an account with domains stays
        // distinct from one that has none to report.
        domains.emplace();
        for (const Spec::Domain& domain : *spec.domains) {
            // The same time of day on the day that many calendar days away, so the board counts
            // exactly the recipe's days at any hour, also late in the evening and across a clock
            // change. A fixed number of seconds would land on the next day then.
            const auto days = domain.daysUntilExpiry;
            const Date expiry = calendar.dateByAdding(Calendar::Component::day, days, now)
                                    .value_or(now.addingTimeInterval(static_cast<double>(days) * 86'400));
            domains->emplace_back(domain.name, expiry, domain.autoRenew);
        }
    }

    UsageSnapshot snapshot;
    // The snapshot belongs to the account through this id, so it is copied before config is moved
    // into the result.
    snapshot.accountID = config.id;
    snapshot.providerID = spec.descriptor.id;
    snapshot.used = spec.used;
    snapshot.limit = spec.limit;
    snapshot.remaining = spec.remaining;
    snapshot.unit = spec.unit;
    snapshot.fetchedAt = now;
    snapshot.sourceLabel = "API";
    if (spec.week) {
        snapshot.spendSummary = summary(spec, *spec.week, now, calendar);
    }
    snapshot.domains = std::move(domains);
    if (spec.projects) {
        snapshot.projects = projects(*spec.projects, now, calendar, home);
    }
    return Demo{std::move(config), spec.descriptor, std::move(snapshot)};
}

RevenuePulse SampleData::redatedPulse(const RevenuePulse& built, double today, Date builtAt, Date now,
                                      const Calendar& calendar) {
    const std::optional<Date> builtDay = calendar.startOfDay(builtAt);
    const std::optional<Date> day = calendar.startOfDay(now);
    // Within the same calendar day the built pulse is kept, so its hours do not shift between
    // calls. On another day, or when a day's start cannot be found, it is worked out anew for the
    // current hour.
    if (builtDay && day && *builtDay == *day) {
        return built;
    }
    return pulse(today, now, calendar);
}

const SampleData::Built& SampleData::demoSet() {
    // The first call fixes the moment and the account ids for the rest of the process. The clock
    // is read once, so all the demos are placed relative to the same instant.
    static const Built once = [] {
        Built out{Clock::now(), {}};
        const Calendar calendar = Calendar::tallywick();
        const std::string home = userHome();
        for (const Spec& spec : recipes()) {
            out.demos.push_back(build(spec, out.at, calendar, home));
        }
        return out;
    }();
    return once;
}

AppConfig SampleData::config(const DisplaySettings& display, const std::set<std::string>& acknowledgedDomains) {
    AppConfig out;
    out.schemaVersion = 2;
    out.syncVersion = 0;
    std::set<std::string> acknowledged = acknowledgedDomains;
    for (const Demo& demo : demoSet().demos) {
        // Uses the configs of the shared set, so the account ids here are the ones states reports.
        out.accounts.push_back(demo.config);
        for (const DomainRecord& record : demo.snapshot.domains.value_or(std::vector<DomainRecord>{})) {
            if (record.name == expiredDomainName) {
                // The lapsed sample is added to the acknowledgements the caller passed in. Its key
                // is taken from the record itself, which holds the expiry worked out at the build,
                // so it cannot be written down beforehand.
                acknowledged.insert(record.acknowledgementKey());
            }
        }
    }
    out.display = display;
    out.alerts.enabled = true;
    out.alerts.usedThresholds = {80, 95};
    out.alerts.wasteThreshold = 25;
    out.alerts.wasteLeadDays = 3;
    out.alerts.revenueKinds = AlertSettings::defaultRevenueKinds();
    out.alerts.acknowledgedDomains = std::move(acknowledged);
    out.launchAtLogin = false;
    return out;
}

// Makes fresh states from the shared set on each call. The set is const and stays unchanged; a
// copied snapshot is adjusted instead.
std::vector<AccountState> SampleData::states(Date now) {
    std::vector<AccountState> out;
    const auto& [builtAt, demos] = demoSet();
    const Calendar calendar = Calendar::tallywick();
    out.reserve(demos.size());
    for (const Demo& demo : demos) {
        const UsageSnapshot& built = demo.snapshot;
        UsageSnapshot snapshot;
        snapshot.accountID = built.accountID;
        snapshot.providerID = built.providerID;
        snapshot.used = built.used;
        snapshot.limit = built.limit;
        snapshot.remaining = built.remaining;
        snapshot.unit = built.unit;
        // Marked as fetched at this moment, so a demo account never looks stale when the states
        // are made, however long ago the set was built.
        snapshot.fetchedAt = now;
        snapshot.sourceLabel = built.sourceLabel;
        snapshot.spendSummary = built.spendSummary;
        // Only a summary with a pulse needs this step, as the pulse is divided by the hours of the
        // current day.
        if (snapshot.spendSummary && snapshot.spendSummary->pulse) {
            snapshot.spendSummary->pulse =
                redatedPulse(*snapshot.spendSummary->pulse, snapshot.spendSummary->todayValue, builtAt, now, calendar);
        }
        snapshot.domains = built.domains;
        snapshot.projects = built.projects;

        AccountState state;
        state.account = demo.config;
        state.descriptor = ProviderDescriptorSummary(demo.descriptor);
        state.snapshot = std::move(snapshot);
        // What the engine makes of a reading with no stored history: never `idle`, which would claim
        // a history that shows no use beside a series full of it.
        state.projection = ProjectionEngine::project(*state.snapshot, {}, now);
        // With no action needed and a snapshot present, statusSymbolName gives the provider's own
        // symbol for each demo account.
        state.needsUserAction = false;
        state.consecutiveFailures = 0;
        state.lastAttemptAt = now;
        out.push_back(std::move(state));
    }
    return out;
}

} // namespace tw
