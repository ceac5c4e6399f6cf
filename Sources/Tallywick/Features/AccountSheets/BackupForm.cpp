// The backup sheet's passphrase rule.
#include "Features/AccountSheets/BackupForm.hpp"

#include "Config/ConfigBackup.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"

namespace tw::detail {

// Finds the one sentence that blocks a passphrase, testing length before agreement, so a short
// passphrase is reported as short even when the two entries also differ.
std::optional<std::string> BackupForm::problem(bool exporting, std::string_view passphrase,
                                               std::string_view confirmation) {
    const auto minimum = ConfigBackup::minimumPassphraseLength;
    if (Text::characterCount(passphrase) < static_cast<size_t>(minimum)) {
        return "At least " + NumberText::integer(minimum) + " characters.";
    }
    if (!exporting || confirmation == passphrase) {
        return std::nullopt;
    }
    return "The two entries differ.";
}

bool BackupForm::showsProblem(std::string_view passphrase, const std::optional<std::string>& problem) {
    // Hiding the sentence does not lift the problem: the caller still holds it and can keep its
    // button disabled.
    return problem.has_value() && !passphrase.empty();
}

} // namespace tw::detail
