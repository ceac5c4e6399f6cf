// Alert settings: defaults for absent keys and their JSON form.
#include "Config/AlertSettings.hpp"

#include "Support/ConfigJSON.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using Kind = RecentActivity::Kind;

TEST(AlertSettings, absentKeysTakeTheDefaultsButEmptyArraysStayEmpty) {
    // A default-constructed record is the reference for the decoding checks below, so its values
    // are pinned first. Otherwise a wrong default could agree with itself.
    const AlertSettings defaults;
    EXPECT_TRUE(defaults.enabled);
    EXPECT_EQ(defaults.usedThresholds, (std::vector<double>{80, 95}));
    EXPECT_EQ(defaults.wasteThreshold, 25);
    EXPECT_EQ(defaults.wasteLeadDays, 3);
    EXPECT_EQ(defaults.revenueKinds, (std::set<Kind>{Kind::paymentFailed, Kind::dispute}));
    // Equal addresses show that the function returns a reference to one shared set, not a new one
    // on each call.
    EXPECT_EQ(&AlertSettings::defaultRevenueKinds(), &AlertSettings::defaultRevenueKinds());
    EXPECT_TRUE(defaults.acknowledgedDomains.empty());

    EXPECT_EQ(test::decodedConfigJSON<AlertSettings>("{}"), defaults);
    EXPECT_EQ(test::decodedConfigJSON<AlertSettings>(R"({"revenueKinds": null, "usedThresholds": null})"), defaults);

    // An empty array is a deliberate value: it leaves no thresholds or kinds, whereas null or a
    // missing key brings the defaults back.
    const auto empty = test::decodedConfigJSON<AlertSettings>(R"({"revenueKinds": [], "usedThresholds": []})");
    EXPECT_TRUE(empty.revenueKinds.empty());
    EXPECT_TRUE(empty.usedThresholds.empty());

    // Values are taken without range checks or sorting: 120 and -4 pass, and 95 stays ahead of 80.
    // 7.0 is accepted as the integer 7 because it has no fraction. Repeated kinds and domains
    // collapse, since both fields are sets.
    const auto given = test::decodedConfigJSON<AlertSettings>(
        R"({"usedThresholds": [95, 80, 120], "revenueKinds": ["refund", "refund", "payout"], "wasteLeadDays": 7.0,
            "acknowledgedDomains": ["a.com@x", "a.com@x"], "enabled": false, "wasteThreshold": -4})");
    EXPECT_EQ(given.usedThresholds, (std::vector<double>{95, 80, 120}));
    EXPECT_EQ(given.revenueKinds, (std::set<Kind>{Kind::refund, Kind::payout}));
    EXPECT_EQ(given.wasteLeadDays, 7);
    EXPECT_EQ(given.acknowledgedDomains, std::set<std::string>{"a.com@x"});
    EXPECT_FALSE(given.enabled);
    EXPECT_EQ(given.wasteThreshold, -4);
}

TEST(AlertSettings, wrongTypesAndUnknownKindsFail) {
    // A number with a fraction is the right JSON type but not a whole number, so 2.5 gives
    // dataCorrupted, while true gives typeMismatch. One unknown kind fails the record instead of
    // being skipped.
    const struct {
        const char* json;
        const char* failure;
    } cases[] = {
        {R"({"enabled": "yes"})", "typeMismatch enabled"},
        {R"({"usedThresholds": 80})", "typeMismatch usedThresholds"},
        {R"({"usedThresholds": [80, "95"]})", "typeMismatch usedThresholds.Index 1"},
        {R"({"wasteThreshold": "25"})", "typeMismatch wasteThreshold"},
        {R"({"wasteLeadDays": 2.5})", "dataCorrupted wasteLeadDays"},
        {R"({"wasteLeadDays": true})", "typeMismatch wasteLeadDays"},
        {R"({"revenueKinds": ["dispute", "chargeback"]})", "dataCorrupted revenueKinds.Index 1"},
        {R"({"acknowledgedDomains": [1]})", "typeMismatch acknowledgedDomains.Index 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(test::decodingFailure<AlertSettings>(c.json), c.failure);
    }
}

TEST(AlertSettings, roundTripsWithSetsWrittenInByteOrder) {
    AlertSettings settings;
    settings.enabled = false;
    // Descending order shows that thresholds are written as given, unlike the two sets below.
    settings.usedThresholds = {99.5, 50};
    settings.wasteLeadDays = -2;
    settings.revenueKinds = {Kind::payout, Kind::newSubscription, Kind::canceled};
    // In byte order upper case sorts before lower case, so "B.io" comes before "z.io".
    settings.acknowledgedDomains = {"z.io@2027-02-01T00:00:00Z", "B.io@2027-01-01T00:00:00Z"};
    const std::string text = test::encodedConfigJSON(settings);
    // Kinds appear in the order of their written names, not in the order they were listed above.
    EXPECT_NE(text.find(R"("revenueKinds":["canceled","newSubscription","payout"])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("usedThresholds":[99.5,50])"), std::string::npos) << text;
    EXPECT_EQ(test::decodedConfigJSON<AlertSettings>(text), settings);
}

} // namespace
} // namespace tw
