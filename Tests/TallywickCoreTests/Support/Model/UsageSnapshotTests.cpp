// Usage snapshots: balance readings, the copying builders and the computed members, with the
// non-numeric and degenerate limits real providers send.
#include "Support/Model/UsageSnapshot.hpp"

#include "Foundation/DecodingError.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The dereference relies on this fixed text parsing as a UUID. The JSON key test expects the same
// spelling back, so change both together.
UUID account() {
    return *UUID::fromString("0A1B2C3D-4E5F-4061-8A9B-0C1D2E3F4A5B");
}

// The reset date, identity, windows and nested records are left at their defaults, which is why a
// reading counts as prepaid until resetsAt is set. The fetch time is a whole second, so it also
// survives the ISO 8601 text form.
UsageSnapshot reading(double used, std::optional<double> limit, std::optional<double> remaining = std::nullopt) {
    UsageSnapshot snapshot;
    snapshot.accountID = account();
    snapshot.providerID = ProviderID::openrouter;
    snapshot.used = used;
    snapshot.limit = limit;
    snapshot.remaining = remaining;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = Date{1000};
    snapshot.sourceLabel = "openrouter.credits";
    return snapshot;
}

// Optional doubles as text, so a NaN leaking out compares unequal to every expected figure.
std::string show(std::optional<double> value) {
    if (!value) {
        return "absent";
    }
    // NaN is the one double that differs from itself, so this comparison detects it without a
    // library call.
    if (*value != *value) {
        return "NaN";
    }
    return ::testing::PrintToString(*value);
}

// Used is limit minus remaining with a floor of 0: 100 - 30 gives 70, 100 - 130 gives -30 and so
// 0, and 100 - (-5) gives 105, which may exceed the limit. With no limit there is nothing to
// subtract from and used is 0. A NaN on either side, or inf - inf, which is NaN, must also end as
// 0.
TEST(UsageSnapshot, fromRemainingDerivesUsedFromTheLimit) {
    struct Row {
        double remaining;
        std::optional<double> limit;
        double used;
    };
    const std::vector<Row> table = {
        {30, 100.0, 70},       {130, 100.0, 0},                   // a balance above its grant
        {30, std::nullopt, 0}, {100, 100.0, 0}, {-5, 100.0, 105}, // overdrawn
        {nan, 100.0, 0},       {30, nan, 0},    {inf, inf, 0},
    };
    const std::vector<NamedWindow> windows = {{"weekly", "Weekly", 3, 10.0, UsageUnit::requests, Date{5000}}};
    const AccountIdentity identity{"ann@example.com", std::nullopt, "Pro"};
    for (const Row& row : table) {
        SCOPED_TRACE(show(row.remaining) + " of " + show(row.limit));
        const auto snapshot =
            UsageSnapshot::fromRemaining(account(), ProviderID::deepl, row.remaining, row.limit, UsageUnit::characters,
                                         Date{9000}, Date{1000}, "deepl.usage", identity, windows);
        EXPECT_EQ(snapshot.used, row.used);
        // Only used is cleaned up. The balance and the limit are passed through as given, even 130
        // of 100 or NaN, and go through show because a NaN never equals itself in a direct
        // comparison.
        EXPECT_EQ(show(snapshot.remaining), show(row.remaining));
        EXPECT_EQ(show(snapshot.limit), show(row.limit));
        EXPECT_EQ(snapshot.accountID, account());
        EXPECT_EQ(snapshot.providerID, ProviderID::deepl);
        EXPECT_EQ(snapshot.unit, UsageUnit::characters);
        EXPECT_EQ(snapshot.resetsAt, Date{9000});
        EXPECT_EQ(snapshot.fetchedAt, Date{1000});
        EXPECT_EQ(snapshot.sourceLabel, "deepl.usage");
        EXPECT_EQ(snapshot.identity, identity);
        EXPECT_EQ(snapshot.extraWindows, windows);
        EXPECT_FALSE(snapshot.spendSummary || snapshot.activity || snapshot.domains || snapshot.projects);
        EXPECT_FALSE(snapshot.quotaNeedsApproval);
    }
    // Without a limit used is still a plain 0, but no percentage may be derived from it, so the
    // result is absent rather than 0 percent.
    EXPECT_FALSE(UsageSnapshot::fromRemaining(account(), ProviderID::deepl, 30, std::nullopt, UsageUnit::credits,
                                              std::nullopt, Date{}, "", std::nullopt, {})
                     .usedPercent());
}

