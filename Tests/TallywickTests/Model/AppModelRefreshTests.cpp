// The model's refresh loop over a real coordinator: one refresh at a time with a single user rerun,
// the loop's update-check spacing, the wake delay, overlapping reloads, and sample-data mode.
#include "Model/AppModel.hpp"

#include "Support/Catalogue/SampleData.hpp"
#include "TallywickTests/Model/ModelBench.hpp"
#include "TallywickTests/PrivateBus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::ModelBench;
using test::Reply;
using test::coordinator::Gate;
using test::coordinator::usageURL;
using test::coordinator::used;

// Every value `isRefreshing` took, in order.
struct RefreshFlips {
    std::vector<bool> values;
    // The handler keeps a pointer to this object, so do not copy or move it, and let the model
    // finish its changes while it is alive. Values from before it was attached are not recorded.
    explicit RefreshFlips(AppModel& model) {
        QObject::connect(&model, &AppModel::isRefreshingChanged, &model,
                         [this, &model] { values.push_back(model.isRefreshing()); });
    }
    // Counts rises only, so a run that is still going is included.
    int runs() const { return static_cast<int>(std::count(values.begin(), values.end(), true)); }
};

TEST(AppModelRefresh, userRequestsDuringARunCollapseIntoOneRerunAndBackgroundOnesAreDropped) {
    struct Case {
        const char* name;
        std::vector<bool> requestsDuringRun; // userInitiated of each
        int runs;
    };
    for (const Case& c : std::vector<Case>{{"three user requests", {true, true, true}, 2},
                                           {"background requests only", {false, false}, 1},
                                           {"mixed", {false, true, false, true}, 2}}) {
        SCOPED_TRACE(c.name);
        ModelBench bench;
        bench.add(ProviderID::poe, "Alpha", "key");
        // Holds the first reply back, which keeps the first run open for as long as the test
        // needs. The queued reply is served first and the standing one answers whatever follows.
        Gate gate;
        bench.http->enqueueFor(usageURL, gate.reply(used(10)));
        bench.http->always(usageURL, used(20));
        AppModel& model = bench.make();
        RefreshFlips flips(model);

        model.refresh(false);
        // Waits until the request is really under way. Without it the extra requests could arrive
        // before there is a run for them to meet.
        gate.waitUntilEntered();
        EXPECT_TRUE(model.isRefreshing());
        for (bool user : c.requestsDuringRun) {
            model.refresh(user);
        }
        // Past the coordinator's 60 s rule, so that a forced rerun fetches again.
        bench.scheduler->setNow(bench.now().addingTimeInterval(61));
        gate.release();
        bench.settle();

        // Two runs give true, false, true, false: the flag drops between a run and its rerun.
        std::vector<bool> expected;
        for (int i = 0; i < c.runs; ++i) {
            expected.insert(expected.end(), {true, false});
        }
        EXPECT_EQ(flips.values, expected);
        EXPECT_EQ(bench.requestsTo(usageURL), static_cast<std::size_t>(c.runs));
        EXPECT_EQ(model.lastRefreshAt(), bench.now());
        ASSERT_EQ(model.states().size(), 1u);
        ASSERT_TRUE(model.states()[0].snapshot);
        // The figure tells which reply was published last: 10 from the gated request, 20 from the
        // rerun.
        EXPECT_EQ(model.states()[0].snapshot->used, c.runs == 2 ? 20 : 10);
    }
}

