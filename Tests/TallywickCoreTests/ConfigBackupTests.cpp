// The backup file: a known-answer file computed independently of this code, the refusals of files that
// are not backups or were changed, the bounds on what a file may ask for, and the passphrase minimum
// counted in user-perceived characters.
#include "Config/ConfigBackup.hpp"

#include "Concurrency/Task.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace tw {
namespace {

using Kind = ConfigBackup::BackupError::Kind;

// Sealed by a separate PBKDF2 + AES-GCM implementation: salt 00..0f, nonce a0..ab, 600000 rounds.
const std::string knownPassphrase = "corrEct hörse 🐎";
// 23 bytes long, which the size check on the sealed data in the last test builds on.
const std::string knownPlaintext = R"({"note":"known answer"})";
// The sealed value decodes to 51 bytes: the 12-byte nonce, 23 bytes of ciphertext and the 16-byte
// GCM tag.
const std::string knownFile =
    R"({"format":"tallywick-backup","version":1,"rounds":600000,"salt":"AAECAwQFBgcICQoLDA0ODw==",)"
    R"("sealed":"oKGio6SlpqeoqaqrAWZKwVhUZo2BZE53KAUGybpR4xyHjEKsTRsPoh6iBh/BfgLmKHNX"})";

// Consecutive byte values counting up from `first`: bytesFrom(0xa0, 12) gives a0 to ab.
std::string bytesFrom(unsigned char first, std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += static_cast<char>(first + i);
    }
    return bytes;
}

// The known file with the value of one member replaced by `value` (raw JSON text).
std::string knownFileWith(const std::string& key, const std::string& value) {
    // The key must be present in the known file, since the result of find is used unchecked.
    const std::string marker = "\"" + key + "\":";
    std::string file = knownFile;
    const std::size_t start = file.find(marker) + marker.size();
    // A value ends at the next comma or closing brace. That works because no value in the known
    // file contains either; Base64 text has neither character.
    const std::size_t end = file.find_first_of(",}", start);
    return file.replace(start, end - start, value);
}

// Sets the value to 0 first, so that the exact text to erase is known, such as "format":0, with
// its comma. The last member has no comma after it, which is why the case without "sealed" spells
// out its whole file.
std::string withoutMember(const std::string& key) {
    std::string file = knownFileWith(key, "0");
    const std::string member = "\"" + key + "\":0,";
    return file.erase(file.find(member), member.size());
}

// The Base64 text between the quotes, for tests that alter it and put it back with knownFileWith.
std::string sealedText() {
    const std::string marker = R"("sealed":")";
    const std::size_t start = knownFile.find(marker) + marker.size();
    return knownFile.substr(start, knownFile.find('"', start) - start);
}

// The error `fn` throws, or a test failure when it throws none or another type.
std::optional<ConfigBackup::BackupError> backupError(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ConfigBackup::BackupError& error) {
        return error;
    }
    // Records the failure and carries on, so callers must check the result before using it.
    ADD_FAILURE() << "no BackupError thrown";
    return std::nullopt;
}

// With salt and nonce fixed the output is repeatable and the whole file text can be compared,
// member order and Base64 included. Opening then has to return the same plaintext.
TEST(ConfigBackup, sealsTheKnownAnswerFileAndOpensItAgain) {
    const detail::BackupRandomness fixed{bytesFrom(0x00, 16), bytesFrom(0xa0, 12)};
    EXPECT_EQ(detail::sealBackupPlaintext(knownPlaintext, knownPassphrase, fixed), knownFile);
    EXPECT_EQ(detail::openBackupPlaintext(knownFile, knownPassphrase).view(), knownPlaintext);
}

// The round count is taken from the file, so a file made with 600001 rounds opens although sealing
// uses 600000. A version of 1.0 equals 1, and unknown members are ignored.
TEST(ConfigBackup, opensAFileWithMoreRoundsMembersInAnyOrderAndExtraKeys) {
    const std::string file =
        R"({"comment":"ignored","sealed":"AAECAwQFBgcICQoLQitOp5sEXJHmBnlAG6tTOi2J+tvafIsQveEdxqjJcYYuXPJVMZ4=",)"
        R"("salt":"EBESExQVFhcYGRobHB0eHw==","rounds":600001,"version":1.0,"format":"tallywick-backup"})";
    EXPECT_EQ(detail::openBackupPlaintext(file, knownPassphrase).view(), R"({"note":"more rounds"})");
}

