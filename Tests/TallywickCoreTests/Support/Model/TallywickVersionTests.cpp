// Version texts and the environment badge.
#include "Support/Model/TallywickVersion.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The display text joins the two parts, so "0.1.0" and "20" give "0.1.0 (20)", while the user
// agent carries the short version without the build. A version bump has to change these literals
// together.
TEST(TallywickVersion, texts) {
    EXPECT_EQ(TallywickVersion::short_(), "0.1.0");
    EXPECT_EQ(TallywickVersion::build(), "20");
    EXPECT_EQ(TallywickVersion::display(), "0.1.0 (20)");
    EXPECT_EQ(TallywickVersion::userAgent(), "Tallywick/0.1.0");
}

TEST(AppEnvironment, resolvesTheBadge) {
    using Opt = std::optional<std::string>;
    struct Case {
        Opt value; // of TALLYWICK_ENV; absent: unset
        bool debug;
        Opt label;
        Opt detail;
    };
    const Opt debugLabel = "DEBUG";
    const Opt debugDetail = "An unoptimised build. Not what ships.";
    const Case cases[] = {
        {"  Staging  ", false, "STAGING", "TALLYWICK_ENV is set to Staging."},
        {"\tStaging\n", true, "STAGING", "TALLYWICK_ENV is set to Staging."},
        {"qa-1", false, "QA-1", "TALLYWICK_ENV is set to qa-1."},
        {"preprod", false, "PREPROD", "TALLYWICK_ENV is set to preprod."},
        {"PROD", false, {}, {}},
        {"Production", false, {}, {}},
        {" pRoD ", true, {}, {}}, // production wins even in a debug build
        {"production", true, {}, {}},
        {"   ", false, {}, {}}, // blank counts as absent
        {"\u00A0\n", true, debugLabel, debugDetail},
        {"", true, debugLabel, debugDetail},
        {std::nullopt, true, debugLabel, debugDetail},
        {std::nullopt, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<absent>") + (c.debug ? " debug" : " release"));
        Environment env{{"HOME", "/nowhere"}};
        // An absent value leaves the key out of the map, whereas "" stores it with empty text, so
        // the two rows reach resolve differently.
        if (c.value) {
            env[AppEnvironment::overrideKey()] = *c.value;
        }
        const AppEnvironment resolved = AppEnvironment::resolve(env, c.debug);
        EXPECT_EQ(resolved.label, c.label);
        EXPECT_EQ(resolved.detail, c.detail);
        EXPECT_EQ(resolved.isProduction(), !c.label.has_value());
    }
}

TEST(AppEnvironment, equalityComparesBothFields) {
    const AppEnvironment a(std::string("QA"), std::string("x"));
    EXPECT_EQ(a, AppEnvironment(std::string("QA"), std::string("x")));
    EXPECT_NE(a, AppEnvironment(std::string("QA"), std::nullopt));
    EXPECT_NE(a, AppEnvironment(std::string("qa"), std::string("x")));
    EXPECT_EQ(AppEnvironment::production(), AppEnvironment(std::nullopt, std::nullopt));
    // The label alone decides: a detail without a label still counts as production.
    EXPECT_TRUE(AppEnvironment(std::nullopt, std::string("x")).isProduction());
}

} // namespace
} // namespace tw
