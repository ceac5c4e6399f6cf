// The tag bar's segments for four, five and seven tags with no active tag, a visible one, one
// hidden behind More and one that no account carries any more; what a pick makes of the filter;
// and the More list's search, which ignores case while the segments compare exactly.
#include "Features/PopoverView/TagFilterModel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// "All*" marks the segment that is on; More carries its chevron as "▾".
std::vector<std::string> shown(const std::vector<std::string>& tags, const std::optional<std::string>& active) {
    std::vector<std::string> out;
    // Segments are rendered in the order they come back, so a comparison of the result checks
    // order, titles, the on mark and the chevron at once.
    for (const auto& segment : TagFilterModel::segments(tags, active)) {
        out.push_back(segment.title + (segment.isOn ? "*" : "") + (segment.hasChevron ? "▾" : ""));
    }
    return out;
}

// Up to four tags each get their own segment; from five on, three are shown and More takes the
// rest. Its number is the tag count less three, so seven tags give "More 4". A vanished active tag
// takes the third place without changing that: with five tags and "Z" active, C, D and E are all
// off the bar, yet More still reads 2.
TEST(TagFilterModel, segmentsForEachTagCountAndActiveTag) {
    const std::vector<std::string> four{"A", "B", "C", "D"};
    const std::vector<std::string> five{"A", "B", "C", "D", "E"};
    const std::vector<std::string> seven{"A", "B", "C", "D", "E", "F", "G"};
    struct Case {
        const char* name;
        std::vector<std::string> tags;
        std::optional<std::string> active;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"four, none active", four, std::nullopt, {"All*", "A", "B", "C", "D"}},
        {"four, one active", four, "C", {"All", "A", "B", "C*", "D"}},
        {"four, a vanished tag: nothing on, not even All", four, "Z", {"All", "A", "B", "C", "D"}},
        {"five, none active", five, std::nullopt, {"All*", "A", "B", "C", "More 2▾"}},
        {"five, a visible one", five, "B", {"All", "A", "B*", "C", "More 2▾"}},
        {"five, a hidden one takes the third place", five, "E", {"All", "A", "B", "E*", "More 2▾"}},
        {"five, a vanished one still shows", five, "Z", {"All", "A", "B", "Z*", "More 2▾"}},
        {"seven, none active", seven, std::nullopt, {"All*", "A", "B", "C", "More 4▾"}},
        {"seven, a visible one", seven, "A", {"All", "A*", "B", "C", "More 4▾"}},
        {"seven, a hidden one", seven, "F", {"All", "A", "B", "F*", "More 4▾"}},
        {"seven, a vanished one", seven, "Q", {"All", "A", "B", "Q*", "More 4▾"}},
        // Segments compare as spelled: another case of a listed tag is not that tag.
        {"five, a visible tag in another case", five, "b", {"All", "A", "B", "b*", "More 2▾"}},
        {"four, a listed tag in another case", four, "a", {"All", "A", "B", "C", "D"}},
        {"no tag at all", {}, std::nullopt, {"All*"}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure, since the expectation below sits in a loop and does not stop
        // it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(c.tags, c.active), c.expected);
    }
}

// The text from shown() leaves out a segment's kind and tag, so those are checked here on the
// segments themselves. "E" is active but fifth, which puts it at index 3 in place of "C".
TEST(TagFilterModel, segmentsCarryWhatAClickPicks) {
    const auto segments = TagFilterModel::segments({"A", "B", "C", "D", "E"}, "E");
    // An assertion rather than an expectation, because indexing a shorter vector below would be
    // undefined.
    ASSERT_EQ(segments.size(), 5U);
    EXPECT_EQ(segments[0].kind, TagFilterModel::Segment::Kind::all);
    EXPECT_FALSE(segments[0].tag);
    EXPECT_EQ(segments[3].kind, TagFilterModel::Segment::Kind::tag);
    // An empty optional never equals a string, so this also proves that the tag is present.
    EXPECT_EQ(segments[3].tag, "E");
    EXPECT_EQ(segments[4].kind, TagFilterModel::Segment::Kind::more);
    EXPECT_FALSE(segments[4].isOn) << "More is never on";
}

// An empty pick stands for All and an empty result for no filter. Picking is a toggle: "A" on top
// of "A" gives no filter, while "Prod" on top of "prod" switches, as the two are compared exactly.
TEST(TagFilterModel, pickingSetsSwitchesOrClears) {
    struct Case {
        const char* name;
        std::optional<std::string> active;
        std::optional<std::string> pick;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"All with no filter", std::nullopt, std::nullopt, std::nullopt},
        {"All clears", "A", std::nullopt, std::nullopt},
        {"a tag sets", std::nullopt, "A", "A"},
        {"another tag switches", "A", "B", "B"},
        {"the active tag again clears", "A", "A", std::nullopt},
        {"another spelling is another tag", "prod", "Prod", "Prod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TagFilterModel::picked(c.active, c.pick), c.expected);
    }
}

TEST(TagFilterModel, theMoreSearchIgnoresCaseAndKeepsTheListOrder) {
    // "ab" sits at the start of "ABC" and at the end of "Lab" and "Zab", so a hit may be anywhere
    // in the tag. "Backend" holds only "ba" and stays out.
    const std::vector<std::string> tags{"ABC", "Backend", "Lab", "Ops", "Straße", "Zab"};
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"", tags},
        {"ab", {"ABC", "Lab", "Zab"}},
        {"AB", {"ABC", "Lab", "Zab"}},
        {"back", {"Backend"}},
        {"straße", {"Straße"}},
        {"zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // An empty query returns the whole list, and a query without hits returns an empty one.
        EXPECT_EQ(TagFilterModel::matching(tags, c.query), c.expected);
    }
}

} // namespace
} // namespace tw
