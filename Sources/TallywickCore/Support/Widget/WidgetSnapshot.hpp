// The one document through which the application tells its desktop widget what to show: every
// enabled account flattened to the figures the widget draws, in configuration order, plus the
// widget's queries on it (tag filter, default account, money in and out, balances). Both programs
// link this one definition, so writer and reader always agree on every field and on the file form.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/LedgerSide.hpp"
#include "Providers/UsageUnit.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/DailySpend.hpp"
#include "Foundation/RawEnum.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct WidgetSnapshot {
    struct Account {
        // Health of the figures: fresh, old or after a failed refresh, never fetched, or waiting on the user.
        enum class Status : uint8_t { ok, stale, error, needsAction };

        UUID id{std::array<uint8_t, 16>{}};
        std::string label;
        std::vector<std::string> tags;
        std::string providerName;
        LedgerSide ledgerSide = LedgerSide::cost;
        uint32_t accentHex = 0; // 0xRRGGBB
        std::string symbolName;
        // The summary for the spend window the application shows.
        std::optional<SpendSummary> window;
        // The newest daily entries as fetched (not narrowed), at most 30, oldest first.
        std::vector<DailySpend> history;
        std::optional<double> remaining;
        std::optional<double> limit;
        std::optional<double> usedPercent; // 0 to 100
        UsageUnit unit = UsageUnit::credits;
        std::optional<std::string> projectionLine;
        Status status = Status::ok;
        std::optional<Date> fetchedAt;
        // True when the account does not count in totals; a built record never holds false.
        std::optional<bool> excludedFromTotals;

        bool operator==(const Account&) const = default;

        bool isRevenue() const { return ledgerSide == LedgerSide::revenue; }
        bool isTraffic() const { return ledgerSide == LedgerSide::traffic; }
        // The window's currency code as stored; "USD" without a window.
        std::string currency() const;
        // The window's figures re-totalled over `history`: absent without a window, the window itself
        // when the history is empty.
        std::optional<SpendSummary> historySummary() const;

        void encode(JSONEncoder::KeyedContainer& c) const;
        static Account decode(const JSONDecoder::KeyedContainer& c);
    };

    // Money in and out over the spend window per currency code (never converted), with a daily series
    // for the leading currency of each side.
    struct Ledger {
        std::map<std::string, double> moneyIn;
        std::map<std::string, double> moneyOut;
        std::vector<DailySpend> dailyIn;
        std::vector<DailySpend> dailyOut;

        bool operator==(const Ledger&) const = default;

        std::optional<std::string> leadingInCurrency() const;
        std::optional<std::string> leadingOutCurrency() const;

        // The codes by the absolute value of their amounts, largest first; equal amounts keep the
        // map's order, which is the codes' byte order.
        static std::vector<std::string> ordered(const std::map<std::string, double>& amounts);
    };

    static constexpr int64_t currentVersion = 1;
    static constexpr std::string_view appGroupID = "K7WD2RLM5A.com.orvane.tallywick";
    static constexpr std::string_view fileName = "widget-snapshot.json";
    // Readers refuse a larger file rather than load an unbounded document.
    static constexpr std::size_t maximumFileSize = 4 * 1024 * 1024;

    int64_t version = currentVersion;
    Date generatedAt;
    std::string windowTitle;
    int64_t windowDays = 0;
    std::vector<Account> accounts;

    WidgetSnapshot() = default;
    WidgetSnapshot(int64_t version, Date generatedAt, std::string windowTitle, int64_t windowDays,
                   std::vector<Account> accounts);

    // The record for `states`: one entry per enabled account, in the given order. The window is the
    // fetched summary narrowed to `windowInterval` (calendar days), else to the last `windowDays` days,
    // else the summary as fetched. A reading older than `staleThreshold` seconds at `now` is stale;
    // projection lines are worded against `now`. Never fails.
    WidgetSnapshot(const std::vector<AccountState>& states, std::string windowTitle, int64_t windowDays,
                   const std::optional<DateInterval>& windowInterval, double staleThreshold, Date now);

    bool operator==(const WidgetSnapshot&) const = default;

    // The file's bytes: compact, keys sorted, dates as seconds since 1970, absent optionals left out.
    // Throws EncodingError when any number in the record is not finite.
    std::string encoded() const;
    // Reads the form `encoded` writes; `version` is not examined. Throws DecodingError for text that
    // is not such a document (a missing or mistyped key, an unknown status, side or unit, a bad id).
    static WidgetSnapshot decode(std::string_view bytes);

    // Same window and the same accounts field for field; `version` and `generatedAt` take no part, so
    // records built from the same states at different times have equal content.
    bool contentEquals(const WidgetSnapshot& other) const;

    // Every account for an absent or empty tag; otherwise those carrying exactly this tag, in order.
    // (Named with its label: the record's field already holds the name `accounts`.)
    std::vector<Account> accountsTagged(const std::optional<std::string>& tag) const;
    std::optional<Account> account(const std::optional<UUID>& id) const;
    // The revenue account with the largest window total (the first of equals), else the first account
    // with a window or a remaining, else the first account.
    std::optional<Account> defaultAccount() const;
    // Money in (revenue) and out (cost and domains) of the accounts carrying `tag`; traffic, excluded,
    // windowless and non-money accounts are left out.
    Ledger ledger(const std::optional<std::string>& tag) const;
    // Cost accounts with a used share or a remaining, highest share first (absent counts as 0),
    // equal shares in record order.
    std::vector<Account> balances() const;
    // The latest fetch time of any account.
    std::optional<Date> newestFetch() const;

    void encode(JSONEncoder::KeyedContainer& c) const;
    static WidgetSnapshot decode(const JSONDecoder::KeyedContainer& c);
};

namespace detail {

struct WidgetStatusRow {
    WidgetSnapshot::Account::Status value;
    std::string_view raw;
};

template <> struct RawCases<WidgetSnapshot::Account::Status> {
    static constexpr std::string_view typeName = "Status";
    static constexpr std::array<WidgetStatusRow, 4> rows{{
        {WidgetSnapshot::Account::Status::ok, "ok"},
        {WidgetSnapshot::Account::Status::stale, "stale"},
        {WidgetSnapshot::Account::Status::error, "error"},
        {WidgetSnapshot::Account::Status::needsAction, "needsAction"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

} // namespace tw
