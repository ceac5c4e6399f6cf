// Bounded, silent reading of the widget snapshot file, and the preview record.
#include "SnapshotReader.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/DecodingError.hpp"
#include "Foundation/FileManager.hpp"

#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace tw {

// Finds the snapshot file in the app group container, reads it up to a size cap and decodes it,
// and separately builds a sample snapshot to show instead. The path from fileURL flows into the
// load that takes a file, and an absent path simply becomes an absent snapshot. preview touches no
// file and does not depend on load having run.
std::optional<std::filesystem::path> SnapshotReader::fileURL(const Environment& environment) {
    const std::optional<std::filesystem::path> container = appGroupContainer(environment);
    if (!container) {
        return std::nullopt;
    }
    return *container / WidgetSnapshot::fileName;
}

std::optional<WidgetSnapshot> SnapshotReader::load(const Environment& environment) {
    return load(fileURL(environment));
}

std::optional<WidgetSnapshot> SnapshotReader::load(const std::optional<std::filesystem::path>& file) {
    if (!file) {
        return std::nullopt;
    }
    // Reading and decoding share this block, so a standard exception from either becomes an absent
    // result. The path lookup in the other overload happens outside it.
    try {
        // One byte over the cap tells an oversized file from one of exactly the cap.
        const std::optional<std::string> bytes = readFile(*file, WidgetSnapshot::maximumFileSize + 1);
        if (!bytes || bytes->size() > WidgetSnapshot::maximumFileSize) {
            return std::nullopt;
        }
        return WidgetSnapshot::decode(*bytes);
    } catch (const std::exception&) {
        // Unreadable, not a regular file, malformed or of the wrong shape: the caller shows the preview.
        return std::nullopt;
    }
}

namespace {

// One value per day, oldest first, ending today. The array's size sets the length of the preview
// series, but the title and the literal 14s further down do not follow it.
constexpr std::array<double, 14> previewBase{42, 55, 38, 61, 70, 48, 66, 80, 52, 74, 90, 68, 84, 96};

std::vector<Date> previewDays(Date now) {
    const Calendar calendar = Calendar::tallywick();
    const Date today = calendar.startOfDay(now).value_or(now);
    std::vector<Date> days;
    for (std::size_t i = 0; i < previewBase.size(); ++i) {
        // Converted to signed before subtracting, since the unsigned difference would wrap.
        // Offsets run from -13 to 0, so the days come out in ascending order.
        const int64_t offset = static_cast<int64_t>(i) - static_cast<int64_t>(previewBase.size() - 1);
        days.push_back(calendar.dateByAdding(Calendar::Component::day, offset, today).value_or(today));
    }
    return days;
}

// Fills in only what the sample accounts have in common; the window, history and balance are left
// to the caller.
WidgetSnapshot::Account previewAccount(const char* label, LedgerSide side, uint32_t accent, const char* symbol,
                                       Date now) {
    WidgetSnapshot::Account account;
    account.id = UUID();
    account.label = label;
    account.providerName = label;
    account.ledgerSide = side;
    account.accentHex = accent;
    account.symbolName = symbol;
    account.unit = UsageUnit::usd;
    account.status = WidgetSnapshot::Account::Status::ok;
    account.fetchedAt = now;
    return account;
}

WidgetSnapshot buildPreview() {
    const Date now = Clock::now();
    const std::vector<Date> days = previewDays(now);
    std::vector<DailySpend> revenue;
    std::vector<DailySpend> cost;
    double revenueTotal = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        // The last base value, 96, gives 960, the same figure the store's window carries for
        // today; the cost series gets a fortieth of it, 24. Changing the base means changing that
        // 960 too.
        const double value = previewBase[i] * 10;
        revenueTotal += value;
        revenue.push_back(
            {days[i], value, 0, std::map<std::string, double>{{"orders", std::round(previewBase[i] * 0.125)}}});
        cost.push_back({days[i], value / 40, 0, std::nullopt});
    }
    // Gross plus the negative discounts equals net: 10240 - 620 = 9620. The id "orders" matches
    // the key stored with each day above, which is how Figure::daily finds its series.
    const std::vector<SpendMetric> metrics{
        {"orders", "Orders", 118, SpendMetric::Kind::count, std::nullopt},
        {"gross", "Gross sales", 10240, SpendMetric::Kind::money, std::nullopt},
        {"discounts", "Discounts", -620, SpendMetric::Kind::money, std::nullopt},
        {"net", "Net sales", 9620, SpendMetric::Kind::money, std::nullopt},
    };
    const auto dayCount = static_cast<int64_t>(days.size());

    WidgetSnapshot::Account store = previewAccount("Store", LedgerSide::revenue, 0x5A863E, "bag.fill", now);
    store.window = SpendSummary(UsageUnit::usd, 960, 0, revenueTotal, 0, dayCount, std::nullopt, "Volume", revenue,
                                "preview", false, false, false, std::nullopt, "USD", metrics);
    store.history = revenue;

    WidgetSnapshot::Account models = previewAccount("Models", LedgerSide::cost, 0xD97757, "sparkles", now);
    // The window's today and total are fixed figures of their own, not sums of the series.
    models.window = SpendSummary(UsageUnit::usd, 14, 0, 212, 0, 14, std::nullopt, "", cost, "preview", false, false,
                                 false, std::nullopt, "USD");
    models.history = cost;
    // This cost account has both a window and a balance, so its headline shows the 38 left rather
    // than the spend. The percentage is kept in step by hand: 62 used of 100.
    models.remaining = 38;
    models.limit = 100;
    models.usedPercent = 62;
    models.projectionLine = "Empty in 9d";

    // Has no window or history, so it shows how widgets draw an account known only by its balance.
    WidgetSnapshot::Account voice = previewAccount("Voice", LedgerSide::cost, 0x6E56CF, "waveform", now);
    voice.remaining = 12;
    voice.limit = 100;
    voice.usedPercent = 81;
    voice.projectionLine = "Empty in 9d";

    return WidgetSnapshot(1, now, "Last 14 days", 14, {store, models, voice});
}

} // namespace

const WidgetSnapshot& SnapshotReader::preview() {
    // Built on the first call and shared from then on; initialising a local static is thread-safe.
    // Its dates stay those of that first call for as long as the process runs.
    static const WidgetSnapshot made = buildPreview();
    return made;
}

} // namespace tw