// A file with a wrong shape or with values out of bounds is not a backup. One that is well formed
// but cannot be decrypted gets the passphrase message, which also covers altered files because the
// two look the same to the reader.
TEST(ConfigBackup, refusesFilesThatAreNotBackups) {
    const std::string notABackup = "That file is not a Tallywick backup.";
    const std::string wrongPassphrase = "Wrong passphrase, or the file was changed after it was exported.";
    const std::string sealed = sealedText();
    std::string tampered = sealed;
    // Falls back to B when the character is already A, so the text always changes yet stays valid
    // Base64. The middle lies in the ciphertext, past the nonce and before the tag.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        std::string file;
        Kind expected;
    };
    // Every case here is refused before a key is derived, so they run under a stopped token: a derivation
    // would end in a cancellation instead of the expected error.
    const std::vector<Case> early{
        {"not JSON", "PK\x03\x04 not a backup", Kind::notABackup},
        {"empty", "", Kind::notABackup},
        {"an array", "[]", Kind::notABackup},
        {"cut in half", knownFile.substr(0, knownFile.size() / 2), Kind::notABackup},
        {"no format", withoutMember("format"), Kind::notABackup},
        {"no sealed", R"({"format":"tallywick-backup","version":1,"rounds":600000,"salt":""})", Kind::notABackup},
        {"another format", knownFileWith("format", R"("tallywick-backup-2")"), Kind::notABackup},
        {"format in capitals", knownFileWith("format", R"("Tallywick-Backup")"), Kind::notABackup},
        {"version 2", knownFileWith("version", "2"), Kind::notABackup},
        {"version as text", knownFileWith("version", R"("1")"), Kind::notABackup},
        {"rounds one below the minimum", knownFileWith("rounds", "599999"), Kind::notABackup},
        {"rounds negative", knownFileWith("rounds", "-600000"), Kind::notABackup},
        {"rounds one above the ceiling", knownFileWith("rounds", "10000001"), Kind::notABackup},
        {"rounds beyond 32 bits", knownFileWith("rounds", "4294967296000"), Kind::notABackup},
        {"rounds beyond 64 bits", knownFileWith("rounds", "1e300"), Kind::notABackup},
        {"rounds with a fraction", knownFileWith("rounds", "600000.5"), Kind::notABackup},
        {"salt without padding", knownFileWith("salt", R"("AAECAwQFBgcICQoLDA0ODw")"), Kind::notABackup},
        {"salt URL-safe", knownFileWith("salt", R"("-_-_")"), Kind::notABackup},
        {"sealed with a line break",
         knownFileWith("sealed", "\"" + sealed.substr(0, 20) + "\\n" + sealed.substr(20) + "\""), Kind::notABackup},
        {"sealed as a number", knownFileWith("sealed", "12"), Kind::notABackup},
        {"sealed of 27 bytes", knownFileWith("sealed", R"("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBka")"),
         Kind::wrongPassphrase},
        {"sealed empty", knownFileWith("sealed", R"("")"), Kind::wrongPassphrase},
        {"larger than 16 MiB", knownFile + std::string(detail::maximumBackupFileBytes - knownFile.size() + 1, ' '),
         Kind::notABackup},
    };
    // Stopped before the loop begins, so a derivation started by any case would be cancelled.
    std::stop_source stopped;
    stopped.request_stop();
    for (const auto& c : early) {
        SCOPED_TRACE(c.name);
        // A cancellation is not a BackupError, so backupError lets it through and the test fails
        // instead of accepting it.
        const auto error = backupError([&] {
            withCancellationScope(stopped.get_token(), [&] { detail::openBackupPlaintext(c.file, knownPassphrase); });
        });
        ASSERT_TRUE(error);
        // The 27-byte case is one byte short of a nonce and a tag, 12 + 16 = 28, so it can be
        // refused without deriving a key. It is valid Base64 and counts as undecryptable, not as a
        // file of the wrong kind.
        EXPECT_EQ(error->kind(), c.expected);
        EXPECT_EQ(error->what(), c.expected == Kind::notABackup ? notABackup : wrongPassphrase);
    }

    // These need the derivation to find out.
    struct Late {
        const char* name;
        std::string file;
        std::string passphrase;
    };
    // Four Base64 characters are three bytes, so the shortened text still decodes, to 48 bytes,
    // and passes the size check. Changing the last salt byte from 0f to 10 derives another key. In
    // each case only the GCM tag reveals the problem.
    const std::vector<Late> late{
        {"wrong passphrase", knownFile, "corrEct horse 🐎"},
        {"one character of sealed changed", knownFileWith("sealed", "\"" + tampered + "\""), knownPassphrase},
        {"sealed cut short by three bytes", knownFileWith("sealed", "\"" + sealed.substr(0, sealed.size() - 4) + "\""),
         knownPassphrase},
        {"salt changed", knownFileWith("salt", R"("AAECAwQFBgcICQoLDA0OEA==")"), knownPassphrase},
    };
    for (const auto& c : late) {
        SCOPED_TRACE(c.name);
        // Runs without a stopped token, because the derivation has to finish.
        const auto error = backupError([&] { detail::openBackupPlaintext(c.file, c.passphrase); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::wrongPassphrase);
        EXPECT_EQ(error->what(), wrongPassphrase);
    }
}

