// The backup sheet's one rule without a display: what is wrong with the passphrase as typed, counted
// in user-perceived characters exactly as the backup's sealing counts them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw::detail {

struct BackupForm {
    // The sentence that keeps the primary button disabled; none when the entries are usable. Import
    // asks for no confirmation.
    static std::optional<std::string> problem(bool exporting, std::string_view passphrase,
                                              std::string_view confirmation);
    // The sentence is shown only once something has been typed.
    static bool showsProblem(std::string_view passphrase, const std::optional<std::string>& problem);

    static constexpr std::string_view proposedFileName = "Tallywick Backup.tallywick";
};

} // namespace tw::detail