// Whether the last pass failed throughout is the verdict of the last pass that fetched anything: a
// pass that found every account inside its interval leaves it, a pass that read figures clears it.
TEST(AppModelRefresh, aPassThatFetchedNothingLeavesTheLastVerdict) {
    ModelBench bench;
    bench.add(ProviderID::poe, "Alpha", "key");
    bench.http->enqueueFor(usageURL, Reply::status(500));
    bench.http->always(usageURL, used(10));
    AppModel& model = bench.make();

    model.refresh(false);
    bench.settle();
    EXPECT_TRUE(model.lastPassFailed()) << "its one fetch failed";

    const std::size_t asked = bench.requestsTo(usageURL);
    // The clock has not moved, so the account is still inside its interval and the pass sends no
    // request.
    model.refresh(false);
    bench.settle();
    EXPECT_EQ(bench.requestsTo(usageURL), asked) << "not due yet";
    EXPECT_TRUE(model.lastPassFailed());

    // An hour on, the account is due again, and the standing reply lets the fetch succeed.
    bench.scheduler->setNow(bench.now().addingTimeInterval(3600));
    model.refresh(true);
    bench.settle();
    EXPECT_GT(bench.requestsTo(usageURL), asked);
    EXPECT_FALSE(model.lastPassFailed());
}

TEST(AppModelRefresh, theUpdateCheckRunsAtStartThenOnlyStrictlyAfterSixHours) {
    ModelBench bench;
    // The first check is offered build 99 and later ones get a 503, so the second check can be
    // recognised by its effect on the offer.
    bench.http->enqueueFor(ModelBench::updateFeed,
                           Reply::json(R"({"build":99,"version":"0.2.0","downloadUrl":"/get/0.2.0"})"));
    bench.http->always(ModelBench::updateFeed, Reply::status(503));
    AppModel& model = bench.make();

    model.start();
    bench.settle();
    EXPECT_EQ(bench.requestsTo(ModelBench::updateFeed), 1u);
    ASSERT_TRUE(model.availableUpdate());
    EXPECT_EQ(model.availableUpdate()->build, 99);

    // With no enabled account the loop turns every 1,800 s; the twelfth turn is exactly six hours on.
    bench.advance(21600);
    EXPECT_EQ(bench.requestsTo(ModelBench::updateFeed), 1u);
    // The thirteenth turn comes at 23,400 s, the first one past 21,600 s.
    bench.advance(1800);
    EXPECT_EQ(bench.requestsTo(ModelBench::updateFeed), 2u);
    // A failed check withdraws the earlier offer.
    EXPECT_FALSE(model.availableUpdate());
}

TEST(AppModelRefresh, anUnusableUpdateSiteLeavesTheOfferAndAsksNothing) {
    // A well-formed address with plain http is turned down in the same way as text that is no URL.
    for (const char* site : {"http://updates.example.com", "not a url", ""}) {
        SCOPED_TRACE(site);
        ModelBench bench;
        auto services = bench.services();
        services.updateSite = site;
        AppModel& model = bench.make(std::move(services));
        // Needed because the expectation inside the callback would go unchecked if the callback
        // never ran.
        bool answered = false;
        model.checkForUpdate([&](const std::optional<AvailableUpdate>& offer) {
            answered = true;
            EXPECT_FALSE(offer);
        });
        bench.settle();
        EXPECT_TRUE(answered);
        EXPECT_EQ(bench.http->requestCount(), 0u);
    }
}

TEST(AppModelRefresh, aWakeWaitsEightSecondsAndALaterWakeOrASleepCallsTheWaitOff) {
    ModelBench bench;
    // The first loop turn also checks for an update, never having checked before.
    bench.http->always(ModelBench::updateFeed, Reply::status(404));
    AppModel& model = bench.make();
    RefreshFlips flips(model);

    model.machineDidWake();
    bench.advance(5);
    model.machineDidWake();
    // The clock is now at 12.9 s: past eight seconds from the first wake, but 7.9 s from the
    // second. No run so far proves that the second wake restarted the wait, which ends at 13 s.
    bench.advance(7.9);
    EXPECT_EQ(flips.runs(), 0);
    bench.advance(0.1);
    EXPECT_EQ(flips.runs(), 1);
    // The wake started the loop again.
    bench.advance(1800);
    EXPECT_EQ(flips.runs(), 2);
    EXPECT_EQ(bench.requestsTo(ModelBench::updateFeed), 1u);

    model.machineWillSleep();
    // Long enough for three turns of a loop that was still going.
    bench.advance(3 * 1800);
    EXPECT_EQ(flips.runs(), 2);

    model.machineDidWake();
    bench.advance(4);
    // Sleep comes 4 s into the wait, so neither the delayed refresh nor the loop may start.
    model.machineWillSleep();
    bench.advance(3600);
    EXPECT_EQ(flips.runs(), 2);
}

