// The widget document: its file form, the content comparison that decides whether it is worth
// writing, and the widget's queries on a decoded record.
#include "Support/Widget/WidgetSnapshot.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/Text.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace tw {

// Carries the figures from the application to the widget: account states become a record, the
// record becomes JSON, and the decoded record answers the widget's questions. On the writing side
// the constructor over states passes each enabled account through entryFor, and encoded() gives
// the file's bytes. On the reading side decode() restores the record, and the queries for the
// default account, ledger and balances work from it alone. They return copies and leave the record
// as it is. The order of the accounts matters, since it settles ties in the default account and
// the balances.
WidgetSnapshot::WidgetSnapshot(int64_t version_, Date generatedAt_, std::string windowTitle_, int64_t windowDays_,
                               std::vector<Account> accounts_)
    : version(version_)
    , generatedAt(generatedAt_)
    , windowTitle(std::move(windowTitle_))
    , windowDays(windowDays_)
    , accounts(std::move(accounts_)) {}

// --- Building from account states ---

namespace {

// Flattens one account's state into the figures the widget needs. The calendar must be present
// whenever windowInterval is, because it is dereferenced then; the constructor sees to that.
// Without a snapshot the window, history and amounts stay unset, and the unit comes from the
// descriptor.
WidgetSnapshot::Account entryFor(const AccountState& state, int64_t windowDays,
                                 const std::optional<DateInterval>& windowInterval,
                                 const std::optional<Calendar>& calendar, double staleThreshold, Date now) {
    using Status = WidgetSnapshot::Account::Status;
    const std::optional<UsageSnapshot>& snapshot = state.snapshot;
    WidgetSnapshot::Account entry;
    entry.id = state.account.id;
    entry.label = state.account.label;
    entry.tags = state.account.tags;
    entry.providerName = state.descriptor.displayName;
    entry.ledgerSide = state.descriptor.ledgerSide;
    entry.accentHex = state.descriptor.accentHex;
    entry.symbolName = state.descriptor.symbolName;

    // A null pointer means no snapshot, and a pointer to an empty optional means a snapshot
    // without a spend summary. Both skip the block, and the summary is not copied just to find
    // out.
    const std::optional<SpendSummary>* fetched = snapshot ? &snapshot->spendSummary : nullptr;
    if (fetched && *fetched) {
        const SpendSummary& summary = **fetched;
        std::optional<SpendSummary> window;
        // Tries the exact interval first, then the plain day count, and at last takes the whole
        // summary, so an account with a fetched summary ends up with a window in every case.
        if (windowInterval) {
            window = summary.narrowed(*windowInterval, *calendar, now);
        }
        if (!window) {
            window = summary.narrowed(windowDays);
        }
        entry.window = window ? std::move(window) : summary;
        // The widget's trend draws at most the newest 30 days of what was fetched.
        const std::size_t keep = std::min<std::size_t>(summary.daily.size(), 30);
        // The history is cut from the whole summary, not from the window, so the trend can reach
        // further back than the window's figure. With 45 days it starts at index 15; with 12 the
        // minimum keeps all 12 and the start stays inside the series.
        entry.history.assign(summary.daily.end() - static_cast<std::ptrdiff_t>(keep), summary.daily.end());
    }
    if (snapshot) {
        entry.remaining = snapshot->remainingValue();
        entry.limit = snapshot->limit;
        entry.usedPercent = snapshot->usedPercent();
        entry.unit = snapshot->unit;
        entry.fetchedAt = snapshot->fetchedAt;
    } else {
        entry.unit = state.descriptor.unit;
    }
    const Projection& projection = state.projection;
    // Has to run after the amounts and the unit are set, as it reads both from the entry. Without
    // a remaining amount there is no line, whatever the projection says.
    if ((projection.isEmptyAt() || projection.isExhaustsBeforeReset() || projection.isUnusedAtReset()) &&
        entry.remaining) {
        entry.projectionLine = Formatting::projectionLine(projection, entry.unit, now);
    }
    // The first match wins, so the order is the ranking. A needed user action comes before
    // everything, even a missing snapshot. A failed refresh that still has an earlier snapshot
    // counts as stale and not as an error, because there are figures to show. Age is asked last,
    // when a snapshot is known to exist.
    if (state.needsUserAction) {
        entry.status = Status::needsAction;
    } else if (!snapshot) {
        entry.status = Status::error;
    } else if (state.errorMessage) {
        entry.status = Status::stale;
    } else if (snapshot->isStale(now, staleThreshold)) {
        entry.status = Status::stale;
    } else {
        entry.status = Status::ok;
    }
    // Set only for excluded accounts. For the others the field stays absent and its key is left
    // out of the file, which ledger() reads as not excluded.
    if (!state.account.countsInTotals) {
        entry.excludedFromTotals = true;
    }
    return entry;
}

} // namespace

