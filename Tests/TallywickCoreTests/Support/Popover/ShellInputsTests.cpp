// The program's own links and the screenshot automation's variables: exact schemes, hosts, flags
// and numbers, and a safe answer for everything else.
#include "Support/Popover/DeepLink.hpp"
#include "Support/Popover/SnapshotPlan.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace tw {
namespace {

// Checks the two kinds of outside text the program acts on: links with its own scheme, and
// environment variables that direct a screenshot run. A link is either refused or turned into a
// DeepLink, with or without an account. The variables are read into a SnapshotPlan, which exists
// only when an output path is set and then supplies the target, label, capture time and sample
// data choice. Odd values fall back to a default instead of failing.
const std::string id = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

TEST(DeepLink, OpensTheAccountItNamesOrTheOverview) {
    const std::optional<UUID> uuid = UUID::fromString(id);
    struct Case {
        std::string text;
        std::optional<DeepLink> expected;
    };
    // Three outcomes must stay distinct: an empty optional for text that lacks the exact scheme,
    // an empty DeepLink for the overview, and one with an account. The account comes from the last
    // path component, so extra components before it and a query after it do no harm, but the host
    // must be "account".
    const Case cases[] = {
        {"tallywick://account/" + id, DeepLink{uuid}},
        {"tallywick://account/x/y/" + id, DeepLink{uuid}},
        {"tallywick://account/" + id + "?from=widget", DeepLink{uuid}},
        {"tallywick://account/not-a-uuid", DeepLink{}},
        {"tallywick://account", DeepLink{}},
        {"tallywick://open/" + id, DeepLink{}},
        {"tallywick:", DeepLink{}},
        {"Tallywick://account/" + id, std::nullopt},
        {"https://account/" + id, std::nullopt},
        {"account/" + id, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeepLink::parse(c.text), c.expected) << c.text;
    }
}

TEST(SnapshotPlan, ReadsTheTargetFromTheEnvironment) {
    using T = SnapshotPlan::Target;
    struct Case {
        std::optional<std::string> target;
        T expected;
        std::optional<std::string> label;
        double captureAt;
    };
    // The target is matched by the prefix "popover", which is why "popovers" counts too, while the
    // other names must match in full. The label is everything after the first colon, so
    // "popover:a:b" gives "a:b", and nothing after the colon means no label. Unknown names fall
    // back to settings.
    const Case cases[] = {
        {std::nullopt, T::settings, std::nullopt, 2.5},   {"settings", T::settings, std::nullopt, 2.5},
        {"Settings", T::settings, std::nullopt, 2.5},     {"Wrapped", T::settings, std::nullopt, 2.5},
        {"onboarding", T::onboarding, std::nullopt, 2.5}, {"wrapped", T::wrapped, std::nullopt, 4},
        {"popover", T::popover, std::nullopt, 8},         {"popover:", T::popover, std::nullopt, 8},
        {"popover:Main key", T::popover, "Main key", 8},  {"popover:a:b", T::popover, "a:b", 8},
        {"popovers", T::popover, std::nullopt, 8},        {"Popover", T::settings, std::nullopt, 2.5},
    };
    for (const auto& c : cases) {
        Environment env{{"TALLYWICK_SNAPSHOT", "/tmp/shot.png"}};
        // An absent variable is left out of the map altogether, since the code under test tells
        // absent from empty.
        if (c.target) {
            env["TALLYWICK_SNAPSHOT_TARGET"] = *c.target;
        }
        const std::optional<SnapshotPlan> plan = SnapshotPlan::read(env);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->path, "/tmp/shot.png");
        EXPECT_EQ(plan->target, c.expected) << c.target.value_or("(absent)");
        EXPECT_EQ(plan->label, c.label) << c.target.value_or("(absent)");
        EXPECT_DOUBLE_EQ(plan->captureAt(), c.captureAt);
        EXPECT_EQ(plan->includesFrame(), c.expected != T::popover);
    }
    // The output path decides whether there is a plan at all; a target alone does not start a
    // snapshot.
    EXPECT_FALSE(SnapshotPlan::read({{"TALLYWICK_SNAPSHOT_TARGET", "popover"}}));
    EXPECT_TRUE(SnapshotPlan::read({{"TALLYWICK_SNAPSHOT", ""}})) << "an empty value still counts";
}