TEST(UsageSnapshot, usedPercentStaysWithinZeroToHundred) {
    struct Row {
        double used;
        std::optional<double> limit;
        std::optional<double> percent;
    };
    // The figure is used / limit * 100 held within 0 to 100: 50 of 200 is 25, 250 of 200 would be
    // 125 and is cut to 100, and -5 of 200 rises to 0. A limit that is zero, negative, NaN or
    // missing gives no percentage at all. With a usable limit a NaN quotient becomes 0, and 1e308
    // / 1e-308 overflows to infinity and is cut to 100.
    const std::vector<Row> table = {
        {50, 200.0, 25.0},
        {250, 200.0, 100.0},
        {-5, 200.0, 0.0},
        {0, 200.0, 0.0},
        {50, 0.0, std::nullopt},
        {50, -10.0, std::nullopt},
        {50, std::nullopt, std::nullopt},
        {50, nan, std::nullopt}, // a NaN limit is not greater than 0
        {nan, 200.0, 0.0},
        {inf, 200.0, 100.0},
        {-inf, 200.0, 0.0},
        {50, inf, 0.0},
        {inf, inf, 0.0}, // inf / inf is NaN
        {1e308, 1e-308, 100.0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(show(row.used) + " of " + show(row.limit));
        EXPECT_EQ(show(reading(row.used, row.limit).usedPercent()), show(row.percent));
        // A named window has to follow the same rule as the snapshot, so each row runs through
        // both types and a change to one alone fails here.
        const NamedWindow window{"w", "Window", row.used, row.limit, UsageUnit::credits, std::nullopt};
        EXPECT_EQ(show(window.usedPercent()), show(row.percent));
    }
}

TEST(UsageSnapshot, remainingValuePrefersTheReportedBalance) {
    struct Row {
        double used;
        std::optional<double> limit;
        std::optional<double> remaining;
        std::optional<double> expected;
    };
    // A reported balance is returned untouched, so -3 stays -3 and 7 needs no limit. Otherwise the
    // value is limit minus used with a floor of 0: 100 - 40 is 60, while 100 - 120 is -20 and
    // becomes 0. NaN in that subtraction also gives 0, and with neither balance nor limit the
    // result is absent.
    const std::vector<Row> table = {
        {0, 100.0, -3.0, -3.0},          {120, 100.0, std::nullopt, 0.0},
        {40, 100.0, std::nullopt, 60.0}, {40, std::nullopt, std::nullopt, std::nullopt},
        {nan, 100.0, std::nullopt, 0.0}, {40, nan, std::nullopt, 0.0},
        {40, std::nullopt, 7.0, 7.0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(show(row.used) + " of " + show(row.limit) + ", remaining " + show(row.remaining));
        EXPECT_EQ(show(reading(row.used, row.limit, row.remaining).remainingValue()), show(row.expected));
    }
}

TEST(UsageSnapshot, ageAndStalenessNeverGoNegative) {
    struct Row {
        double fetchedAt;
        double now;
        double threshold;
        double age;
        bool stale;
    };
    // Age is now minus fetchedAt with a floor of 0, and stale means strictly older than the
    // threshold: 900 against 900 is fresh, 900.5 is stale. A stamp of 2000 read at 1000 has age 0,
    // which a threshold of 0 leaves fresh but a threshold of -1 makes stale, since 0 > -1. A NaN
    // time gives age 0, and an infinite now gives an infinite age, above even 1e300.
    const std::vector<Row> table = {
        {1000, 1900, 900, 900, false},                               // exactly at the threshold
        {1000, 1900.5, 900, 900.5, true}, {2000, 1000, 0, 0, false}, // stamped in the future
        {2000, 1000, -1, 0, true},        {nan, 1000, 0, 0, false},  {1000, nan, 0, 0, false},
        {1000, inf, 1e300, inf, true},    {inf, 1000, 0, 0, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(show(row.fetchedAt) + " at " + show(row.now));
        UsageSnapshot snapshot = reading(1, 2.0);
        snapshot.fetchedAt = Date{row.fetchedAt};
        EXPECT_EQ(snapshot.age(Date{row.now}), row.age);
        EXPECT_EQ(snapshot.isStale(Date{row.now}, row.threshold), row.stale);
    }
}

TEST(UsageSnapshot, buildersSetOneFieldAndNeverClear) {
    UsageSnapshot base = reading(3, 10.0);
    // The base already holds an activity and projects, so a builder that treated an absent
    // argument as "clear" would be caught by the comparisons below.
    base.activity = ProviderActivity{true, Date{900}, 2, "2 sessions"};
    base.projects = std::vector<ProjectUsage>{{"/r/app", "main", Date{800}, {}}};

    EXPECT_EQ(base.withActivity(std::nullopt), base);
    EXPECT_EQ(base.withProjects(std::nullopt), base);
    EXPECT_EQ(base.withSpendSummary(std::nullopt), base);

    const ProviderActivity idle{false, std::nullopt, 0, std::nullopt};
    // Comparing against a copy of the base with one field changed checks the new value and also
    // that every other compared field was carried over.
    UsageSnapshot expected = base;
    expected.activity = idle;
    EXPECT_EQ(base.withActivity(idle), expected);

    // An empty list is a present value, unlike nullopt: it replaces the one project in the base,
    // so "no projects" and "not reported" stay distinct.
    const std::vector<ProjectUsage> none;
    expected = base;
    expected.projects = none;
    EXPECT_EQ(base.withProjects(none), expected);

    SpendSummary summary;
    summary.windowValue = 12.5;
    summary.currencyCode = "USD";
    expected = base;
    expected.spendSummary = summary;
    EXPECT_EQ(base.withSpendSummary(summary), expected);
}

TEST(UsageSnapshot, prepaidMeansNoResetAndIdentityEmptinessCountsEmptyTexts) {
    UsageSnapshot snapshot = reading(1, 2.0);
    EXPECT_TRUE(snapshot.isPrepaid());
    // The zero date is still a date. Presence decides whether a snapshot is prepaid, not the
    // value, so no date may be used as a marker for "none".
    snapshot.resetsAt = Date{0};
    EXPECT_FALSE(snapshot.isPrepaid());

    EXPECT_TRUE(AccountIdentity{}.isEmpty());
    // The extra parentheses are needed because the preprocessor would split the macro argument at
    // the commas inside the braces.
    EXPECT_FALSE((AccountIdentity{std::nullopt, std::nullopt, ""}.isEmpty()));
    EXPECT_FALSE((AccountIdentity{"", std::nullopt, std::nullopt}.isEmpty()));
    EXPECT_FALSE((AccountIdentity{std::nullopt, "Team", std::nullopt}.isEmpty()));
}

// A snapshot with every optional part present, nested records included.
UsageSnapshot fullSnapshot() {
    // The fractions used here, such as 42.5 and 57.5, are exact in binary, so the equality checks
    // after a round trip need no tolerance.
    UsageSnapshot snapshot = reading(42.5, 100.0, 57.5);
    snapshot.unit = UsageUnit::percent;
    snapshot.providerID = ProviderID::revAI;
    // This is the one date in the fixture with a fraction. It checks that the default date form
    // keeps it, and it has to be replaced before the ISO 8601 round trip.
    snapshot.resetsAt = Date{86400.25};
    // One field is empty text and another is absent, so an encoder or decoder that merged the two
    // would break the round trip.
    snapshot.identity = AccountIdentity{"ann@example.com", "", std::nullopt};
    snapshot.extraWindows = {{"weekly", "Weekly", 12, 50.0, UsageUnit::requests, Date{7200}},
                             {"daily", "Daily", 1, std::nullopt, UsageUnit::requests, std::nullopt}};
    // The constructors upper-case the currency codes, so "usd" and "eur" are held as "USD" and
    // "EUR". The event is a dispute on purpose: a decoder that dropped the kind would fall back to
    // payment and fail the comparison.
    SpendSummary summary(UsageUnit::usd, 1.25, 10, 8.5, 80, 2, "claude-sonnet", "Top model",
                         {DailySpend{Date{0}, 7.25, 70, std::map<std::string, double>{{"orders", 3}}},
                          DailySpend{Date{86400}, 1.25, 10, std::nullopt}},
                         "local logs", true, false, true, std::nullopt, "usd",
                         std::vector<SpendMetric>{{"orders", "Orders", 3, SpendMetric::Kind::count, std::nullopt},
                                                  {"aov", "Average", 2.5, SpendMetric::Kind::money,
                                                   std::vector<std::string>{"revenue", "orders"}}},
                         std::vector<RecentActivity>{RecentActivity("ch_1", "Payment", "Pro", 20, "eur", Date{500},
                                                                    RecentActivity::Kind::dispute, 1.5)},
                         RevenuePulse{99.0, 4, std::vector<double>(24, 0.5), std::nullopt});
    snapshot.spendSummary = summary;
    snapshot.activity = ProviderActivity{true, Date{950}, 3, "3 sessions"};
    snapshot.quotaNeedsApproval = true;
    // The constructor lower-cases the name, so the JSON holds "example.com". The second record
    // leaves both optional fields absent to cover their omission.
    snapshot.domains = std::vector<DomainRecord>{DomainRecord("Example.COM", Date{1e6}, true),
                                                 DomainRecord("b.dev", std::nullopt, std::nullopt)};
    // The large session number is 2^64 - 1, the top of the unsigned 64-bit range. A double cannot
    // hold it exactly, so the round trip fails if the integers ever pass through floating point.
    // The second day has no cost and the second project no branch, which the key test relies on.
    snapshot.projects = std::vector<ProjectUsage>{
        {"/r/app",
         "main",
         Date{900},
         {{Date{0}, 0.5, 1200, 3, {2, 18446744073709551615u}}, {Date{86400}, std::nullopt, 5, 1, {}}}},
        {"/r/lib", std::nullopt, Date{100}, {}}};
    return snapshot;
}

// Encoder and decoder must switch date form together, because each is configured separately and
// text dates would not match a decoder left on its default. T is also the type decoded, so a
// nested record can be tested as a document of its own.
template <class T> T roundTrip(const T& value, bool iso) {
    JSONEncoder encoder;
    JSONDecoder decoder;
    if (iso) {
        encoder.dateEncodingStrategy = JSONEncoder::DateEncodingStrategy::iso8601;
        decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::iso8601;
    }
    return decoder.decode<T>(encoder.encode(value));
}

TEST(UsageSnapshot, jsonRoundTripsEveryRecord) {
    const UsageSnapshot full = fullSnapshot();
    const UsageSnapshot minimal = reading(3, std::nullopt);
    EXPECT_EQ(roundTrip(full, false), full);
    EXPECT_EQ(roundTrip(minimal, false), minimal);
    EXPECT_EQ(roundTrip(*full.spendSummary, false), *full.spendSummary);
    EXPECT_EQ(roundTrip((*full.projects)[0], false), (*full.projects)[0]);
    EXPECT_EQ(roundTrip((*full.domains)[1], false), (*full.domains)[1]);
    EXPECT_EQ(roundTrip(*full.activity, false), *full.activity);
    EXPECT_EQ(roundTrip(*full.identity, false), *full.identity);
    EXPECT_EQ(roundTrip(full.extraWindows[1], false), full.extraWindows[1]);

    // The whole-second text form cuts fractions; everything else survives it.
    UsageSnapshot whole = full;
    // With 86400.25 the text form would return 86400 and the comparison would fail on that field
    // alone.
    whole.resetsAt = Date{86400};
    EXPECT_EQ(roundTrip(whole, true), whole);
}

TEST(UsageSnapshot, jsonWritesExactlyTheKeysPresent) {
    const UsageSnapshot minimal = reading(3, std::nullopt);
    // The output is parsed with a separate JSON library, so a mistake shared by this project's
    // encoder and decoder cannot hide as it could in a round trip.
    const auto object = nlohmann::json::parse(JSONEncoder().encode(minimal));
    std::vector<std::string> keys;
    for (const auto& member : object.items()) {
        keys.push_back(member.key());
    }
    std::sort(keys.begin(), keys.end());
    // An absent optional leaves no key at all rather than a null: limit, remaining and resetsAt
    // are missing here. The window list is not optional, so it is written even when empty, and the
    // decoder in turn insists on it.
    EXPECT_EQ(keys, (std::vector<std::string>{"accountID", "extraWindows", "fetchedAt", "providerID",
                                              "quotaNeedsApproval", "sourceLabel", "unit", "used"}));
    EXPECT_EQ(object["accountID"], "0A1B2C3D-4E5F-4061-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(object["extraWindows"], nlohmann::json::array());

    // Raw values, not case names: the kebab-case identifier and lower-case units and sorts.
    const auto full = nlohmann::json::parse(JSONEncoder().encode(fullSnapshot()));
    EXPECT_EQ(full["providerID"], "rev-ai");
    EXPECT_EQ(full["unit"], "percent");
    EXPECT_EQ(full["domains"][0]["name"], "example.com");
    // Omission applies inside nested records as well, each checked on the fixture entry that lacks
    // the field.
    EXPECT_FALSE(full["domains"][1].contains("expiresAt"));
    EXPECT_FALSE(full["projects"][1].contains("branch"));
    EXPECT_FALSE(full["projects"][0]["days"][1].contains("cost"));
    // Comparing the whole object shows that empty text is written out while the absent third field
    // adds no key.
    EXPECT_EQ(full["identity"], (nlohmann::json{{"email", "ann@example.com"}, {"organization", ""}}));
}

// What a failed decode reports: its kind and where.
std::string failure(const nlohmann::json& document) {
    try {
        JSONDecoder().decode<UsageSnapshot>(document.dump());
    } catch (const DecodingError& error) {
        switch (error.kind()) {
        case DecodingError::Kind::keyNotFound:
            // The path of a missing key names its container, so the key has to be added
            // separately. It is dereferenced only in this case, and the other kinds already end
            // their path with the failing value.
            return "missing " + error.key()->stringValue + " at " + error.codingPathText();
        case DecodingError::Kind::valueNotFound:
            return "null at " + error.codingPathText();
        case DecodingError::Kind::typeMismatch:
            return "type at " + error.codingPathText();
        case DecodingError::Kind::dataCorrupted:
            return "corrupt at " + error.codingPathText();
        }
    }
    return "decoded";
}

TEST(UsageSnapshot, jsonDecodingNamesTheFailingKeyPath) {
    const nlohmann::json good = nlohmann::json::parse(JSONEncoder().encode(fullSnapshot()));
    // If the unedited document failed to decode, each row could report that fault instead of its
    // own, so the test stops here.
    ASSERT_EQ(failure(good), "decoded");
    struct Row {
        const char* change;
        std::function<void(nlohmann::json&)> edit;
        std::string expected;
    };
    // A missing key reports its container, "root" at the top level, while a bad value reports its
    // own path, with array positions written as "Index n". The kind depends on what was found:
    // "42" for a number is a type mismatch, but 1.5 for a whole number, -1 for a session or an
    // unlisted raw value has the right JSON type and counts as corrupt.
    const std::vector<Row> table = {
        {"no quotaNeedsApproval", [](auto& j) { j.erase("quotaNeedsApproval"); }, "missing quotaNeedsApproval at root"},
        {"no extraWindows", [](auto& j) { j.erase("extraWindows"); }, "missing extraWindows at root"},
        {"no accountID", [](auto& j) { j.erase("accountID"); }, "missing accountID at root"},
        {"no providerID", [](auto& j) { j.erase("providerID"); }, "missing providerID at root"},
        {"no used", [](auto& j) { j.erase("used"); }, "missing used at root"},
        {"no unit", [](auto& j) { j.erase("unit"); }, "missing unit at root"},
        {"no fetchedAt", [](auto& j) { j.erase("fetchedAt"); }, "missing fetchedAt at root"},
        {"no sourceLabel", [](auto& j) { j.erase("sourceLabel"); }, "missing sourceLabel at root"},
        {"unit in upper case", [](auto& j) { j["unit"] = "PERCENT"; }, "corrupt at unit"},
        {"provider case name", [](auto& j) { j["providerID"] = "revAI"; }, "corrupt at providerID"},
        {"used as text", [](auto& j) { j["used"] = "42"; }, "type at used"},
        {"null used", [](auto& j) { j["used"] = nullptr; }, "null at used"},
        {"present optional of the wrong type", [](auto& j) { j["limit"] = "100"; }, "type at limit"},
        {"window without unit", [](auto& j) { j["extraWindows"][1].erase("unit"); },
         "missing unit at extraWindows.Index 1"},
        {"window without title", [](auto& j) { j["extraWindows"][0].erase("title"); },
         "missing title at extraWindows.Index 0"},
        {"activity without concurrent", [](auto& j) { j["activity"].erase("concurrent"); },
         "missing concurrent at activity"},
        {"activity without isActive", [](auto& j) { j["activity"].erase("isActive"); }, "missing isActive at activity"},
        {"fractional concurrent", [](auto& j) { j["activity"]["concurrent"] = 1.5; }, "corrupt at activity.concurrent"},
        {"domain without name", [](auto& j) { j["domains"][1].erase("name"); }, "missing name at domains.Index 1"},
        {"autoRenew as a number", [](auto& j) { j["domains"][0]["autoRenew"] = 1; },
         "type at domains.Index 0.autoRenew"},
        {"project without days", [](auto& j) { j["projects"][1].erase("days"); }, "missing days at projects.Index 1"},
        {"project without path", [](auto& j) { j["projects"][0].erase("path"); }, "missing path at projects.Index 0"},
        {"day without tokens", [](auto& j) { j["projects"][0]["days"][0].erase("tokens"); },
         "missing tokens at projects.Index 0.days.Index 0"},
        {"negative session", [](auto& j) { j["projects"][0]["days"][0]["sessions"][0] = -1; },
         "corrupt at projects.Index 0.days.Index 0.sessions.Index 0"},
        {"summary without reportsToday", [](auto& j) { j["spendSummary"].erase("reportsToday"); },
         "missing reportsToday at spendSummary"},
        {"metric kind outside its names", [](auto& j) { j["spendSummary"]["metrics"][0]["kind"] = "ratio"; },
         "corrupt at spendSummary.metrics.Index 0.kind"},
        {"event kind outside its names", [](auto& j) { j["spendSummary"]["recent"][0]["kind"] = "chargeback"; },
         "corrupt at spendSummary.recent.Index 0.kind"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.change);
        // Each row edits its own copy, so one row's damage cannot reach the next.
        nlohmann::json document = good;
        row.edit(document);
        EXPECT_EQ(failure(document), row.expected);
    }
}

TEST(UsageSnapshot, jsonReadsMissingOrNullOptionalsAsAbsent) {
    nlohmann::json document = nlohmann::json::parse(JSONEncoder().encode(fullSnapshot()));
    // Every optional is first set to null. Some are then given new content below, leaving limit,
    // remaining, resetsAt and activity to check that null reads as absent.
    for (const char* key :
         {"limit", "remaining", "resetsAt", "identity", "spendSummary", "activity", "domains", "projects"}) {
        document[key] = nullptr;
    }
    // The count 3.0 is accepted as the whole number 3, null for branch and cost reads as absent,
    // and a key the record does not know is ignored.
    document["projects"] = nlohmann::json::parse(R"([{"path": "/r", "branch": null, "lastActive": 5, "days": [
        {"day": 0, "tokens": 3.0, "turns": 1, "sessions": [7], "cost": null, "unknown": true}]}])");
    // An empty object is not the same as null: it decodes to an identity that is present with all
    // of its fields absent.
    document["identity"] = nlohmann::json::object();
    document["domains"] = nlohmann::json::parse(R"([{"name": "MiXed.Example"}])");
    document["spendSummary"] = nlohmann::json::parse(JSONEncoder().encode(*fullSnapshot().spendSummary));
    // The kind is erased before the entry is copied, then the copy gets an explicit null. Both
    // forms must decode to payment, although the fixture's entry was a dispute, so the fallback
    // cannot be confused with a value left over.
    document["spendSummary"]["recent"][0].erase("kind");
    document["spendSummary"]["recent"].push_back(document["spendSummary"]["recent"][0]);
    document["spendSummary"]["recent"][1]["kind"] = nullptr;

    const auto snapshot = JSONDecoder().decode<UsageSnapshot>(document.dump());
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.activity);
    EXPECT_EQ(snapshot.identity, AccountIdentity{});
    // The assertion stops the test before the dereference below, which would be undefined on an
    // empty optional.
    ASSERT_TRUE(snapshot.projects);
    EXPECT_EQ(*snapshot.projects,
              (std::vector<ProjectUsage>{{"/r", std::nullopt, Date{5}, {{Date{0}, std::nullopt, 3, 1, {7}}}}}));
    // Decoding keeps the stored spelling; only the constructors normalise.
    EXPECT_EQ((*snapshot.domains)[0].name, "MiXed.Example");
    EXPECT_EQ(snapshot.spendSummary->currencyCode, "USD");
    EXPECT_EQ((*snapshot.spendSummary->recent)[0].currencyCode, "EUR");
    EXPECT_EQ((*snapshot.spendSummary->recent)[0].kind, RecentActivity::Kind::payment);
    EXPECT_EQ((*snapshot.spendSummary->recent)[1].kind, RecentActivity::Kind::payment);

    // The earlier "USD" was already upper case in the encoded fixture, so it could not show
    // whether decoding changes the text. The lower-case code does.
    document["spendSummary"]["currencyCode"] = "usd";
    EXPECT_EQ(JSONDecoder().decode<UsageSnapshot>(document.dump()).spendSummary->currencyCode, "usd");
}

} // namespace
} // namespace tw