WidgetSnapshot::WidgetSnapshot(const std::vector<AccountState>& states, std::string windowTitle_, int64_t windowDays_,
                               const std::optional<DateInterval>& windowInterval, double staleThreshold, Date now)
    : version(currentVersion)
    , generatedAt(now)
    , windowTitle(std::move(windowTitle_))
    , windowDays(windowDays_) {
    // One calendar for the whole record, so every account's window covers the same days.
    std::optional<Calendar> calendar;
    // Tied to windowInterval because entryFor dereferences the calendar under the same condition.
    if (windowInterval) {
        calendar = Calendar::tallywick();
    }
    for (const AccountState& state : states) {
        // Disabled accounts never enter the record, so no query on it has to look for them.
        if (state.account.enabled) {
            accounts.push_back(entryFor(state, windowDays, windowInterval, calendar, staleThreshold, now));
        }
    }
}

// --- File form ---

void WidgetSnapshot::Account::encode(JSONEncoder::KeyedContainer& c) const {
    // The key strings and the choice between encode and encodeIfPresent have to agree with
    // Account::decode. A field that may be absent needs the IfPresent form on both sides.
    c.encode("id", id);
    c.encode("label", label);
    c.encode("tags", tags);
    c.encode("providerName", providerName);
    c.encode("ledgerSide", ledgerSide);
    c.encode("accentHex", accentHex);
    c.encode("symbolName", symbolName);
    c.encodeIfPresent("window", window);
    c.encode("history", history);
    c.encodeIfPresent("remaining", remaining);
    c.encodeIfPresent("limit", limit);
    c.encodeIfPresent("usedPercent", usedPercent);
    c.encode("unit", unit);
    c.encodeIfPresent("projectionLine", projectionLine);
    c.encode("status", status);
    c.encodeIfPresent("fetchedAt", fetchedAt);
    c.encodeIfPresent("excludedFromTotals", excludedFromTotals);
}

// Plain decode reads the keys that encode writes every time, and decodeIfPresent reads those it
// may leave out. An absent amount thus stays absent after a round trip and does not turn into
// zero.
WidgetSnapshot::Account WidgetSnapshot::Account::decode(const JSONDecoder::KeyedContainer& c) {
    Account account;
    account.id = c.decode<UUID>("id");
    account.label = c.decode<std::string>("label");
    account.tags = c.decode<std::vector<std::string>>("tags");
    account.providerName = c.decode<std::string>("providerName");
    account.ledgerSide = c.decode<LedgerSide>("ledgerSide");
    account.accentHex = c.decode<uint32_t>("accentHex");
    account.symbolName = c.decode<std::string>("symbolName");
    account.window = c.decodeIfPresent<SpendSummary>("window");
    account.history = c.decode<std::vector<DailySpend>>("history");
    account.remaining = c.decodeIfPresent<double>("remaining");
    account.limit = c.decodeIfPresent<double>("limit");
    account.usedPercent = c.decodeIfPresent<double>("usedPercent");
    account.unit = c.decode<UsageUnit>("unit");
    account.projectionLine = c.decodeIfPresent<std::string>("projectionLine");
    account.status = c.decode<Status>("status");
    account.fetchedAt = c.decodeIfPresent<Date>("fetchedAt");
    account.excludedFromTotals = c.decodeIfPresent<bool>("excludedFromTotals");
    return account;
}

void WidgetSnapshot::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("version", version);
    c.encode("generatedAt", generatedAt);
    c.encode("windowTitle", windowTitle);
    c.encode("windowDays", windowDays);
    c.encode("accounts", accounts);
}

WidgetSnapshot WidgetSnapshot::decode(const JSONDecoder::KeyedContainer& c) {
    WidgetSnapshot snapshot;
    snapshot.version = c.decode<int64_t>("version");
    snapshot.generatedAt = c.decode<Date>("generatedAt");
    snapshot.windowTitle = c.decode<std::string>("windowTitle");
    snapshot.windowDays = c.decode<int64_t>("windowDays");
    snapshot.accounts = c.decode<std::vector<Account>>("accounts");
    return snapshot;
}