TEST(AppModelRefresh, onlyTheNewestOfOverlappingReloadsPublishes) {
    ModelBench bench;
    const AccountConfig alpha = bench.add(ProviderID::poe, "Alpha", "key");
    AppModel& model = bench.make();
    int configChanges = 0;
    QObject::connect(&model, &AppModel::configChanged, &model, [&] { ++configChanges; });

    // The first reload reads the old label; its answer is kept back until a newer reload published.
    bench.dispatch->hold(true);
    model.reload();
    bench.settle();
    // Lifted before the second reload, so that just the first answer stays back.
    bench.dispatch->hold(false);
    ASSERT_EQ(bench.dispatch->heldCount(), 1u);
    // Written straight to the store, so the model can learn of the new label only by reloading.
    bench.configStore->mutate([&](AppConfig& config) { config.accounts[0].label = "Renamed"; });
    model.reload();
    bench.settle();
    ASSERT_EQ(model.config().accounts.size(), 1u);
    EXPECT_EQ(model.config().accounts[0].label, "Renamed");

    // The older answer now arrives last, still carrying the label Alpha, and has to be dropped.
    bench.dispatch->releaseHeld();
    bench.settle();
    EXPECT_EQ(model.config().accounts[0].label, "Renamed");
    ASSERT_EQ(model.states().size(), 1u);
    EXPECT_EQ(model.states()[0].account.label, "Renamed");
    EXPECT_EQ(model.states()[0].id(), alpha.id);
    // One change for two reloads: the late answer was not published even briefly.
    EXPECT_EQ(configChanges, 1);
}

TEST(AppModelRefresh, sampleDataReplacesTheFiguresWithoutFetchingAndTurningItOffRefreshes) {
    ModelBench bench;
    bench.add(ProviderID::poe, "Alpha", "key");
    bench.configStore->mutate([](AppConfig& config) {
        config.display.showLabels = true;
        config.alerts.acknowledgedDomains = {"example.com@2026-01-01"};
    });
    bench.http->always(usageURL, used(10));
    AppModel& model = bench.make();
    // Set beforehand to show that switching to the sample accounts clears the tag filter.
    model.setActiveTag("client");

    bool done = false;
    model.setShowsSampleData(true, [&] { done = true; });
    bench.settle();
    EXPECT_TRUE(done);
    EXPECT_TRUE(model.showsSampleData());
    // A new object reads the settings file again, which proves that the choice was written and not
    // just held in memory.
    EXPECT_TRUE(UserDefaults(bench.dir / "defaults.ini").boolValue(AppModel::showsSampleDataKey));
    EXPECT_FALSE(model.activeTag());
    // The made-up set, with the stored display settings and dismissed domains.
    DisplaySettings display;
    display.showLabels = true;
    EXPECT_EQ(model.config(), SampleData::config(display, {"example.com@2026-01-01"}));
    EXPECT_EQ(model.states(), SampleData::states(bench.now()));

    // Attached after the switch, so the list starts empty and records what the two refused
    // refreshes do.
    RefreshFlips flips(model);
    model.refresh(true);
    model.refreshAccount(UUID());
    bench.settle();
    EXPECT_TRUE(flips.values.empty());
    EXPECT_FALSE(model.lastRefreshAt());
    EXPECT_EQ(bench.http->requestCount(), 0u);

    model.setShowsSampleData(false);
    bench.settle();
    // The fallback is true, so a missing entry would fail here: the mode has to be stored as
    // false.
    EXPECT_FALSE(UserDefaults(bench.dir / "defaults.ini").boolValue(AppModel::showsSampleDataKey, true));
    ASSERT_EQ(model.config().accounts.size(), 1u);
    // Leaving the sample set starts one refresh by itself, and its single account makes one
    // request.
    EXPECT_EQ(flips.runs(), 1);
    EXPECT_EQ(bench.requestsTo(usageURL), 1u);
}

