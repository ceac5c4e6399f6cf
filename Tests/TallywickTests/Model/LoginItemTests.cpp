// The autostart entry that starts the program at login: where it lives, what it runs, its mode.
#include "Model/LoginItem.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace tw {
namespace {

// Takes one autostart entry in a temporary folder through its life: where it belongs, what is
// written, its removal, and two cases that cannot succeed. A nullopt from apply means success, and
// a value means failure.
TEST(LoginItem, WritesAPrivateEntryThatStartsExactlyThisProgramAndRemovesIt) {
    test::TempDirectory dir;
    EXPECT_EQ(LoginItem::entryPath({{"XDG_CONFIG_HOME", "/x/config"}}),
              std::filesystem::path("/x/config/autostart/com.orvane.tallywick.desktop"));
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config under HOME.
    EXPECT_EQ(LoginItem::entryPath({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}}),
              std::filesystem::path("/home/u/.config/autostart/com.orvane.tallywick.desktop"));

    const std::filesystem::path entry = dir / "config" / "autostart" / "com.orvane.tallywick.desktop";
    EXPECT_EQ(LoginItem::apply(true, entry, "/opt/My \"Apps\"/$HOME/Tallywick"), std::nullopt);
    std::ifstream in(entry);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // In the file, two backslashes stand before each inner quote and the dollar sign: one from
    // quoting the Exec argument, doubled because string values in a desktop file escape
    // backslashes too.
    EXPECT_NE(text.find("Exec=\"/opt/My \\\\\"Apps\\\\\"/\\\\$HOME/Tallywick\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(entry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(LoginItem::apply(false, entry, ""), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(LoginItem::apply(false, entry, ""), std::nullopt) << "removing a missing entry is no failure";

    std::ofstream(dir / "file") << "x";
    // A regular file stands where a folder is needed, so the entry cannot be created.
    EXPECT_TRUE(LoginItem::apply(true, dir / "file" / "autostart" / "e.desktop", "/bin/true"));
    EXPECT_TRUE(LoginItem::apply(true, std::nullopt, "/bin/true"));
}

} // namespace
} // namespace tw