std::string WidgetSnapshot::encoded() const {
    JSONEncoder encoder;
    // Sorted keys give the output a fixed key order, so equal records do not differ in their text
    // by the order of their fields.
    encoder.sortedKeys = true;
    encoder.dateEncodingStrategy = JSONEncoder::DateEncodingStrategy::secondsSince1970;
    return encoder.encode(*this);
}

WidgetSnapshot WidgetSnapshot::decode(std::string_view bytes) {
    JSONDecoder decoder;
    // Must name the same date form as encoded(), since the file does not say how its dates are
    // written.
    decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::secondsSince1970;
    return decoder.decode<WidgetSnapshot>(bytes);
}

bool WidgetSnapshot::contentEquals(const WidgetSnapshot& other) const {
    // The creation time is left out because it is taken anew for each record built; with it, two
    // records of the same figures would count as different.
    return windowTitle == other.windowTitle && windowDays == other.windowDays && accounts == other.accounts;
}

// --- Account members ---

std::string WidgetSnapshot::Account::currency() const {
    // An account without a window has no stored code, so US dollars stand in.
    return window ? window->currencyCode : std::string("USD");
}

// Recasts the window's summary over the longer history so that the trend and its total cover the
// same days. No window gives nothing, and an empty history gives the window unchanged.
std::optional<SpendSummary> WidgetSnapshot::Account::historySummary() const {
    if (!window) {
        return std::nullopt;
    }
    if (history.empty()) {
        return window;
    }
    SpendSummary summary;
    summary.unit = window->unit;
    summary.todayValue = window->todayValue;
    summary.todayTokens = 0;
    summary.windowValue = 0;
    // The total is added up again from the history. A window of 7 days worth 70 with a history of
    // 30 days at 10 each becomes 300 over 30 days.
    for (const DailySpend& day : history) {
        summary.windowValue += day.value;
    }
    summary.windowTokens = 0;
    summary.windowDays = static_cast<int64_t>(history.size());
    summary.topLabelTitle = window->topLabelTitle;
    summary.daily = history;
    summary.source = window->source;
    summary.isEstimate = window->isEstimate;
    summary.isApproximate = false;
    summary.reportsTokens = window->reportsTokens;
    summary.reportsToday = true;
    summary.currencyCode = Text::asciiUppercased(window->currencyCode);
    summary.metrics = SpendMetric::narrow(window->metrics, history, history);
    return summary;
}

// --- Queries ---

std::vector<std::string> WidgetSnapshot::Ledger::ordered(const std::map<std::string, double>& amounts) {
    // The map yields the codes in text order and the sort is stable, so equal magnitudes stay in
    // that order. EUR 20, GBP -50 and USD 20 come out as GBP, EUR, USD.
    std::vector<std::pair<std::string, double>> rows(amounts.begin(), amounts.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return std::abs(a.second) > std::abs(b.second); });
    std::vector<std::string> codes;
    codes.reserve(rows.size());
    for (auto& row : rows) {
        codes.push_back(std::move(row.first));
    }
    return codes;
}

std::optional<std::string> WidgetSnapshot::Ledger::leadingInCurrency() const {
    // Tested first because ordered() gives an empty list for an empty map, and front() needs at
    // least one element.
    if (moneyIn.empty()) {
        return std::nullopt;
    }
    return ordered(moneyIn).front();
}

std::optional<std::string> WidgetSnapshot::Ledger::leadingOutCurrency() const {
    if (moneyOut.empty()) {
        return std::nullopt;
    }
    return ordered(moneyOut).front();
}

std::vector<WidgetSnapshot::Account> WidgetSnapshot::accountsTagged(const std::optional<std::string>& tag) const {
    // An absent tag and an empty one both mean no filter. Any other tag must equal one of the
    // account's tags exactly, upper and lower case included.
    if (!tag || tag->empty()) {
        return accounts;
    }
    std::vector<Account> tagged;
    for (const Account& account : accounts) {
        if (std::find(account.tags.begin(), account.tags.end(), *tag) != account.tags.end()) {
            tagged.push_back(account);
        }
    }
    return tagged;
}

// No id and an id that is not in the record give the same empty result, so a caller can fall back
// in one step.
std::optional<WidgetSnapshot::Account> WidgetSnapshot::account(const std::optional<UUID>& id) const {
    if (!id) {
        return std::nullopt;
    }
    for (const Account& account : accounts) {
        if (account.id == *id) {
            return account;
        }
    }
    return std::nullopt;
}

