// A domain row's texts: days in words and colour (quiet once acknowledged), "pending" without a date,
// the registrar only when asked, the renewal mark only for a reported "on", the acknowledge control.
#include "Features/DomainsView/DomainRowModel.hpp"

#include "TallywickTests/Features/DomainsView/DomainFixtures.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using detail::DomainColor;
using detail::DomainRowModel;
using namespace test;

// The registrar's name is fixed here, and the last check of the next test expects it back.
DomainBoard::Entry entryOf(DomainRecord record) {
    return DomainBoard::Entry{std::move(record), accountID(1), "Main Registrar", ProviderID::godaddy, 0x1BDBDB};
}

TEST(DomainRow, describesDaysRenewalAndTheToggle) {
    const struct {
        const char* name;
        // Used twice for each case: to date the record, and as the count handed to the row.
        // Without a value the record has no expiry and the row reads "pending".
        std::optional<int64_t> days;
        std::optional<bool> autoRenew;
        bool acknowledged;
        const char* daysText;
        DomainColor color;
        bool renews;
    } cases[] = {
        {"due soon", 5, true, false, "5 days", DomainColor::critical, true},
        {"acknowledged, whatever the days", 5, true, true, "5 days", DomainColor::tertiaryText, true},
        {"undated", std::nullopt, false, false, "pending", DomainColor::tertiaryText, false},
        {"renewal not reported", 45, std::nullopt, false, "45 days", DomainColor::secondaryText, false},
        {"renewal off", 20, false, false, "20 days", DomainColor::warning, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is passed in rather than worked out from today's date, so the wording does not
        // depend on when the test runs. The false leaves the registrar out.
        const auto row =
            DomainRowModel::make(entryOf(domainIn("site.io", c.days, c.autoRenew)), c.days, false, c.acknowledged);
        EXPECT_EQ(row.daysText, c.daysText);
        // Acknowledging wins over urgency: 5 days is critical in the first case and tertiary in
        // the second.
        EXPECT_EQ(row.daysColor, c.color);
        // An unreported renewal and one reported as off both leave the mark out.
        EXPECT_EQ(row.showsAutoRenew, c.renews);
        EXPECT_EQ(row.registrar, std::nullopt);
        EXPECT_DOUBLE_EQ(row.opacity, c.acknowledged ? 0.7 : 1.0);
        EXPECT_EQ(row.toggleSymbol, c.acknowledged ? "arrow.uturn.backward.circle" : "checkmark.circle");
        EXPECT_EQ(row.toggleTooltip,
                  c.acknowledged ? "Warn about this domain again" : "Acknowledge: stop warning about it");
        EXPECT_EQ(row.menuTitle, c.acknowledged ? "Warn Again" : "Acknowledge");
    }
    EXPECT_EQ(DomainRowModel::make(entryOf(domainIn("site.io", 3)), 3, true, false).registrar, "Main Registrar");
}

TEST(DomainRow, tellsTheExpiryOrThatThereIsNone) {
    EXPECT_EQ(DomainRowModel::daysTooltip(domainIn("a.io", std::nullopt)), "No expiry date yet");
    // Three days after the fixtures' 18 September 2025 is 21 September, far enough from New Year
    // that the year is 2025 in any time zone.
    const std::string dated = DomainRowModel::daysTooltip(domainIn("a.io", 3));
    // Only the opening word and the year are checked, which leaves the order and spelling of day
    // and month free.
    EXPECT_TRUE(dated.starts_with("Expires ")) << dated;
    EXPECT_NE(dated.find("2025"), std::string::npos) << dated;
}

} // namespace
} // namespace tw
