// Revenue events: the constructor's currency normalisation and the kinds that need attention.
#include "Support/Model/RecentActivity.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

// Pins what building a revenue event does to its fields, and the fixed facts about each kind. The
// constructor changes the currency code alone and keeps the other arguments as given. The kinds
// are checked by walking a table in step with allCases, then by reading texts that must not become
// a kind.
TEST(RecentActivity, constructorUpperCasesTheCurrencyCodeWithASCIIRules) {
    // Full Unicode mapping would turn the last entry into "STRASS" and the dotless letter into a
    // plain I, so these rows tell the two sets of rules apart.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"usd", "USD"},
        {"eUr", "EUR"},
        {"GBP", "GBP"},
        {"", ""},
        // Only a-z change: a dotless or German letter is left alone rather than mapped.
        {"\xC4\xB1sk", "\xC4\xB1SK"},
        {"stra\xC3\x9F", "STRA\xC3\x9F"},
    };
    for (const auto& [given, stored] : table) {
        SCOPED_TRACE(given);
        const RecentActivity event("evt_1", "Payment", "Pro plan", 12.5, given, Date{1000},
                                   RecentActivity::Kind::refund, -3.0);
        EXPECT_EQ(event.currencyCode, stored);
        EXPECT_EQ(event.id, "evt_1");
        EXPECT_EQ(event.title, "Payment");
        EXPECT_EQ(event.detail, "Pro plan");
        EXPECT_EQ(event.amount, 12.5);
        EXPECT_EQ(event.at, Date{1000});
        EXPECT_EQ(event.kind, RecentActivity::Kind::refund);
        EXPECT_EQ(event.mrrDelta, -3.0);
    }
}

TEST(RecentActivity, kindsInOrderAndWhichNeedAttention) {
    struct Row {
        RecentActivity::Kind kind;
        std::string_view raw;
        bool needsAttention;
    };
    const std::vector<Row> table = {
        {RecentActivity::Kind::payment, "payment", false},
        {RecentActivity::Kind::newSubscription, "newSubscription", false},
        {RecentActivity::Kind::renewal, "renewal", false},
        {RecentActivity::Kind::trialStarted, "trialStarted", false},
        {RecentActivity::Kind::trialConverted, "trialConverted", false},
        {RecentActivity::Kind::canceled, "canceled", false},
        {RecentActivity::Kind::paymentFailed, "paymentFailed", true},
        {RecentActivity::Kind::refund, "refund", false},
        {RecentActivity::Kind::dispute, "dispute", true},
        {RecentActivity::Kind::payout, "payout", false},
    };
    const auto cases = allCases<RecentActivity::Kind>();
    // Guards the indexing of cases below, and makes a newly added kind fail here until the table
    // has a row for it.
    ASSERT_EQ(cases.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(std::string(table[i].raw));
        EXPECT_EQ(cases[i], table[i].kind);
        EXPECT_EQ(rawValue(table[i].kind), table[i].raw);
        // Reading the raw text back must give the same kind, so a text changed in one direction
        // only is caught.
        EXPECT_EQ(fromRaw<RecentActivity::Kind>(table[i].raw), table[i].kind);
        EXPECT_EQ(needsAttention(table[i].kind), table[i].needsAttention);
    }
    // Near misses in capitals, underscores or spelling give no kind at all.
    for (auto text : {"Payment", "payment_failed", "cancelled", "chargeback", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromRaw<RecentActivity::Kind>(text), std::nullopt);
    }
}

} // namespace
} // namespace tw