// Picks in three steps: the revenue account with the largest window total, then the first account
// that has a window or a remaining amount, then simply the first account. With revenue totals of
// 100, 250 and 250, the second one is chosen. Only a record without accounts gives nothing.
std::optional<WidgetSnapshot::Account> WidgetSnapshot::defaultAccount() const {
    const Account* best = nullptr;
    for (const Account& account : accounts) {
        // Strictly larger replaces, so the first of equal totals stays.
        if (account.isRevenue() && account.window &&
            (!best || account.window->windowValue > best->window->windowValue)) {
            best = &account;
        }
    }
    if (best) {
        return *best;
    }
    // This pass does not rank: totals of costs and balances are not compared, and the record's
    // order decides.
    for (const Account& account : accounts) {
        if (account.window || account.remaining) {
            return account;
        }
    }
    if (!accounts.empty()) {
        return accounts.front();
    }
    return std::nullopt;
}

namespace {

std::vector<DailySpend> dailySeries(const std::map<std::string, double>& money,
                                    const std::map<std::string, std::map<Date, double>>& days) {
    if (money.empty()) {
        return {};
    }
    // Only the currency with the largest total is charted, since daily amounts in different
    // currencies cannot share one series.
    const auto leading = days.find(WidgetSnapshot::Ledger::ordered(money).front());
    if (leading == days.end()) {
        return {};
    }
    std::vector<DailySpend> series;
    series.reserve(leading->second.size());
    // Days merge only when their instants are equal; the map keeps them oldest first.
    for (const auto& [day, value] : leading->second) {
        series.push_back(DailySpend{day, value, 0, std::nullopt});
    }
    return series;
}

} // namespace

// Adds up each currency separately on two sides; an account that is not revenue counts as money
// out. Revenue accounts with USD 100 and USD 40 and a cost account with USD 30 give 140 in and 30
// out.
WidgetSnapshot::Ledger WidgetSnapshot::ledger(const std::optional<std::string>& tag) const {
    Ledger ledger;
    std::map<std::string, std::map<Date, double>> daysIn;
    std::map<std::string, std::map<Date, double>> daysOut;
    for (const Account& account : accountsTagged(tag)) {
        // The window is tested before its unit is read, so the order of these conditions matters.
        // Accounts that pass are still told apart by currency code below.
        if (account.isTraffic() || account.excludedFromTotals.value_or(false) || !account.window ||
            account.window->unit != UsageUnit::usd) {
            continue;
        }
        // Codes are compared exactly as stored: "usd" and "USD" are two currencies here.
        const std::string& code = account.window->currencyCode;
        auto& money = account.isRevenue() ? ledger.moneyIn : ledger.moneyOut;
        // Indexing creates the currency's day map even when the account has no history, so every
        // code with money also has an entry for dailySeries to find.
        auto& days = (account.isRevenue() ? daysIn : daysOut)[code];
        money[code] += account.window->windowValue;
        // The days come from the history and the total from the window, so the daily values need
        // not add up to the money shown.
        for (const DailySpend& entry : account.history) {
            days[entry.day] += entry.value;
        }
    }
    // Runs after the loop because the leading currency is known only once all accounts are added.
    ledger.dailyIn = dailySeries(ledger.moneyIn, daysIn);
    ledger.dailyOut = dailySeries(ledger.moneyOut, daysOut);
    return ledger;
}

std::vector<WidgetSnapshot::Account> WidgetSnapshot::balances() const {
    std::vector<Account> rows;
    for (const Account& account : accounts) {
        if (account.ledgerSide == LedgerSide::cost && (account.usedPercent || account.remaining)) {
            rows.push_back(account);
        }
    }
    // A missing share counts as zero, so accounts with only a remaining amount sink to the end.
    // Shares of 40, none and 90 come out as 90, 40, none, and equal shares keep the record's
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const Account& a, const Account& b) {
        return a.usedPercent.value_or(0) > b.usedPercent.value_or(0);
    });
    return rows;
}

std::optional<Date> WidgetSnapshot::newestFetch() const {
    std::optional<Date> newest;
    for (const Account& account : accounts) {
        // Accounts that were never fetched are passed over; when no account has a fetch time, the
        // result stays absent.
        if (account.fetchedAt && (!newest || *account.fetchedAt > *newest)) {
            newest = account.fetchedAt;
        }
    }
    return newest;
}

} // namespace tw
