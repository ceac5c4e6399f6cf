// The fetch context: secrets, windows and day ranges.
#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/FetchContext.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tw {
namespace {

// Sets only the label, the clock and the window; a test adds the secret, the HTTP client or the
// allow list when it needs them. Without an interval the window is rolling and ends today.
FetchContext contextAt(Date now, int64_t windowDays, std::optional<DateInterval> interval = std::nullopt) {
    FetchContext context;
    context.label = "Work";
    context.now = now;
    context.windowDays = windowDays;
    context.windowInterval = interval;
    return context;
}

TEST(FetchContext, requireSecretTrimsOrThrowsTheGivenError) {
    FetchContext context = contextAt(Date{}, 30);
    const ProviderError missing = ProviderError::missingCredentials("Poe", "Paste a Poe API key.");

    context.secret = "  sk-live-1 \n";
    EXPECT_EQ(context.requireSecret(missing), "sk-live-1");

    int built = 0;
    // This overload takes a function in place of a finished error, and the counter shows how often
    // it is called.
    const auto make = [&] {
        ++built;
        return missing;
    };
    EXPECT_EQ(context.requireSecret(make), "sk-live-1");
    EXPECT_EQ(built, 0) << "the error is built only when it is thrown";

    for (const std::optional<std::string>& secret :
         {std::optional<std::string>(" \n "), std::optional<std::string>()}) {
        // A secret that is blank after trimming must fail just like one that is absent.
        context.secret = secret;
        try {
            (void)context.requireSecret(make);
            FAIL() << "a blank or absent secret passed";
        } catch (const ProviderError& error) {
            EXPECT_EQ(error, missing);
        }
    }
    // One call for each of the two rejected secrets, and none for the secret that passed.
    EXPECT_EQ(built, 2);
}

TEST(FetchContext, sendPassesTheAllowListAndReturnsAnyStatus) {
    auto http = std::make_shared<test::ScriptedHTTP>();
    // A 503 has to come back as an ordinary response: send() does not turn statuses into errors,
    // so its caller must check them.
    http->enqueue(test::Reply::status(503, "busy"));
    FetchContext context = contextAt(Date{}, 30);
    context.http = http;
    context.allowedHosts = {"api.example.com", "shop.example.org"};
    const HTTPResponse response = context.send(HTTPRequest(*URL::make("https://api.example.com/v1")));
    EXPECT_EQ(response.statusCode, 503);
    EXPECT_EQ(http->lastRequest().allowedHosts, context.allowedHosts);
}

TEST(FetchContext, windowRangeAndDaysToFetch) {
    // Windows are cut at local midnights, so the zone is pinned or the results would depend on the
    // machine. London is on UTC in November, hence the plain Z times below.
    const TimeZone::ScopedOverride zone("Europe/London");
    const Calendar calendar = Calendar::tallywick();
    const Date now = test::dateAt("2025-11-20T15:30:00Z");
    const Date today = *calendar.startOfDay(now);
    const Date endOfToday = test::dateAt("2025-11-20T23:59:59Z");
    // Steps by calendar days from local midnight, not by blocks of 86400 seconds.
    const auto daysAgo = [&](int64_t n) { return *calendar.dateByAdding(Calendar::Component::day, -n, today); };

    struct Row {
        const char* name;
        int64_t windowDays;
        std::optional<DateInterval> interval;
        Date expectedStart;
        Date expectedEnd;
        int64_t expectedDays;
    };
    // Six whole days: from midnight 45 days ago to the last second of the day 40 days ago, 86399
    // being one day less a second.
    const DateInterval fixedPast(daysAgo(45), daysAgo(40).addingTimeInterval(86399));
    // A rolling window includes today, so 7 days begin 6 days ago, and 0 counts as 1. The days to
    // fetch are at least 30, even for shorter windows. The fixed window needs 46, because fetching
    // runs from its first day through today: 45 days back plus today.
    const Row rows[] = {
        {"rolling 0 is today alone", 0, std::nullopt, today, endOfToday, 30},
        {"rolling 1 is today alone", 1, std::nullopt, today, endOfToday, 30},
        {"rolling 7 asks for the history floor", 7, std::nullopt, daysAgo(6), endOfToday, 30},
        {"rolling 90 asks for its own length", 90, std::nullopt, daysAgo(89), endOfToday, 90},
        {"fixed window ended 40 days ago reaches up to today", 6, fixedPast, daysAgo(45), fixedPast.end(), 46},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FetchContext context = contextAt(now, row.windowDays, row.interval);
        EXPECT_EQ(context.windowRange().start, row.expectedStart);
        EXPECT_EQ(context.windowRange().end(), row.expectedEnd);
        EXPECT_EQ(context.daysToFetch(), row.expectedDays);
    }
}

TEST(FetchContext, rollingWindowCountsCalendarDaysAcrossAClockChange) {
    // London leaves summer time on 26 October 2025: that day lasts 25 hours.
    const TimeZone::ScopedOverride zone("Europe/London");
    // Three days back from the 27th means the 25th, 26th and 27th. Subtracting 48 hours from
    // midnight on the 27th would land at 01:00 summer time on the 25th, an hour late.
    const FetchContext context = contextAt(test::dateAt("2025-10-27T12:00:00Z"), 3);
    EXPECT_EQ(context.windowRange().start, test::dateAt("2025-10-25T00:00:00+01:00"));
    EXPECT_EQ(context.windowRange().end(), test::dateAt("2025-10-27T23:59:59Z"));
}

TEST(FetchContext, rollingWindowOnADayThatBeganAfterASkippedMidnight) {
    // Santiago skips from 00:00 to 01:00 on 7 September 2025, so that day starts at 01:00.
    const TimeZone::ScopedOverride zone("America/Santiago");
    // Today begins at 01:00, but the window must begin at midnight on the 5th. Stepping back two
    // days from 01:00 and keeping the hour would lose the first hour of that day.
    const FetchContext context = contextAt(test::dateAt("2025-09-07T12:00:00-03:00"), 3);
    EXPECT_EQ(context.windowRange().start, test::dateAt("2025-09-05T00:00:00-04:00"));
    EXPECT_EQ(context.windowRange().end(), test::dateAt("2025-09-07T23:59:59-03:00"));
    EXPECT_EQ(context.daysToFetch(), 30);
}

} // namespace
} // namespace tw
