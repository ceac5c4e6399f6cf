// The backup sheet's passphrase rule, counted in user-perceived characters.
#include "Features/AccountSheets/BackupForm.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tw {
namespace {

using detail::BackupForm;

// Puts each row through both halves of the rule: problem names what is wrong with the passphrase,
// or nothing, and showsProblem takes that answer with the passphrase and decides whether it is
// shown.
TEST(BackupForm, passphraseProblems) {
    const std::optional<std::string> tooShort("At least 8 characters.");
    const std::optional<std::string> differ("The two entries differ.");
    struct Case {
        const char* name;
        bool exporting;
        std::string passphrase;
        std::string confirmation;
        std::optional<std::string> problem;
        bool shown;
    };
    // The two answers differ for an empty passphrase, which is too short but not yet worth a
    // message. The last rows fail under any simpler count: seven flags are 14 code points and 56
    // bytes in UTF-8, yet count as 7, while eight emoji with a skin tone are 16 code points and
    // count as 8.
    const Case cases[] = {
        {"empty: disabled, nothing said", true, "", "", tooShort, false},
        {"seven", true, "1234567", "1234567", tooShort, true},
        {"eight, second field empty", true, "12345678", "", differ, true},
        {"eight, equal", true, "12345678", "12345678", std::nullopt, false},
        {"differ only by a trailing space", true, "12345678 ", "12345678", differ, true},
        {"import needs no confirmation", false, "12345678", "", std::nullopt, false},
        {"import, seven", false, "1234567", "", tooShort, true},
        // Eight user-perceived characters of several bytes each.
        {"accented letters", false, "éèêëàâäç", "", std::nullopt, false},
        {"combining marks count once", false, "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", "", tooShort, true},
        {"eight emoji", false, "👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽", "", std::nullopt,
         false},
        {"seven flags", false, "🇬🇧🇫🇷🇩🇪🇮🇹🇪🇸🇳🇱🇧🇪", "", tooShort, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> problem = BackupForm::problem(c.exporting, c.passphrase, c.confirmation);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(BackupForm::showsProblem(c.passphrase, problem), c.shown);
    }
}

} // namespace
} // namespace tw