TEST(AppModelRefresh, theStoredSampleModeHoldsFromTheStartAndTheScreenshotModeIsNotStored) {
    ModelBench bench;
    bench.defaults->set(AppModel::showsSampleDataKey, true);
    // Checked without a reload or a settle, as the mode must hold before anything is published.
    EXPECT_TRUE(bench.make().showsSampleData());

    ModelBench other;
    AppModel& model = other.make();
    model.showSampleDataForSnapshot();
    other.settle();
    EXPECT_TRUE(model.showsSampleData());
    // The choice lives in the model alone, so the next start is not left in sample mode.
    EXPECT_FALSE(other.defaults->boolValue(AppModel::showsSampleDataKey));
    EXPECT_TRUE(model.config().display.mergeIcons);
    EXPECT_EQ(model.config().display.spendWindow, SpendWindow::week());
    EXPECT_EQ(model.spendWindowTitle(), "7d");
}

TEST(AppModelRefresh, theSamplerReadsEveryTwoSecondsUntilStoppedAndAFailedReadingShowsNone) {
    ModelBench bench;
    auto services = bench.services();
    // The empty reading sits between two good ones, so the test sees both the loss of the figures
    // and their return.
    std::vector<std::optional<ProcessMetrics>> readings = {ProcessMetrics{1000, 1.5, 4}, std::nullopt,
                                                           ProcessMetrics{2000, 3, 5}};
    std::size_t taken = 0;
    services.sampleMetrics = [&](Date) {
        return taken < readings.size() ? readings[taken++] : ProcessMetrics{9, 9, 9};
    };
    AppModel& model = bench.make(std::move(services));

    model.startSamplingMetrics();
    model.startSamplingMetrics(); // already running: no second sampler
    // The first reading is taken at once, without waiting for the interval.
    EXPECT_EQ(model.selfMetrics(), readings[0]);
    bench.advance(1.9);
    EXPECT_EQ(taken, 1u);
    bench.advance(0.1);
    // The failed reading at 2 s replaces the earlier figures, so old values are not passed off as
    // current ones.
    EXPECT_FALSE(model.selfMetrics());
    bench.advance(2);
    EXPECT_EQ(model.selfMetrics(), readings[2]);
    model.stopSamplingMetrics();
    bench.advance(10);
    EXPECT_EQ(taken, 3u);
}

TEST(AppModelRefresh, stopEndsTheLoopAndTheRefreshUnderWayAndLeavesTheFlagAsItWas) {
    ModelBench bench;
    bench.add(ProviderID::poe, "Alpha", "key");
    Gate gate;
    bench.http->enqueueFor(usageURL, gate.reply(used(10)));
    bench.http->always(ModelBench::updateFeed, Reply::status(404));
    AppModel& model = bench.make();
    RefreshFlips flips(model);
    model.start();
    // Stopping must meet a request in flight. The lock is needed because the flag is shared with
    // the thread that serves the request.
    test::waitFor([&] {
        const std::lock_guard lock(gate.mutex);
        return gate.entered;
    });
    // Comes before the gate opens, so the reply arrives for a refresh that has already been ended.
    model.stop();
    gate.release();
    bench.advance(3 * 1800);
    // No false follows the true: the ended refresh publishes nothing, neither the flag nor a
    // refresh time, and no later turn starts a run.
    EXPECT_EQ(flips.values, std::vector<bool>{true});
    EXPECT_FALSE(model.lastRefreshAt());
}

} // namespace
} // namespace tw
