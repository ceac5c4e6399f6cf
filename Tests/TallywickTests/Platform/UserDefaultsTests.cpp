// The user defaults on their INI file: values survive a new store on the same file, the file and
// its folder are private, and a key that is missing or holds something else reads as the fallback.
#include "UserDefaults/UserDefaults.hpp"

#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(UserDefaults, valuesLastInAPrivateFileAndOddValuesReadAsTheFallback) {
    test::TempDirectory dir;
    const auto file = dir / "fresh" / "tallywick" / "defaults.ini";
    {
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.boolValue("com.orvane.tallywick.didOnboard"));
        EXPECT_TRUE(defaults.boolValue("wrappedSound", true));
        defaults.set("com.orvane.tallywick.didOnboard", true);
        defaults.set("com.orvane.tallywick.widgetBinaryDate", 1717315200.25);
    }
    EXPECT_EQ(test::fileMode(file), 0600u);
    EXPECT_EQ(test::fileMode(file.parent_path()), 0700u);

    UserDefaults again(file);
    EXPECT_TRUE(again.boolValue("com.orvane.tallywick.didOnboard"));
    EXPECT_EQ(again.doubleValue("com.orvane.tallywick.widgetBinaryDate"), 1717315200.25);
    again.remove("com.orvane.tallywick.didOnboard");
    EXPECT_FALSE(UserDefaults(file).boolValue("com.orvane.tallywick.didOnboard"));

    dir.write("odd.ini", "[General]\nflag=maybe\nwhen=soon\n");
    UserDefaults odd(dir / "odd.ini");
    EXPECT_TRUE(odd.boolValue("flag", true));
    EXPECT_FALSE(odd.boolValue("flag", false));
    EXPECT_FALSE(odd.doubleValue("when"));
    EXPECT_FALSE(odd.doubleValue("absent"));
}

TEST(UserDefaults, stringsLastAndAreNeverReadFromOtherShapes) {
    test::TempDirectory dir;
    const auto file = dir / "defaults.ini";
    {
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.stringValue("projectsSort"));
        defaults.setString("projectsSort", "sessions");
        defaults.setString("spaced", "a, b = c; d");
    }
    UserDefaults again(file);
    EXPECT_EQ(again.stringValue("projectsSort"), "sessions");
    EXPECT_EQ(again.stringValue("spaced"), "a, b = c; d");
    // A string written by name is no Boolean.
    EXPECT_TRUE(again.boolValue("projectsSort", true));

    dir.write("hand.ini", "[General]\nprojectsSort=cost, tokens\nplain=recent\n");
    UserDefaults hand(dir / "hand.ini");
    EXPECT_FALSE(hand.stringValue("projectsSort"));
    EXPECT_EQ(hand.stringValue("plain"), "recent");
}

} // namespace
} // namespace tw