// The limit is inclusive: this size opens, and the case above with one more byte is refused.
TEST(ConfigBackup, opensAFileOfExactlyTheSizeLimit) {
    // JSON allows whitespace after the closing brace, so spaces change the size and nothing else.
    const std::string file = knownFile + std::string(detail::maximumBackupFileBytes - knownFile.size(), ' ');
    EXPECT_EQ(detail::openBackupPlaintext(file, knownPassphrase).view(), knownPlaintext);
}

// The file is valid, so opening gets as far as the derivation. The cancellation must come out as
// itself, not as a wrong passphrase, which would mislead someone who merely cancelled.
TEST(ConfigBackup, passesACancelledDerivationOnUnchanged) {
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(withCancellationScope(stopped.get_token(), [] { detail::openBackupPlaintext(knownFile, "anything"); }),
                 CancellationError);
}

// Counting bytes or code points would let these through: seven decomposed letters are 14 code
// points and 21 bytes, and seven flags are 14 code points and 56 bytes.
TEST(ConfigBackup, countsThePassphraseMinimumInUserPerceivedCharacters) {
    struct Case {
        const char* name;
        std::string passphrase;
    };
    // Each is short by characters however many bytes or code points it has.
    const std::vector<Case> tooShort{
        {"seven letters", "sevenxx"},
        {"empty", ""},
        {"seven accented letters, decomposed", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"},
        {"seven family emoji", "👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍"
                               "👧"},
        {"seven flags", "🇩🇪🇫🇷🇯🇵🇧🇷🇨🇦🇮🇳🇰🇪"},
    };
    // As with the early refusals, the stopped token shows that the length is checked before any
    // key is derived.
    std::stop_source stopped;
    stopped.request_stop();
    for (const auto& c : tooShort) {
        SCOPED_TRACE(c.name);
        const auto error = backupError([&] {
            withCancellationScope(stopped.get_token(), [&] { detail::sealBackupPlaintext("{}", c.passphrase); });
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::passphraseTooShort);
        EXPECT_STREQ(error->what(), "Use a passphrase of at least 8 characters.");
    }

    // Eight characters of several bytes each are enough, neither trimmed nor normalised on the way.
    const std::string eight = "👨‍👩‍👧e\u0301🇩🇪 ßü 漢";
    // The eight are the family, the accented e, the flag, a space, two letters, another space and
    // the last character, so spaces count too.
    const std::string file = detail::sealBackupPlaintext("{}", eight);
    EXPECT_EQ(detail::openBackupPlaintext(file, eight).view(), "{}");
}

// Same plaintext and passphrase both times, with no randomness passed in. A repeated salt would
// give the same key again, and AES-GCM loses its protection when a key and nonce pair is reused.
TEST(ConfigBackup, sealsWithFreshSaltAndNonceEachTime) {
    const std::string first = detail::sealBackupPlaintext(knownPlaintext, knownPassphrase);
    const std::string second = detail::sealBackupPlaintext(knownPlaintext, knownPassphrase);
    // Decoding the envelope turns the Base64 members into raw bytes, so the sizes below are byte
    // counts.
    const auto envelope = [](const std::string& file) { return JSONDecoder().decode<ConfigBackup::Envelope>(file); };
    const ConfigBackup::Envelope a = envelope(first);
    const ConfigBackup::Envelope b = envelope(second);
    EXPECT_EQ(a.salt.size(), 16u);
    // Nonce, ciphertext as long as the plaintext, and tag: 12 + 23 + 16 = 51.
    EXPECT_EQ(a.sealed.size(), 12u + knownPlaintext.size() + 16u);
    EXPECT_NE(a.salt, b.salt);
    // Compares the nonces alone. The rest of the sealed bytes would differ through the salt anyway
    // and so would hide a repeated nonce.
    EXPECT_NE(a.sealed.substr(0, 12), b.sealed.substr(0, 12));
}

} // namespace
} // namespace tw
