// The advanced pane without a display: help lines that give way to statuses, busy labels, the keyring
// row's two wordings, and the outcome sentences of importing and the support report.
#include "Features/Settings/AdvancedPaneModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using Model = AdvancedPaneModel;
TEST(AdvancedPaneModel, importAndReportSentences) {
    EXPECT_EQ(Model::importStatus(0), "Nothing new: every account in that file is already here.");
    EXPECT_EQ(Model::importStatus(3), "Imported 3 account(s).");
    EXPECT_EQ(Model::importStatus(1), "Imported 1 account(s).");
    // Accounts left out because the keyring kept none of their keys are never "nothing new".
    const std::string noKeyring = "No keyring is running, so Tallywick cannot keep keys. Start your desktop's keyring "
                                  "(GNOME Keyring or KWallet), then try again.";
    struct Case {
        int64_t added;
        int64_t notStored;
        std::string status;
    };
    for (const Case& c : std::vector<Case>{
             {3, 2, "3 of 5 accounts imported. 2 could not store their keys: " + noKeyring},
             {4, 1, "4 of 5 accounts imported. 1 could not store its keys: " + noKeyring},
             {2, 0, "Imported 2 account(s)."},
             {0, 0, "Nothing new: every account in that file is already here."},
         }) {
        EXPECT_EQ(Model::importStatus(c.added, c.notStored, noKeyring), c.status);
    }
    // The whole path, so the report can be found without a file manager.
    EXPECT_EQ(
        Model::reportWritten("/home/me/Downloads/Tallywick Report.txt"),
        "Saved to /home/me/Downloads/Tallywick Report.txt. Drag it into your chat or email with Tallywick support.");
    EXPECT_EQ(Model::reportFailed("Disk full."), "Could not write the report: Disk full.");
}

TEST(AdvancedPaneModel, helpLinesAndLabelsFollowTheirState) {
    EXPECT_EQ(Model::help(std::nullopt, Model::backupHelp), "Export here, import there.");
    EXPECT_EQ(Model::help(std::string("Imported 2 account(s)."), Model::backupHelp), "Imported 2 account(s).");
    EXPECT_EQ(Model::logFileHelp(std::nullopt), "not available");
    EXPECT_EQ(Model::logFileHelp(std::string()), "not available");
    EXPECT_EQ(Model::logFileHelp(std::string("/home/me/.config/tallywick/tallywick.log")),
              "/home/me/.config/tallywick/tallywick.log");
    EXPECT_EQ(Model::keyringRowHelp(true), "Inspect or revoke Tallywick's items yourself.");
    EXPECT_EQ(Model::keyringRowHelp(false), "Install the seahorse package to browse your keyring.");
    EXPECT_EQ(Model::reportButton(true), "Working…");
    EXPECT_EQ(Model::copyButton(true), "Copied");
}

TEST(AdvancedPaneModel, footprintRowsFormatTheSample) {
    ProcessMetrics m;
    m.residentBytes = 150ull * 1048576;
    m.cpuPercent = 0.05;
    m.threadCount = 12;
    const auto rows = Model::footprint(m);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Model::Figure{"Memory", "150 MB"}));
    EXPECT_EQ(rows[1], (Model::Figure{"Processor", "0%"}));
    EXPECT_EQ(rows[2], (Model::Figure{"Threads", "12"}));
}

} // namespace
} // namespace tw