TEST(SnapshotPlan, KeepsTheRecapVideoAndThePopoverTag) {
    const auto wrapped = SnapshotPlan::read(
        {{"TALLYWICK_SNAPSHOT", "a.png"}, {"TALLYWICK_SNAPSHOT_TARGET", "wrapped"}, {"TALLYWICK_WRAPPED_VIDEO", ""}});
    ASSERT_TRUE(wrapped);
    // An empty video path is kept as present, and its presence alone moves the capture from 4 to
    // 600.
    EXPECT_EQ(wrapped->videoPath, "");
    EXPECT_DOUBLE_EQ(wrapped->captureAt(), 600);
    EXPECT_TRUE(wrapped->usesSampleData());

    const auto popover = SnapshotPlan::read(
        {{"TALLYWICK_SNAPSHOT", "a.png"}, {"TALLYWICK_SNAPSHOT_TARGET", "popover"}, {"TALLYWICK_SNAPSHOT_TAG", "ops"}});
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->tag, "ops");
    EXPECT_FALSE(popover->usesSampleData());
}

TEST(SnapshotPlan, RunsTheDemoOnlyWithASnapshotAndAnExactFlag) {
    struct Case {
        std::optional<std::string> demo;
        bool snapshot;
        bool expected;
    };
    // Both conditions are needed, and the flag is compared as text: "01" is no match although its
    // number is 1.
    const Case cases[] = {
        {"1", true, true},   {"1", false, false}, {"true", true, false},
        {"01", true, false}, {"", true, false},   {std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        Environment env;
        if (c.demo) {
            env["TALLYWICK_DEMO"] = *c.demo;
        }
        if (c.snapshot) {
            env["TALLYWICK_SNAPSHOT"] = "x.png";
        }
        EXPECT_EQ(SnapshotPlan::isDemo(env), c.expected) << c.demo.value_or("(absent)") << " " << c.snapshot;
    }
}

TEST(SnapshotPlan, ParsesTheScaleOrFallsBackToTwo) {
    struct Case {
        std::optional<std::string> text;
        double expected;
    };
    // The whole text must be a number above 0 and no greater than 8, so 8 passes and 8.01 gives 2.
    // Spaces, trailing letters and a leading plus are refused, as are infinity, not-a-number and
    // the overflowing 1e999.
    const Case cases[] = {
        {std::nullopt, 2}, {"1", 1},   {"1.5", 1.5}, {"8", 8},     {"0.25", 0.25}, {"", 2},
        {" 1", 2},         {"1 ", 2},  {"1x", 2},    {"abc", 2},   {"0", 2},       {"-1", 2},
        {"8.01", 2},       {"inf", 2}, {"nan", 2},   {"1e308", 2}, {"+1", 2},      {"1e999", 2},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SnapshotPlan::scale(c.text), c.expected) << '"' << c.text.value_or("(absent)") << '"';
    }
}

TEST(SnapshotPlan, FocusesTheFirstAccountWithTheExactLabel) {
    AccountState a, b, c;
    a.account.label = "Main";
    b.account.label = "Side";
    c.account.label = "Side";
    const std::vector<AccountState> states{a, b, c};
    // Two accounts share this label, and the earlier one in the list is expected. Case must match,
    // and without a label no account is focused.
    EXPECT_EQ(SnapshotPlan::focus("Side", states), b.id());
    EXPECT_EQ(SnapshotPlan::focus("side", states), std::nullopt);
    EXPECT_EQ(SnapshotPlan::focus(std::nullopt, states), std::nullopt);
    EXPECT_EQ(SnapshotPlan::focus("Other", states), std::nullopt);
}

} // namespace
} // namespace tw
