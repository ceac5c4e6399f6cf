// The advanced pane's texts and outcomes without a display: its groups and footnotes, the help line
// each row shows (a status once an action has reported, else the fixed help), the button labels
// that follow the busy flags, and the sentence each action ends with.
#pragma once

#include "ProcessMetrics.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct AdvancedPaneModel {
    struct Group {
        std::string_view title;
        std::optional<std::string_view> footnote;
    };
    static constexpr Group keysGroup{
        "Where your keys live",
        "Every key is stored in the system keyring (the Secret Service: GNOME Keyring or KWallet) under an item "
        "named tallywick.<account id>. The config file holds only that name, never a secret. While the keyring "
        "is unlocked, other programs running as you can read its items too."};
    static constexpr Group contactedGroup{"What is contacted",
                                          "Only the providers you connected, at the endpoints printed on each provider "
                                          "in the Providers pane. There is no Tallywick server and no telemetry."};
    static constexpr Group backupGroup{"Backup and reset",
                                       "A backup holds your accounts, settings and keys, encrypted with a passphrase "
                                       "you choose. Without the passphrase nobody can open it, including us."};
    static constexpr Group diagnosticsGroup{"Diagnostics",
                                            "Keys are stripped on the way in, so neither the log nor the report can "
                                            "carry one."};
    static constexpr Group footprintGroup{"Tallywick's own footprint", "Sampled while a window is open."};
    static constexpr Group gettingStartedGroup{"Getting started", std::nullopt};

    // The rows whose titles the pane looks up again.
    static constexpr std::string_view keyringRow = "Keyring";
    static constexpr std::string_view backupRow = "Move to another computer";
    static constexpr std::string_view reportRow = "Report for support";

    static constexpr std::string_view keyringHelp = "Inspect or revoke Tallywick's items yourself.";
    static constexpr std::string_view keyManagerButton = "Open Passwords and Keys";
    // In place of the button when the key manager is not installed.
    static constexpr std::string_view keyManagerMissing = "Install the seahorse package to browse your keyring.";
    static constexpr std::string_view endpointsHelp = "One entry per provider, searchable.";
    static constexpr std::string_view backupHelp = "Export here, import there.";
    static constexpr std::string_view resetHelp = "Removes every account, its keys and its history.";
    static constexpr std::string_view reportHelp = "Version, machine, account states, the log and any crash reports.";
    static constexpr std::string_view tourHelp = "The first-launch walkthrough, including connecting an account.";
    static constexpr std::string_view noLogFile = "not available";
    static constexpr std::string_view working = "Working…";

    static constexpr std::string_view resetTitle = "Reset Tallywick?";
    static constexpr std::string_view resetMessage =
        "Every account and its keyring key is deleted, history is cleared and settings go back to their defaults. "
        "This cannot be undone. Export a backup first if you might want it back.";
    static constexpr std::string_view resetDone = "Reset. Everything is cleared.";
    static constexpr std::string_view nothingNew = "Nothing new: every account in that file is already here.";

    // The help of a row with a status: the status once set, else the fixed help.
    static std::string help(const std::optional<std::string>& status, std::string_view fixed);
    static std::string reportButton(bool exporting) { return exporting ? std::string(working) : "Export"; }
    static std::string copyButton(bool copied) { return copied ? "Copied" : "Copy"; }
    static std::string logFileHelp(const std::optional<std::string>& path);

    // The status after an import that added `added` accounts.
    static std::string importStatus(int64_t added);
    // The same when `keysNotStored` new accounts were left out because the keyring would not keep
    // their keys: how many of the new ones came in, and the keyring's sentence `keyFailure`.
    static std::string importStatus(int64_t added, int64_t keysNotStored, std::string_view keyFailure);
    // The keyring row's help: the fixed help with the key manager, else how to install it.
    static std::string keyringRowHelp(bool keyManagerInstalled);
    // The status after a support report was written to `path` (named whole, so it can be found
    // without the file manager), or failed with `message`.
    static std::string reportWritten(const std::string& path);
    static constexpr std::string_view showInFolder = "Show in Folder";
    static std::string reportFailed(std::string_view message);

    // The three rows of the footprint group: title and figure.
    struct Figure {
        std::string_view title;
        std::string value;
        bool operator==(const Figure&) const = default;
    };
    static std::vector<Figure> footprint(const ProcessMetrics& metrics);
};

} // namespace tw
