// Scenes of the overview, the popover's first screen, as the application model publishes it: no
// account, a mixed portfolio (money in in dollars and euros, a net line, a coverage note, the day
// chart, three findings and the domains row), forty accounts, a window change in progress, failing
// accounts with both badges, and names too long for their line. Every scene is built at the
// gallery's moment in London, so the series and titles are the same on every run.
#include "Scenes/Scenes.hpp"

#include "Config/SpendWindow.hpp"
#include "Features/OverviewView/OverviewView.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "GalleryModel.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderManifest.hpp"

#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tw::gallery {
namespace {

// One made-up account.
struct Fixture {
    // Fixtures are written positionally in the lists below, so the field order is part of the
    // data: a field added in the middle shifts the values after it. An empty pair of braces in an
    // optional's place means no value.
    ProviderID provider;
    std::string label;
    // Daily amounts, oldest first, ending today; empty: no spend summary.
    std::vector<double> daily = {};
    // Reaches the model only through the spend summary, so it has no effect on an account without
    // daily amounts.
    std::string currency = "USD";
    UsageUnit unit = UsageUnit::usd;
    // One of three things that give the account a snapshot, along with daily amounts and domains.
    // Left empty beside one of those, it is recorded as 0.
    std::optional<double> used = std::nullopt;
    std::optional<double> limit = std::nullopt;
    // Independent of the figures: an account can carry an error and a snapshot at once, as
    // "Domains" does in failing().
    std::optional<std::string> error = std::nullopt;
    bool needsUserAction = false;
    bool live = false;
    // Handed over with the spend summary, as the estimate flag is, so it too needs daily amounts
    // to have an effect.
    std::optional<std::vector<SpendMetric>> metrics = std::nullopt;
    std::optional<std::vector<DomainRecord>> domains = std::nullopt;
    bool estimate = false;
};

// `days` values that wander around `base`, rising by `trend` a day.
std::vector<double> series(int days, double base, double trend, int seed) {
    std::vector<double> values;
    for (int i = 0; i < days; ++i) {
        // Sine and cosine vary the values without a random source, so a seed gives the same series
        // on every run. The wobble stays within 0.25 + 0.15 = 0.4 either way, which keeps a value
        // between 0.6 and 1.4 times its trend line. With base 180, trend 3 and seed 1 the first
        // value is 180 * (1 + 0.248 + 0.15), about 251.6.
        const double wobble = std::sin((i + seed) * 1.7) * 0.25 + std::cos((i * seed) * 0.9) * 0.15;
        // The wobble factor is positive, so the floor at 0 matters only when a falling trend takes
        // the line itself below zero.
        values.push_back(std::max(0.0, (base + trend * i) * (1 + wobble)));
    }
    return values;
}

// Fills in the account, descriptor and error first, then adds a snapshot only if the fixture has
// figures to show. The calendar work depends on the time zone, so overview() pins the zone before
// calling this.
AccountState stateOf(const Fixture& fixture, Date now) {
    const Calendar calendar = Calendar::tallywick();
    AccountState state;
    state.account.providerID = fixture.provider;
    state.account.label = fixture.label;
    state.account.createdAt = now;
    // A provider the manifest does not know leaves the descriptor at its default.
    if (const ProviderDescriptor* descriptor = ProviderManifest::descriptor(fixture.provider)) {
        state.descriptor = ProviderDescriptorSummary(*descriptor);
    }
    state.errorMessage = fixture.error;
    state.needsUserAction = fixture.needsUserAction;
    // Without usage, daily amounts or domains the state has no snapshot at all, rather than one
    // full of zeros. In failing() this is the case for "Claude API" and "Deepgram", which have
    // only their errors. A limit or the live flag alone does not create a snapshot.
    if (!fixture.used && fixture.daily.empty() && !fixture.domains) {
        return state;
    }
    UsageSnapshot snapshot;
    snapshot.accountID = state.account.id;
    snapshot.providerID = fixture.provider;
    snapshot.fetchedAt = now.addingTimeInterval(-240);
    snapshot.used = fixture.used.value_or(0);
    snapshot.limit = fixture.limit;
    snapshot.unit = fixture.unit;
    snapshot.domains = fixture.domains;
    if (fixture.live) {
        ProviderActivity activity;
        activity.isActive = true;
        snapshot.activity = activity;
    }
    if (!fixture.daily.empty()) {
        const Date today = calendar.startOfDay(now).value_or(now);
        std::vector<DailySpend> daily;
        double total = 0;
        const int count = static_cast<int>(fixture.daily.size());
        for (int i = 0; i < count; ++i) {
            // Counts back so that the last amount falls on today: of 28 amounts, index 0 gets
            // offset -27 and index 27 gets offset 0. The steps are calendar days, not blocks of
            // 86,400 seconds.
            const Date day = calendar.dateByAdding(Calendar::Component::day, i + 1 - count, today).value_or(today);
            // Twelve hours past the start of the day keeps the moment well inside it, even on a
            // day when the clocks change by an hour.
            daily.push_back(
                DailySpend{day.addingTimeInterval(12 * 3600), fixture.daily[static_cast<size_t>(i)], 0, std::nullopt});
            total += fixture.daily[static_cast<size_t>(i)];
        }
        // The last amount is today's, and reading it is valid because the list was found non-empty
        // above. The total covers the whole series, not just the window the scene selects.
        snapshot.spendSummary =
            SpendSummary(fixture.unit, fixture.daily.back(), 0, total, 0, count, std::nullopt, "", std::move(daily),
                         "API", fixture.estimate, false, false, true, fixture.currency, fixture.metrics);
    }
    state.snapshot = std::move(snapshot);
    return state;
}

// The dates are offsets from the given moment, 6, 24 and 140 days ahead, so their distance from
// the scene's clock never changes. Only the nearest record has its flag off.
std::vector<DomainRecord> domains(Date now) {
    return {
        DomainRecord("tallyhouse.io", now.addingTimeInterval(86'400 * 6), false),
        DomainRecord("northwind.dev", now.addingTimeInterval(86'400 * 24), true),
        DomainRecord("quietharbor.com", now.addingTimeInterval(86'400 * 140), true),
    };
}

SpendMetric count(std::string id, std::string title, double value) {
    return SpendMetric{std::move(id), std::move(title), value, SpendMetric::Kind::count, std::nullopt};
}

// The week view of a small business selling in dollars and euros.
std::vector<Fixture> mixed(Date now) {
    // "EU shop" keeps the usd unit although it sells in euros: the currency string carries the
    // difference. "Website" and "Domains" name USD only to reach the unit that follows it.
    return {
        {ProviderID::stripe,
         "Storefront",
         series(28, 180, 3, 1),
         "USD",
         UsageUnit::usd,
         {},
         {},
         {},
         false,
         true,
         std::vector<SpendMetric>{count("payments", "Payments", 214)}},
        {ProviderID::paddle,
         "EU shop",
         series(28, 60, 1, 2),
         "EUR",
         UsageUnit::usd,
         {},
         {},
         {},
         false,
         false,
         std::vector<SpendMetric>{count("orders", "Orders", 61)}},
        {ProviderID::anthropicAdmin,
         "Claude API",
         series(28, 34, 0.4, 3),
         "USD",
         UsageUnit::usd,
         {},
         {},
         {},
         false,
         true,
         {},
         {},
         true},
        {ProviderID::openaiPlatform, "OpenAI", series(28, 12, 0.1, 4)},
        {ProviderID::openrouter, "OpenRouter", {}, "USD", UsageUnit::usd, 62, 100},
        {ProviderID::plausible,
         "Website",
         series(28, 1400, 10, 5),
         "USD",
         UsageUnit::visitors,
         {},
         {},
         {},
         false,
         false,
         std::vector<SpendMetric>{count("pageviews", "Pageviews", 23'480)}},
        {ProviderID::godaddy, "Domains", {}, "USD", UsageUnit::domains, {}, {}, {}, false, false, {}, domains(now)},
    };
}

// Mixes degrees of trouble: two errors that need the user, one that does not, and two accounts
// close to their limits, at 96.5% and 81%. "Storefront" and "OpenAI" stay healthy beside them.
std::vector<Fixture> failing(Date now) {
    return {
        {ProviderID::stripe, "Storefront", series(28, 180, 3, 1)},
        {ProviderID::anthropicAdmin,
         "Claude API",
         {},
         "USD",
         UsageUnit::usd,
         {},
         {},
         "The API key was rejected (401).",
         true},
        {ProviderID::deepgram, "Deepgram", {}, "USD", UsageUnit::usd, {}, {}, "The request timed out."},
        {ProviderID::elevenlabs, "Voices", {}, "USD", UsageUnit::characters, 96'500, 100'000},
        {ProviderID::runpod, "GPU credits", {}, "USD", UsageUnit::usd, 81, 100},
        {ProviderID::openaiPlatform, "OpenAI", series(28, 12, 0.1, 4)},
        {ProviderID::godaddy,
         "Domains",
         {},
         "USD",
         UsageUnit::domains,
         {},
         {},
         "The key was rejected.",
         true,
         false,
         {},
         domains(now)},
    };
}

std::vector<Fixture> many(Date now) {
    const ProviderID providers[] = {ProviderID::openrouter, ProviderID::anthropicAdmin, ProviderID::openaiPlatform,
                                    ProviderID::deepgram,   ProviderID::elevenlabs,     ProviderID::replicate,
                                    ProviderID::fal,        ProviderID::vercelAIGateway};
    std::vector<Fixture> list = {
        {ProviderID::stripe, "Storefront", series(28, 240, 2, 1)},
        {ProviderID::godaddy, "Domains", {}, "USD", UsageUnit::domains, {}, {}, {}, false, false, {}, domains(now)},
    };
    // The list's size ends the loop, so the two accounts above count towards the forty and 38
    // projects follow. Adding an account above takes one project away.
    for (int i = 0; list.size() < 40; ++i) {
        Fixture fixture{providers[i % 8], "Project " + std::to_string(i + 1)};
        if (i % 3 == 0) {
            // The remainder keeps usage between 20 and 99, below the limit of 100. For i = 6, 102
            // % 80 is 22, which gives 42.
            fixture.used = 20 + (i * 17) % 80;
            fixture.limit = 100;
            fixture.unit = UsageUnit::credits;
        } else {
            // The base runs from 2 to 10 and repeats after nine projects, while the seed is the
            // index, so projects with the same base still differ in shape.
            fixture.daily = series(28, 2 + i % 9, 0.05, i);
        }
        list.push_back(fixture);
    }
    return list;
}

// Takes no date, as none of these accounts has domains; the scene wraps it in a lambda to fit the
// signature overview() expects.
std::vector<Fixture> longNames() {
    return {
        {ProviderID::stripe,
         "Storefront of the Northern Hemisphere Cooperative Bakery",
         series(28, 1800, 30, 1),
         "USD",
         UsageUnit::usd,
         {},
         {},
         {},
         false,
         false,
         std::vector<SpendMetric>{count("payments", "Payments", 12'840)}},
        {ProviderID::anthropicAdmin, "Claude API for the research and evaluation team in Lisbon",
         series(28, 420, 4, 3)},
        {ProviderID::openrouter,
         "A shared OpenRouter key that nobody remembers creating",
         {},
         "USD",
         UsageUnit::credits,
         12'345,
         50'000},
        {ProviderID::deepgram,
         "Transcripts",
         {},
         "USD",
         UsageUnit::usd,
         {},
         {},
         "The provider answered with an error that goes on for far longer than one line could ever hold."},
    };
}

// The scene's root: the overview at the popover's content width, owning its preview model.
QWidget* overview(std::function<std::vector<Fixture>(Date)> fixtures, SpendWindow window, bool changing = false) {
    // Both overrides last until this function returns, so they cover building the fixtures, the
    // model and the view. The fixtures come in as a function rather than a finished list so that
    // they are made under these pins.
    TimeZone::ScopedOverride zone("Europe/London");
    const Date now = galleryNow();
    Clock::ScopedOverride clock(now);
    AppModel::Preview preview;
    for (const Fixture& fixture : fixtures(now)) {
        preview.states.push_back(stateOf(fixture, now));
        // Copied from the state just added, so the configuration and the states describe the same
        // account under the same id.
        preview.config.accounts.push_back(preview.states.back().account);
    }
    preview.config.display.spendWindow = std::move(window);
    preview.isChangingWindow = changing;
    preview.lastRefreshAt = now;
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    AppModel* model = previewModel(std::move(preview), root);
    // The callbacks do nothing: a scene is only drawn, so pressing something in it leads nowhere.
    layout->addWidget(new OverviewView(
        *model, [](const UUID&) {}, nullptr, [] {}, root));
    return root;
}

} // namespace

void addOverviewScenes(SceneList& list) {
    constexpr int width = 336;
    list.add(
        "OverviewView", "empty",
        [] { return overview([](Date) { return std::vector<Fixture>{}; }, SpendWindow::month()); }, width);
    list.add(
        "OverviewView", "mixed", [] { return overview(mixed, SpendWindow::week()); }, width);
    list.add(
        "OverviewView", "manyAccounts", [] { return overview(many, SpendWindow::week()); }, width);
    // Same accounts as "mixed"; only the changing flag differs, which makes the two scenes
    // directly comparable.
    list.add(
        "OverviewView", "loading", [] { return overview(mixed, SpendWindow::week(), true); }, width);
    list.add(
        "OverviewView", "error", [] { return overview(failing, SpendWindow::week()); }, width);
    list.add(
        "OverviewView", "longNames", [] { return overview([](Date) { return longNames(); }, SpendWindow::week()); },
        width);
}

} // namespace tw::gallery
