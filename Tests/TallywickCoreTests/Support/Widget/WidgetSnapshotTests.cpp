// The widget document: its exact file form against a golden file, strict decoding, the content
// comparison, and the widget's queries (tags, default account, ledger, balances, history summary).
#include "Support/Widget/WidgetSnapshot.hpp"

#include "Foundation/DecodingError.hpp"
#include "Foundation/EncodingError.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/Model/Formatting.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tw {
namespace {

using Account = WidgetSnapshot::Account;
using Status = WidgetSnapshot::Account::Status;

// Date{x} counts seconds from the reference date, not from 1970. Values written as Unix seconds
// must go through this helper or they land decades away.
Date since1970(double seconds) {
    return Date::fromTimeIntervalSince1970(seconds);
}

// Malformed text makes value() throw, so a mistyped id fails the test at once instead of giving an
// undefined result.
UUID uuid(std::string_view text) {
    return UUID::fromString(text).value();
}

// The daily series and metrics are left out, so a test that needs them sets them on the result.
SpendSummary summary(double windowValue, std::string currency = "USD", UsageUnit unit = UsageUnit::usd) {
    SpendSummary s;
    s.unit = unit;
    s.windowValue = windowValue;
    s.windowDays = 7;
    s.currencyCode = std::move(currency);
    return s;
}

DailySpend day(double seconds, double value) {
    return DailySpend{since1970(seconds), value, 0, std::nullopt};
}

// Each call makes a new id, so two accounts with the same label are never equal. Tests therefore
// compare labels, through labels() below, unless the id itself is the subject.
Account account(std::string label, LedgerSide side = LedgerSide::cost) {
    Account a;
    a.id = UUID();
    a.label = std::move(label);
    a.providerName = "Example";
    a.ledgerSide = side;
    a.symbolName = "bolt";
    return a;
}

std::vector<std::string> labels(const std::vector<Account>& accounts) {
    std::vector<std::string> out;
    for (const Account& a : accounts) {
        out.push_back(a.label);
    }
    return out;
}

// The record of Tests/Fixtures/WidgetSnapshot/golden.json: one account with every optional present,
// one with none.
WidgetSnapshot goldenRecord() {
    Account full;
    // Both ids are written in lower case here, while the golden file holds them in upper case:
    // parsing accepts either form and encoding writes one.
    full.id = uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    // The symbol outside ASCII and the inner quotes make the golden file fix how strings are
    // escaped.
    full.label = "Shop ☕ \"main\"";
    full.tags = {"work", "EU"};
    full.providerName = "Example Pay";
    full.ledgerSide = LedgerSide::revenue;
    full.accentHex = 0x635BFF;
    full.symbolName = "creditcard";
    SpendSummary window;
    window.unit = UsageUnit::usd;
    window.todayValue = 12.25;
    // This number has no exact binary form, so the byte comparison also fixes how doubles are
    // printed.
    window.windowValue = 1234.56;
    window.windowDays = 7;
    window.topLabel = "Pro plan";
    window.topLabelTitle = "Top product";
    window.daily = {DailySpend{since1970(1772236800), 12.25, 0, std::map<std::string, double>{{"orders", 3}}}};
    window.source = "pay.balance";
    window.isApproximate = true;
    window.reportsToday = true;
    window.currencyCode = "EUR";
    full.window = window;
    full.history = {day(1772236800, 12.25)};
    full.remaining = 57.5;
    full.limit = 100;
    full.usedPercent = 42.5;
    full.unit = UsageUnit::usd;
    full.projectionLine = "Runs out in about 3 days";
    full.status = Status::ok;
    // The quarter second must survive the trip through the file; rounding to whole seconds would
    // break the equality after decoding.
    full.fetchedAt = since1970(1772357100.25);
    full.excludedFromTotals = true;

    Account bare;
    // The optionals not set below must be left out of the file or read back as empty, while the
    // empty tags and history are still written, as "[]".
    bare.id = uuid("00000000-0000-0000-0000-0000000000ab");
    bare.label = "API";
    bare.providerName = "Example AI";
    bare.ledgerSide = LedgerSide::cost;
    bare.symbolName = "bolt";
    bare.unit = UsageUnit::credits;
    bare.status = Status::error;

    // The slash in the title is deliberate: the file holds it as a plain slash, without a
    // backslash before it.
    return WidgetSnapshot(1, since1970(1772357400.5), "Last 7 days/UTC", 7, {full, bare});
}

std::string goldenText() {
    return test::readFile(std::string(TW_FIXTURES_DIR) + "/WidgetSnapshot/golden.json");
}

TEST(WidgetSnapshot, fileFormMatchesTheGoldenFileByteForByte) {
    const std::string golden = goldenText();
    // Compares text and not parsed values, so the order of keys, the spacing and the number format
    // are all part of what is checked.
    EXPECT_EQ(goldenRecord().encoded(), golden);
    EXPECT_EQ(WidgetSnapshot::decode(golden), goldenRecord());
}

TEST(WidgetSnapshot, decodingIsStrictAboutRequiredKeysAndRawValues) {
    const std::string golden = goldenText();
    // Works on a copy of the golden text and changes the first match only. A pattern that is not
    // found is reported and then makes replace() throw, so a case cannot pass by testing the
    // unchanged file.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = golden;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Every entry after the first breaks one thing in an otherwise valid file, so the error can
    // only come from that change. The accent 4294967296 is 2 to the power of 32, one more than 32
    // bits can hold.
    const struct {
        const char* name;
        std::string text;
    } failing[] = {
        {"not JSON", "{\"accounts\":["},
        {"missing status", replaced(R"("status":"error",)", "")},
        {"missing tags", replaced(R"("tags":[],)", "")},
        {"missing history", replaced(R"("history":[],)", "")},
        {"missing version", replaced(R"("version":1,)", "")},
        {"missing windowTitle", replaced(R"(,"windowTitle":"Last 7 days/UTC")", "")},
        {"null for a required value", replaced(R"("label":"API")", R"("label":null)")},
        {"unknown status", replaced(R"("status":"error")", R"("status":"paused")")},
        {"status in another case", replaced(R"("status":"error")", R"("status":"Error")")},
        {"unknown ledger side", replaced(R"("ledgerSide":"cost")", R"("ledgerSide":"expense")")},
        {"unknown unit", replaced(R"("unit":"credits")", R"("unit":"eur")")},
        {"id not a UUID", replaced("00000000-0000-0000-0000-0000000000AB", "not-a-uuid")},
        {"accent beyond 32 bits", replaced(R"("accentHex":0)", R"("accentHex":4294967296)")},
        {"accent with a fraction", replaced(R"("accentHex":0)", R"("accentHex":0.5)")},
        {"present optional of the wrong type", replaced(R"("remaining":57.5)", R"("remaining":"57.5")")},
        {"a string of digits for an integer",
         replaced(R"("windowDays":7,"windowTitle")", R"("windowDays":"7","windowTitle")")},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(WidgetSnapshot::decode(c.text), DecodingError);
    }

    // Version is not examined; unknown keys are ignored; a null optional reads as absent.
    const WidgetSnapshot later =
        WidgetSnapshot::decode(replaced(R"("version":1)", R"("version":2,"futureField":{"x":[1]})"));
    EXPECT_EQ(later.version, 2);
    // The higher version and the unknown key leave the content equal, so a file with such
    // additions can still be read.
    EXPECT_TRUE(later.contentEquals(goldenRecord()));
    EXPECT_FALSE(WidgetSnapshot::decode(replaced(R"("remaining":57.5)", R"("remaining":null)")).accounts[0].remaining);
}

TEST(WidgetSnapshot, encodingRefusesNumbersThatAreNotFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        // A plain function pointer is enough, since none of the lambdas below captures anything;
        // each one puts the given value into a single place.
        void (*spoil)(WidgetSnapshot&, double);
        double value;
    } cases[] = {
        {"remaining", [](WidgetSnapshot& s, double v) { s.accounts[0].remaining = v; }, nan},
        {"used percent", [](WidgetSnapshot& s, double v) { s.accounts[0].usedPercent = v; }, inf},
        {"window total", [](WidgetSnapshot& s, double v) { s.accounts[0].window->windowValue = v; }, -inf},
        {"a day of the window", [](WidgetSnapshot& s, double v) { s.accounts[0].window->daily[0].value = v; }, nan},
        {"a day's metric", [](WidgetSnapshot& s, double v) { (*s.accounts[0].window->daily[0].metrics)["orders"] = v; },
         inf},
        {"a history entry", [](WidgetSnapshot& s, double v) { s.accounts[0].history[0].value = v; }, nan},
        {"a fetch time", [](WidgetSnapshot& s, double v) { s.accounts[1].fetchedAt = Date{v}; }, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case keeps the value spoiled in the previous one from causing the
        // error here.
        WidgetSnapshot record = goldenRecord();
        c.spoil(record, c.value);
        EXPECT_THROW(record.encoded(), EncodingError);
    }
}

TEST(WidgetSnapshot, contentIgnoresVersionAndGenerationTimeOnly) {
    const WidgetSnapshot base = goldenRecord();
    WidgetSnapshot later = base;
    later.generatedAt = since1970(1772360000);
    later.version = 2;
    // Full equality does notice the two fields that the content comparison skips, so the two must
    // not be used for one another.
    EXPECT_NE(later, base);
    EXPECT_TRUE(later.contentEquals(base));

    const struct {
        const char* name;
        // Each change touches one thing, from a tag's letter case to a value nested in the window.
        // Swapping two accounts counts as a change too, since their order is part of the content.
        void (*change)(WidgetSnapshot&);
    } changes[] = {
        {"one tag", [](WidgetSnapshot& s) { s.accounts[0].tags[1] = "eu"; }},
        {"the window title", [](WidgetSnapshot& s) { s.windowTitle = "Last 30 days"; }},
        {"the window days", [](WidgetSnapshot& s) { s.windowDays = 30; }},
        {"a nested daily value", [](WidgetSnapshot& s) { s.accounts[0].window->daily[0].value = 12.5; }},
        {"a history entry", [](WidgetSnapshot& s) { s.accounts[0].history.push_back(day(1772323200, 1)); }},
        {"the status", [](WidgetSnapshot& s) { s.accounts[1].status = Status::stale; }},
        {"excluded from totals", [](WidgetSnapshot& s) { s.accounts[0].excludedFromTotals.reset(); }},
        {"the order of accounts", [](WidgetSnapshot& s) { std::swap(s.accounts[0], s.accounts[1]); }},
        {"one account fewer", [](WidgetSnapshot& s) { s.accounts.pop_back(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        WidgetSnapshot changed = base;
        c.change(changed);
        EXPECT_FALSE(changed.contentEquals(base));
    }
}

TEST(WidgetSnapshot, tagFilterAndLookupById) {
    // The tags here differ in letter case on purpose: "work" must find this account and not the
    // one tagged "Work", and "clients" must not find "Clients".
    Account work = account("work");
    work.tags = {"Clients", "work"};
    Account home = account("home");
    home.tags = {"Work"};
    const WidgetSnapshot record(1, {}, "", 7, {work, home, account("untagged")});

    EXPECT_EQ(labels(record.accountsTagged(std::nullopt)), (std::vector<std::string>{"work", "home", "untagged"}));
    EXPECT_EQ(labels(record.accountsTagged("")), (std::vector<std::string>{"work", "home", "untagged"}));
    EXPECT_EQ(labels(record.accountsTagged("work")), std::vector<std::string>{"work"});
    EXPECT_TRUE(record.accountsTagged("clients").empty());

    EXPECT_EQ(record.account(home.id)->label, "home");
    EXPECT_FALSE(record.account(std::nullopt));
    // An id that no account has gives an empty result, the same as no id at all.
    EXPECT_FALSE(record.account(UUID()));
}

TEST(WidgetSnapshot, defaultAccount) {
    // Without a total the account gets no window, which takes it out of the comparison of revenue
    // totals.
    const auto revenue = [](std::string label, std::optional<double> total) {
        Account a = account(std::move(label), LedgerSide::revenue);
        if (total) {
            a.window = summary(*total);
        }
        return a;
    };
    Account costWithRemaining = account("cost with remaining");
    costWithRemaining.remaining = 5;
    Account costWithWindow = account("cost with window");
    // 999 is larger than any revenue total below, so this account would win if sides were not
    // looked at first.
    costWithWindow.window = summary(999);

    // Revenue accounts with a window come first, and the largest signed total wins: -5 beats -50,
    // and of two totals of 120 the earlier account stays. Otherwise the first account with a
    // window or a remaining amount is taken, whichever of the two it has. If there is none, the
    // first account in the list is the answer.
    const struct {
        const char* name;
        std::vector<Account> accounts;
        std::optional<std::string> expected;
    } cases[] = {
        {"the earlier of two equal revenue totals",
         {costWithWindow, revenue("first", 120), revenue("second", 120)},
         "first"},
        {"the largest revenue total", {revenue("small", 10), revenue("large", 300), revenue("mid", 120)}, "large"},
        {"negative totals still compare", {revenue("minus", -5), revenue("more minus", -50)}, "minus"},
        {"a cost account with a remaining when revenue has no window",
         {account("bare"), revenue("no window", std::nullopt), costWithRemaining},
         "cost with remaining"},
        {"the first with a window or remaining",
         {account("bare"), costWithWindow, costWithRemaining},
         "cost with window"},
        {"the first account when none has figures", {account("a"), account("b")}, "a"},
        {"none without accounts", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Account> chosen = WidgetSnapshot(1, {}, "", 7, c.accounts).defaultAccount();
        // Both sides must agree on whether there is a result before either is dereferenced.
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (chosen) {
            EXPECT_EQ(chosen->label, *c.expected);
        }
    }
}

TEST(WidgetSnapshot, ledgerSumsMoneyPerCurrencyWithoutConverting) {
    Account shop = account("shop", LedgerSide::revenue);
    shop.window = summary(500, "EUR");
    shop.history = {day(1000, 200), day(90000, 300)};
    Account api = account("api");
    api.window = summary(40, "USD");
    api.history = {day(1000, 40)};
    // The domains side counts as money going out, so its 12 joins the 40 of the cost account to
    // make 52.
    Account domains = account("domains", LedgerSide::domains);
    domains.window = summary(12, "USD");
    domains.history = {day(1000, 12)};
    // None of these count.
    Account credits = account("credits");
    credits.window = summary(1000, "USD", UsageUnit::credits);
    Account traffic = account("traffic", LedgerSide::traffic);
    // Visitors are not money, so the 5000 stays out even though the summary names a currency.
    traffic.window = summary(5000, "USD");
    Account excluded = account("excluded", LedgerSide::revenue);
    excluded.window = summary(7, "EUR");
    excluded.excludedFromTotals = true;
    Account windowless = account("windowless", LedgerSide::revenue);
    // The currency and total come from the window. Without one, this history of 70 shows up
    // neither in moneyIn nor in the daily series.
    windowless.history = {day(1000, 70)};
    // Codes are compared exactly as stored.
    Account lower = account("lower", LedgerSide::revenue);
    lower.window = summary(3, "eur");

    const WidgetSnapshot record(1, {}, "", 7, {shop, api, domains, credits, traffic, excluded, windowless, lower});
    const WidgetSnapshot::Ledger ledger = record.ledger(std::nullopt);

    // "EUR" and "eur" stay two entries, 500 and 3; merging them would give 503. The excluded
    // account's 7 is missing as well.
    EXPECT_EQ(ledger.moneyIn, (std::map<std::string, double>{{"EUR", 500}, {"eur", 3}}));
    EXPECT_EQ(ledger.moneyOut, (std::map<std::string, double>{{"USD", 52}}));
    // Only the days of the leading currency are listed, which on this side is EUR.
    EXPECT_EQ(ledger.dailyIn, (std::vector<DailySpend>{day(1000, 200), day(90000, 300)}));
    // Both USD accounts have a day at the same instant, so 40 and 12 become one entry.
    EXPECT_EQ(ledger.dailyOut, (std::vector<DailySpend>{day(1000, 52)}));
    EXPECT_EQ(ledger.leadingInCurrency(), "EUR");
    EXPECT_EQ(WidgetSnapshot::Ledger().leadingOutCurrency(), std::nullopt);
    // No accounts must give the same result as a new ledger, with no entries of zero.
    EXPECT_EQ(WidgetSnapshot(1, {}, "", 7, {}).ledger(std::nullopt), WidgetSnapshot::Ledger());
}

TEST(WidgetSnapshot, ledgerDaysMergeOnlyOnEqualInstantsAndFollowTheLeadingCurrency) {
    Account a = account("a", LedgerSide::revenue);
    a.window = summary(10, "USD");
    // The later day stands first on purpose, so the expected result shows that the ledger sorts
    // the days itself.
    a.history = {day(86400 * 2, 1), day(86400, 2)};
    Account b = account("b", LedgerSide::revenue);
    b.window = summary(20, "USD");
    b.history = {day(86400, 3), day(86400 + 3600, 4)};
    // At 25, GBP is larger than either USD account alone. It loses only because the two USD
    // windows are added to 30 before the currencies are compared.
    Account gbp = account("gbp", LedgerSide::revenue);
    gbp.window = summary(25, "GBP");
    gbp.history = {day(0, 99)};
    Account tagged = account("tagged", LedgerSide::revenue);
    tagged.tags = {"side"};
    tagged.window = summary(1, "CHF");
    tagged.history = {day(5, 1)};

    const WidgetSnapshot record(1, {}, "", 7, {a, b, gbp, tagged});
    const WidgetSnapshot::Ledger all = record.ledger(std::nullopt);
    // USD (30) leads GBP (25): its days only, the same instant summed, an hour apart kept apart, oldest first.
    EXPECT_EQ(all.dailyIn, (std::vector<DailySpend>{day(86400, 5), day(86400 + 3600, 4), day(86400 * 2, 1)}));
    EXPECT_TRUE(all.dailyOut.empty());

    // The tag is applied before the leading currency is chosen: CHF, the smallest amount in the
    // full ledger, leads here and its day is shown.
    const WidgetSnapshot::Ledger side = record.ledger("side");
    EXPECT_EQ(side.moneyIn, (std::map<std::string, double>{{"CHF", 1}}));
    EXPECT_EQ(side.dailyIn, std::vector<DailySpend>{day(5, 1)});
}

TEST(WidgetSnapshot, currenciesAreOrderedByAbsoluteAmount) {
    WidgetSnapshot::Ledger ledger;
    ledger.moneyOut = {{"USD", 10}, {"EUR", -25}};
    // The size counts without its sign, so -25 comes before 10.
    EXPECT_EQ(WidgetSnapshot::Ledger::ordered(ledger.moneyOut), (std::vector<std::string>{"EUR", "USD"}));
    EXPECT_EQ(ledger.leadingOutCurrency(), "EUR");
    // Equal amounts fall back to the codes' order.
    EXPECT_EQ(WidgetSnapshot::Ledger::ordered({{"USD", 5}, {"CHF", -5}, {"EUR", 5}, {"JPY", 9}}),
              (std::vector<std::string>{"JPY", "CHF", "EUR", "USD"}));
}

TEST(WidgetSnapshot, balancesListCostAccountsClosestToRunningOutFirst) {
    const auto cost = [](std::string label, std::optional<double> percent, std::optional<double> remaining) {
        Account a = account(std::move(label));
        a.usedPercent = percent;
        a.remaining = remaining;
        return a;
    };
    Account revenue = account("revenue", LedgerSide::revenue);
    // The highest share in the list, to show that the side is checked before the sorting.
    revenue.usedPercent = 99;
    Account domains = account("domains", LedgerSide::domains);
    domains.remaining = 3;
    const WidgetSnapshot record(1, {}, "", 7,
                                {cost("forty a", 40, std::nullopt), cost("remaining only", std::nullopt, 12), revenue,
                                 cost("ninety-seven", 97, 3), cost("forty b", 40, 60), domains,
                                 cost("neither", std::nullopt, std::nullopt), cost("zero", 0, std::nullopt)});

    // Only the cost side is listed, so domains is left out despite its remaining 3, and so is the
    // account with neither figure. An account with just a remaining amount ranks as if 0 percent
    // were used. Ties keep the order of the record: "forty a" before "forty b", and "remaining
    // only" before "zero".
    EXPECT_EQ(labels(record.balances()),
              (std::vector<std::string>{"ninety-seven", "forty a", "forty b", "remaining only", "zero"}));
}

TEST(WidgetSnapshot, newestFetch) {
    Account older = account("older");
    older.fetchedAt = since1970(100);
    Account newer = account("newer");
    newer.fetchedAt = since1970(200);
    // The account that was never fetched is skipped and does not count as the oldest or newest; if
    // all are like that, the result is empty.
    EXPECT_EQ(WidgetSnapshot(1, {}, "", 7, {older, account("never"), newer}).newestFetch(), since1970(200));
    EXPECT_EQ(WidgetSnapshot(1, {}, "", 7, {account("never")}).newestFetch(), std::nullopt);
}

TEST(WidgetSnapshot, historySummaryRetotalsTheWindowOverTheHistory) {
    Account a = account("a", LedgerSide::revenue);
    // Without a window there is nothing to rebuild the summary from, so the result is empty. The
    // currency still has a default, USD.
    EXPECT_EQ(a.historySummary(), std::nullopt);
    EXPECT_EQ(a.currency(), "USD");

    SpendSummary window = summary(99, "eur");
    window.todayValue = 3;
    window.todayTokens = 17;
    window.windowTokens = 1000;
    window.topLabel = "Top";
    window.topLabelTitle = "Top product";
    window.source = "pay.balance";
    window.isEstimate = true;
    window.isApproximate = true;
    window.reportsTokens = true;
    window.metrics = std::vector<SpendMetric>{{"orders", "Orders", 50, SpendMetric::Kind::count, std::nullopt},
                                              {"fixed", "Fixed", 7, SpendMetric::Kind::count, std::nullopt}};
    a.window = window;
    // The stored code is returned as it is; only the summary rebuilt from the history, further
    // down, has it in upper case.
    EXPECT_EQ(a.currency(), "eur");
    EXPECT_EQ(a.historySummary(), window) << "an empty history gives the window itself";

    // Two of the three days carry "orders", none carries "fixed", and the last has no metrics at
    // all, which covers both ways of filling in a metric.
    a.history = {DailySpend{since1970(0), 1, 5, std::map<std::string, double>{{"orders", 2}}},
                 DailySpend{since1970(86400), 2, 5, std::map<std::string, double>{{"orders", 3}}},
                 DailySpend{since1970(172800), 3, 5, std::nullopt}};
    const SpendSummary s = a.historySummary().value();
    // The total is 1 + 2 + 3 from the days, not the window's 99, and the number of days is the
    // length of the history.
    EXPECT_EQ(s.windowValue, 6);
    EXPECT_EQ(s.windowDays, 3);
    EXPECT_EQ(s.daily, a.history);
    EXPECT_EQ(s.currencyCode, "EUR");
    // Today's value is kept from the window, but the token counts are set to zero although the
    // days themselves carry 5 tokens each.
    EXPECT_EQ(s.todayValue, 3);
    EXPECT_EQ(s.todayTokens, 0);
    EXPECT_EQ(s.windowTokens, 0);
    // The top entry is cleared, since it described the original window and the days do not say
    // which one leads over the longer span; its title is kept.
    EXPECT_FALSE(s.topLabel);
    EXPECT_EQ(s.topLabelTitle, "Top product");
    EXPECT_EQ(s.source, "pay.balance");
    EXPECT_TRUE(s.isEstimate);
    // The window was marked approximate, but the rebuilt summary is not, while the mark for an
    // estimate is carried over.
    EXPECT_FALSE(s.isApproximate);
    EXPECT_TRUE(s.reportsTokens);
    EXPECT_TRUE(s.reportsToday);
    ASSERT_TRUE(s.metrics);
    EXPECT_EQ((*s.metrics)[0].value, 5) << "a metric carried per day is re-summed";
    EXPECT_EQ((*s.metrics)[1].value, 7) << "one no day carries keeps its window value";
    EXPECT_FALSE(s.recent);
    EXPECT_FALSE(s.pulse);
}

// --- Building from account states ---

const Date buildTime = since1970(1772668800 + 12 * 3600); // 2026-03-05 12:00 UTC

// The descriptor's unit is requests and reading() uses credits, so a test can tell which of the
// two an entry took its unit from. Without a snapshot the account counts as never read.
AccountState state(std::string label, std::optional<UsageSnapshot> snapshot = std::nullopt) {
    AccountState s;
    s.account.id = UUID();
    s.account.label = std::move(label);
    s.account.tags = {"b", "a"};
    s.descriptor.displayName = "Example Cloud";
    s.descriptor.unit = UsageUnit::requests;
    s.descriptor.ledgerSide = LedgerSide::domains;
    s.descriptor.accentHex = 0x12AB34;
    s.descriptor.symbolName = "cloud";
    s.snapshot = std::move(snapshot);
    return s;
}

// The age is counted back from buildTime, and a negative age puts the fetch in the future. The
// default of 60 seconds is well inside the stale threshold of 900 that build() uses.
UsageSnapshot reading(double used, std::optional<double> limit, std::optional<double> remaining,
                      double fetchedSecondsBefore = 60) {
    UsageSnapshot s;
    s.used = used;
    s.limit = limit;
    s.remaining = remaining;
    s.unit = UsageUnit::credits;
    s.fetchedAt = Date{buildTime.timeIntervalSinceReferenceDate - fetchedSecondsBefore};
    return s;
}

// Passes the fixed buildTime as the current time, so statuses and projections do not depend on the
// clock of the machine that runs the tests.
WidgetSnapshot build(const std::vector<AccountState>& states, int64_t windowDays = 7,
                     std::optional<DateInterval> interval = std::nullopt, double staleThreshold = 900) {
    return WidgetSnapshot(states, "7d", windowDays, interval, staleThreshold, buildTime);
}

// `count` days at UTC midnights ending on the build day, valued 1, 2, 3, ...
SpendSummary series(int count, int64_t windowDays) {
    SpendSummary s;
    s.unit = UsageUnit::usd;
    s.windowDays = windowDays;
    s.currencyCode = "USD";
    s.reportsToday = true;
    // Midnight of the day of buildTime, which itself lies twelve hours later.
    const double lastDay = 1772668800;
    for (int i = 0; i < count; ++i) {
        // The last round, with i equal to count - 1, lands on lastDay. For a count of 10 the
        // values are 1 to 10, the first day lies nine days earlier and the total is 55; a count of
        // 0 gives no days and a total of 0.
        s.daily.push_back(day(lastDay - 86400.0 * (count - 1 - i), i + 1));
        s.windowValue += i + 1;
    }
    return s;
}

TEST(WidgetSnapshot, buildsOneEntryPerEnabledAccountInOrder) {
    // Has a valid reading, so that being disabled is the one reason for it to be left out.
    AccountState disabled = state("disabled", reading(1, 10, std::nullopt));
    disabled.account.enabled = false;
    AccountState fresh = state("fresh", reading(2, 10, std::nullopt));
    // Turns into excludedFromTotals below. For an account that does count, the field stays empty
    // instead of being set to false.
    fresh.account.countsInTotals = false;
    const AccountState never = state("never");

    const WidgetSnapshot record = build({disabled, fresh, never}, 30);

    EXPECT_EQ(record.version, 1);
    EXPECT_EQ(record.generatedAt, buildTime);
    EXPECT_EQ(record.windowTitle, "7d");
    EXPECT_EQ(record.windowDays, 30);
    ASSERT_EQ(labels(record.accounts), (std::vector<std::string>{"fresh", "never"}));

    const Account& a = record.accounts[0];
    EXPECT_EQ(a.id, fresh.account.id);
    // The tags keep the order of the account; building an entry does not sort them.
    EXPECT_EQ(a.tags, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(a.providerName, "Example Cloud");
    EXPECT_EQ(a.ledgerSide, LedgerSide::domains);
    EXPECT_EQ(a.accentHex, 0x12AB34u);
    EXPECT_EQ(a.symbolName, "cloud");
    EXPECT_EQ(a.unit, UsageUnit::credits) << "the reading's unit";
    EXPECT_EQ(a.fetchedAt, fresh.snapshot->fetchedAt);
    EXPECT_EQ(a.status, Status::ok);
    EXPECT_EQ(a.excludedFromTotals, true);

    // Never read: an error entry with nothing but the provider's facts.
    const Account& b = record.accounts[1];
    EXPECT_EQ(b.status, Status::error);
    EXPECT_FALSE(b.window);
    EXPECT_TRUE(b.history.empty());
    EXPECT_FALSE(b.remaining || b.limit || b.usedPercent || b.projectionLine || b.fetchedAt);
    EXPECT_EQ(b.unit, UsageUnit::requests) << "the provider's unit";
    EXPECT_FALSE(b.excludedFromTotals);
    // When the first and the last match are at the same place, the key occurs once in the whole
    // text.
    EXPECT_EQ(record.encoded().find("excludedFromTotals"), record.encoded().rfind("excludedFromTotals"))
        << "written only for the excluded account";
}

TEST(WidgetSnapshot, statusOfABuiltEntry) {
    const struct {
        const char* name;
        double fetchedSecondsBefore;
        bool needsUserAction;
        bool failed;
        Status expected;
    } cases[] = {
        {"fetched exactly at the threshold", 900, false, false, Status::ok},
        {"half a second beyond it", 900.5, false, false, Status::stale},
        {"stamped after now", -3600, false, false, Status::ok},
        {"last refresh failed, figures fresh", 10, false, true, Status::stale},
        {"needs the user, figures fresh", 10, true, false, Status::needsAction},
        {"needs the user and failed", 5000, true, true, Status::needsAction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountState s = state("a", reading(1, 10, std::nullopt, c.fetchedSecondsBefore));
        s.needsUserAction = c.needsUserAction;
        if (c.failed) {
            s.errorMessage = "Example Cloud: Network error";
        }
        EXPECT_EQ(build({s}).accounts[0].status, c.expected);
    }
    // With no reading the status would be error; the need for user action takes priority over that
    // as well.
    AccountState waiting = state("no reading yet");
    waiting.needsUserAction = true;
    EXPECT_EQ(build({waiting}).accounts[0].status, Status::needsAction);
}

TEST(WidgetSnapshot, remainingAndUsedShareOfABuiltEntry) {
    const struct {
        const char* name;
        UsageSnapshot reading;
        std::optional<double> remaining;
        std::optional<double> usedPercent;
    } cases[] = {
        {"over the limit", reading(120, 100, std::nullopt), 0, 100},
        {"within the limit", reading(25, 100, std::nullopt), 75, 25},
        {"a zero limit", reading(5, 0, std::nullopt), 0, std::nullopt},
        {"a reported remaining wins, even overdrawn", reading(5, 100, -3), -3, 5},
        {"no limit, no remaining", reading(5, std::nullopt, std::nullopt), std::nullopt, std::nullopt},
        {"negative use", reading(-10, 100, std::nullopt), 110, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Account a = build({state("a", c.reading)}).accounts[0];
        EXPECT_EQ(a.remaining, c.remaining);
        EXPECT_EQ(a.usedPercent, c.usedPercent);
        // The limit is copied from the reading without any clamping, even when it is 0 or missing.
        EXPECT_EQ(a.limit, c.reading.limit);
    }
}

TEST(WidgetSnapshot, projectionLineOnlyForRunningOutOrLeftoverWithARemaining) {
    const Date later = since1970(1772668800 + 5 * 86400);
    const struct {
        const char* name;
        Projection projection;
        std::optional<double> limit;
        bool line;
    } cases[] = {
        {"exhausts before reset", Projection::exhaustsBeforeReset(later, 4), 100, true},
        {"empty at", Projection::emptyAt(later, 4), 100, true},
        {"unused at reset", Projection::unusedAtReset(30, 30, 2), 100, true},
        {"exhausts, but neither remaining nor limit", Projection::exhaustsBeforeReset(later, 4), std::nullopt, false},
        {"collecting", Projection::collecting(3), 100, false},
        {"idle", Projection::idle(), 100, false},
        {"unavailable", Projection::unavailable(), 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountState s = state("a", reading(10, c.limit, std::nullopt));
        s.projection = c.projection;
        const Account a = build({s}).accounts[0];
        if (c.line) {
            // Worded in the reading's unit against the build time, not the clock.
            EXPECT_EQ(a.projectionLine, Formatting::projectionLine(c.projection, UsageUnit::credits, buildTime));
        } else {
            EXPECT_FALSE(a.projectionLine);
        }
    }
}

TEST(WidgetSnapshot, windowNarrowsToTheIntervalThenTheLastDaysThenStaysAsFetched) {
    const TimeZone::ScopedOverride utc(TimeZone::utc()); // the series' days are UTC midnights
    // Ten days ending on the build day, from a summary that claims thirty.
    const SpendSummary fetched = series(10, 30);
    // Runs from midnight two days before the build day to the last second of that day, 86399 being
    // one less than a full day. It covers the values 8, 9 and 10.
    const DateInterval lastThree(since1970(1772668800 - 2 * 86400), since1970(1772668800 + 86399));
    // Ends 35 days before the build day, while the series starts only nine days before it, so no
    // day can match.
    const DateInterval beforeTheSeries(since1970(1772668800 - 40 * 86400), since1970(1772668800 - 35 * 86400));
    // The interval is tried first and gives 27 over 3 days, even though 4 days were asked for. If
    // it matches nothing, the last 4 days give 34. Fifteen days cannot be taken from a series of
    // ten, so the last row keeps the summary as fetched, with its claimed 30 days and its total of
    // 55.
    const struct {
        const char* name;
        std::optional<DateInterval> interval;
        int64_t windowDays;
        int64_t expectedDays;
        double expectedTotal;
    } cases[] = {
        {"the interval's calendar days", lastThree, 4, 3, 8 + 9 + 10},
        {"the interval gives none: the last days", beforeTheSeries, 4, 4, 7 + 8 + 9 + 10},
        {"no interval: the last days", std::nullopt, 4, 4, 7 + 8 + 9 + 10},
        {"neither gives one: as fetched", beforeTheSeries, 15, 30, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsageSnapshot r = reading(0, std::nullopt, std::nullopt);
        r.spendSummary = fetched;
        const Account a = build({state("a", r)}, c.windowDays, c.interval).accounts[0];
        ASSERT_TRUE(a.window);
        EXPECT_EQ(a.window->windowDays, c.expectedDays);
        EXPECT_EQ(a.window->windowValue, c.expectedTotal);
        EXPECT_EQ(a.history, fetched.daily) << "history is the fetched series, whatever the window";
    }
}

TEST(WidgetSnapshot, historyKeepsTheNewestThirtyFetchedDays) {
    // The counts lie well above the limit, one above it, exactly on it and at an empty series,
    // where no day may be made up.
    for (int count : {45, 31, 30, 0}) {
        SCOPED_TRACE(count);
        const SpendSummary fetched = series(count, count);
        UsageSnapshot r = reading(0, std::nullopt, std::nullopt);
        r.spendSummary = fetched;
        const Account a = build({state("a", r)}, 7).accounts[0];
        const std::size_t kept = std::min<std::size_t>(fetched.daily.size(), 30);
        // Taken from the end, so the oldest days are the ones dropped: of 45 days, those valued 16
        // to 45 remain. The window of 7 days passed above does not shorten the history.
        EXPECT_EQ(a.history, std::vector<DailySpend>(fetched.daily.end() - kept, fetched.daily.end()));
    }
}

TEST(WidgetSnapshot, recordsBuiltAtDifferentTimesHaveEqualContent) {
    // One state is used for both records because each call of state() makes a new id, which would
    // already make the contents differ.
    AccountState s = state("a", reading(1, 10, std::nullopt));
    const WidgetSnapshot first = WidgetSnapshot({s}, "7d", 7, std::nullopt, 900, buildTime);
    // Thirty seconds later the reading is 90 seconds old, still far below the threshold of 900. A
    // gap that crossed it would change the status to stale, and with it the content.
    const WidgetSnapshot second =
        WidgetSnapshot({s}, "7d", 7, std::nullopt, 900, Date{buildTime.timeIntervalSinceReferenceDate + 30});
    EXPECT_TRUE(first.contentEquals(second));
    EXPECT_NE(first, second);
}

} // namespace
} // namespace tw
