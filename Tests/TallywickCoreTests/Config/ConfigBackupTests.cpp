// The backup file: a known-answer file computed independently of this code, the refusals of files that
// are not backups or were changed, the bounds on what a file may ask for, and the passphrase minimum
// counted in user-perceived characters.
#include "Config/ConfigBackup.hpp"

#include "Concurrency/Task.hpp"
#include "Config/SpendWindow.hpp"
#include "Providers/ProviderID.hpp"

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
// These 26 bytes fix the length of the sealed member: a 12-byte nonce, 26 bytes of ciphertext and
// the 16-byte GCM tag make 54 bytes, which is 72 Base64 characters without padding.
const std::string knownPlaintext = R"({"config":{},"secrets":[]})";
const std::string knownFile =
    R"({"format":"tallywick-backup","version":1,"rounds":600000,"salt":"AAECAwQFBgcICQoLDA0ODw==",)"
    R"("sealed":"oKGio6SlpqeoqaqrAWZHwUJXLdCBNVtlc0lVzbdQ8Q2GjAVlY/GQbGeeVBVI1U8nEBA6fc6M"})";

// Gives `count` consecutive byte values, so bytesFrom(0xa0, 12) is a0 to ab. The cast keeps the
// low eight bits, so a run past 0xff would go on from 0x00.
std::string bytesFrom(unsigned char first, std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += static_cast<char>(first + i);
    }
    return bytes;
}

// The known file with the value of one member replaced by `value` (raw JSON text).
std::string knownFileWith(const std::string& key, const std::string& value) {
    // The quotes and the colon tie the match to a member name. The key has to be in the known
    // file, since the result of find goes into the sum unchecked.
    const std::string marker = "\"" + key + "\":";
    std::string file = knownFile;
    const std::size_t start = file.find(marker) + marker.size();
    // A value ends at the next comma, or at the closing brace for the last member. That holds
    // because no value in the known file contains either character.
    const std::size_t end = file.find_first_of(",}", start);
    return file.replace(start, end - start, value);
}

std::string withoutMember(const std::string& key) {
    // Setting the value to 0 first makes the whole member text predictable, so it can be found and
    // erased together with its comma. The last member, sealed, has no comma after it and cannot be
    // removed this way; the case without it is written out in full.
    std::string file = knownFileWith(key, "0");
    const std::string member = "\"" + key + "\":0,";
    return file.erase(file.find(member), member.size());
}

// Returns the Base64 text without its quotes. A caller that puts a changed version back through
// knownFileWith has to add the quotes again, because that function inserts raw JSON.
std::string sealedText() {
    const std::string marker = R"("sealed":")";
    const std::size_t start = knownFile.find(marker) + marker.size();
    return knownFile.substr(start, knownFile.find('"', start) - start);
}

// The error `fn` throws, or a test failure when it throws none or another type.
std::optional<ConfigBackup::BackupError> backupError(const std::function<void()>& fn) {
    try {
        // An exception of another type, such as the CancellationError of a derivation that should
        // not have started, leaves this function and ends the whole test, including the cases
        // still to come.
        fn();
    } catch (const ConfigBackup::BackupError& error) {
        return error;
    }
    ADD_FAILURE() << "no BackupError thrown";
    return std::nullopt;
}

TEST(ConfigBackup, sealsTheKnownAnswerFileAndOpensItAgain) {
    const detail::BackupRandomness fixed{bytesFrom(0x00, 16), bytesFrom(0xa0, 12)};
    // Comparing the whole text pins the member order, the rounds and the Base64 form as well as
    // the cryptography, so a change to any of them shows up here.
    EXPECT_EQ(detail::sealBackupPlaintext(knownPlaintext, knownPassphrase, fixed), knownFile);
    // An empty configuration object reads with its defaults, a file from before the schema version existed.
    AppConfig expected;
    // A default AppConfig carries schema version 2, so the expected value has to be set back to 1.
    // It also shows that open hands over the configuration as read, without migrating it.
    expected.schemaVersion = 1;
    EXPECT_EQ(ConfigBackup::open(knownFile, knownPassphrase), (ConfigBackup::Contents{expected, {}}));
}

TEST(ConfigBackup, opensAFileWithMoreRoundsMembersInAnyOrderAndExtraKeys) {
    const std::string file =
        R"({"comment":"ignored","sealed":"AAECAwQFBgcICQoLQitDp4EHF8zmUW0QEupUOzuP39y0bgSAdlvmaUaBfaZrzPaLTnhI7BkEVsMvxDmdv1)"
        R"(si4MniZABhUkrjftE=","salt":"EBESExQVFhcYGRobHB0eHw==","rounds":600001,"version":1.0,"format":"tallywick-backup"})";
    // The default of launchAtLogin is false, so true can only come from the decrypted contents. To
    // get there the key must be derived with the file's own 600001 rounds, not with the 600000
    // that new files use.
    EXPECT_TRUE(ConfigBackup::open(file, knownPassphrase).config.launchAtLogin);
}

TEST(ConfigBackup, refusesFilesThatAreNotBackups) {
    const std::string notABackup = "That file is not a Tallywick backup.";
    const std::string wrongPassphrase = "Wrong passphrase, or the file was changed after it was exported.";
    const std::string sealed = sealedText();
    std::string tampered = sealed;
    // Swapping one character for A or B keeps the Base64 valid and the length the same, so the
    // refusal has to come from the authentication tag. Index 36 of 72 falls in byte 27, inside the
    // ciphertext.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';

    // The rounds cases sit just outside the accepted range of 600000 to 10000000, or are values a
    // narrowing conversion could bring back into it. A sealed value under 28 bytes cannot hold the
    // 12-byte nonce and the 16-byte tag, so 27 bytes count as a wrong passphrase without any
    // derivation. The oversized file is the known file plus spaces, one byte past the limit, so
    // nothing but its size is wrong.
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
    std::stop_source stopped;
    stopped.request_stop();
    for (const auto& c : early) {
        SCOPED_TRACE(c.name);
        const auto error = backupError(
            [&] { withCancellationScope(stopped.get_token(), [&] { ConfigBackup::open(c.file, knownPassphrase); }); });
        // Stops the test when there is no error, because the lines below dereference the optional.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.expected);
        EXPECT_EQ(error->what(), c.expected == Kind::notABackup ? notABackup : wrongPassphrase);
    }

    // These need the derivation to find out.
    struct Late {
        const char* name;
        std::string file;
        std::string passphrase;
        // Most of these cases end at the failed tag check, so only the one with properly sealed
        // but unusable contents names another kind.
        Kind expected = Kind::wrongPassphrase;
    };
    // Each file here is well formed enough to reach the derivation, so these run without a stopped
    // token. Cutting four Base64 characters leaves 51 of the 54 bytes, still above the minimum of
    // 28. The wrong passphrase differs from the right one in a single letter, o for ö.
    const std::vector<Late> late{
        {"wrong passphrase", knownFile, "corrEct horse 🐎"},
        {"one character of sealed changed", knownFileWith("sealed", "\"" + tampered + "\""), knownPassphrase},
        {"sealed cut short by three bytes", knownFileWith("sealed", "\"" + sealed.substr(0, sealed.size() - 4) + "\""),
         knownPassphrase},
        {"salt changed", knownFileWith("salt", R"("AAECAwQFBgcICQoLDA0OEA==")"), knownPassphrase},
        // Sealed properly, but what it holds is no backup's contents.
        {"contents with an id that is no UUID",
         R"({"format":"tallywick-backup","version":1,"rounds":600000,"salt":"ICEiIyQlJicoKSorLC0uLw==","sealed":)"
         R"("DA0ODxAREhMUFRYXisHxdzEVDozKCUujbW0JYrJJApYrKY96ySVsYunoYQs03zw8joZHgKlyBBRwdkAEcjAHSqnPrqIq"})",
         knownPassphrase, Kind::notABackup},
    };
    for (const auto& c : late) {
        SCOPED_TRACE(c.name);
        const auto error = backupError([&] { ConfigBackup::open(c.file, c.passphrase); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.expected);
        EXPECT_EQ(error->what(), c.expected == Kind::notABackup ? notABackup : wrongPassphrase);
    }
}

TEST(ConfigBackup, opensAFileOfExactlyTheSizeLimit) {
    // JSON allows whitespace after the closing brace, so padding with spaces changes the size and
    // nothing else. One more space gives the oversized case that is refused above.
    const std::string file = knownFile + std::string(detail::maximumBackupFileBytes - knownFile.size(), ' ');
    EXPECT_NO_THROW(ConfigBackup::open(file, knownPassphrase));
}

TEST(ConfigBackup, passesACancelledDerivationOnUnchanged) {
    std::stop_source stopped;
    stopped.request_stop();
    // The passphrase is wrong as well, but the cancellation comes first. If open turned it into a
    // BackupError, a user who cancelled would be told that the passphrase was wrong.
    EXPECT_THROW(withCancellationScope(stopped.get_token(), [] { ConfigBackup::open(knownFile, "anything"); }),
                 CancellationError);
}

TEST(ConfigBackup, countsThePassphraseMinimumInUserPerceivedCharacters) {
    // The decomposed letters are 14 code points in 21 bytes, the flags 14 in 56. A family is three
    // emoji held together by two joiners, so seven of them are 35 code points in 126 bytes.
    // Counting bytes or code points would let all three through. The last family is split over
    // adjacent literals, which the compiler joins again.
    struct Case {
        const char* name;
        std::string passphrase;
    };
    // Each is short by characters however many bytes or code points it has.
    const std::vector<Case> tooShort{
        {"seven letters", "sevenxx"},
        {"empty", ""},
        {"seven accented letters, decomposed", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"},
        {"seven family emoji", "👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩"
                               "‍"
                               "👧"},
        {"seven flags", "🇩🇪🇫🇷🇯🇵🇧🇷🇨🇦🇮🇳🇰🇪"},
    };
    // With the stop already requested, seal has to check the length before it derives a key;
    // otherwise a CancellationError would come out instead of passphraseTooShort.
    std::stop_source stopped;
    stopped.request_stop();
    for (const auto& c : tooShort) {
        SCOPED_TRACE(c.name);
        const auto error = backupError(
            [&] { withCancellationScope(stopped.get_token(), [&] { ConfigBackup::seal({}, c.passphrase); }); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::passphraseTooShort);
        EXPECT_STREQ(error->what(), "Use a passphrase of at least 8 characters.");
    }

    // Eight characters of several bytes each are enough, neither trimmed nor normalised on the way.
    const std::string eight = "👨‍👩‍👧e\u0301🇩🇪 ßü 漢";
    // The eight are the family, the accented e, the flag, a space, ß, ü, another space and 漢, so
    // spaces count too.
    const std::string file = ConfigBackup::seal({}, eight);
    EXPECT_EQ(ConfigBackup::open(file, eight), ConfigBackup::Contents{});
}

// Three accounts: two with secrets (one of them only a primary), one without any entry.
ConfigBackup::Contents sampleContents() {
    ConfigBackup::Contents contents;
    const auto account = [](const char* id, ProviderID provider, std::string label, double createdAt) {
        AccountConfig config;
        config.id = *UUID::fromString(id);
        config.providerID = provider;
        config.label = std::move(label);
        // The dates used here have fractions such as .125, .25, .5 and .75, which a double holds
        // exactly. They can therefore be compared as text in the plaintext and as equal values
        // after reading.
        config.createdAt = Date{createdAt};
        return config;
    };
    contents.config.accounts = {
        account("0A1B2C3D-0000-4000-8000-000000000001", ProviderID::stripe, "Shop", 787654321.125),
        account("0A1B2C3D-0000-4000-8000-000000000002", ProviderID::openrouter, "Lab \"β\"", -0.5),
        account("FFFFFFFF-0000-4000-8000-000000000003", ProviderID::stripe, "Spare", 1.0),
    };
    contents.config.display.spendWindow = SpendWindow::fixed(Date{787000000.25}, Date{787600000.75});
    contents.config.launchAtLogin = true;
    // The second account is entered before the first on purpose of order: secrets is a map keyed
    // by id, so the sealed array comes out sorted by id whatever the order of insertion.
    contents.secrets[contents.config.accounts[1].id] = {"sk-second\n\"quoted\"", std::nullopt};
    contents.secrets[contents.config.accounts[0].id] = {"sk-first", "whsec-first"};
    return contents;
}

TEST(ConfigBackup, sealsAStableFileWithFixedSaltAndNonceThatOpensToEqualContents) {
    const ConfigBackup::Contents contents = sampleContents();
    const detail::BackupRandomness fixed{bytesFrom(0x40, 16), bytesFrom(0x70, 12)};
    const std::string file = ConfigBackup::seal(contents, knownPassphrase, fixed);
    // With salt and nonce given, nothing random is left, so the same contents must give the same
    // bytes.
    EXPECT_EQ(ConfigBackup::seal(contents, knownPassphrase, fixed), file);
    EXPECT_EQ(ConfigBackup::open(file, knownPassphrase), contents);

    // The plaintext form: keys unsorted, dates as seconds since 2001 with their fraction, ids in upper case,
    // and the secrets as an array of id, secrets, id, secrets.
    const std::string plaintext(detail::openBackupPlaintext(file, knownPassphrase).view());
    // rfind with position 0 tests the start of the text alone and does not search further on.
    EXPECT_EQ(
        plaintext.rfind(
            R"({"config":{"schemaVersion":2,"syncVersion":0,"accounts":[{"id":"0A1B2C3D-0000-4000-8000-000000000001",)",
            0),
        0u);
    EXPECT_NE(plaintext.find(R"("createdAt":787654321.125)"), std::string::npos);
    EXPECT_NE(plaintext.find(R"("createdAt":-0.5)"), std::string::npos);
    EXPECT_NE(plaintext.find("787000000.25"), std::string::npos);
    EXPECT_NE(plaintext.find("787600000.75"), std::string::npos);
    // One of the secrets contains a line break. Finding none in the plaintext shows that it was
    // escaped, and that the JSON is written without pretty printing.
    EXPECT_EQ(plaintext.find('\n'), std::string::npos);
    // The third account has no secrets and does not appear in the array, and a missing secondary
    // is left out rather than written as null.
    const std::string secrets = R"(,"launchAtLogin":true},"secrets":["0A1B2C3D-0000-4000-8000-000000000001",)"
                                R"({"primary":"sk-first","secondary":"whsec-first"},)"
                                R"("0A1B2C3D-0000-4000-8000-000000000002",{"primary":"sk-second\n\"quoted\""}]})";
    // Without this check a shorter plaintext would make the subtraction below wrap around and
    // substr throw.
    ASSERT_GE(plaintext.size(), secrets.size());
    EXPECT_EQ(plaintext.substr(plaintext.size() - secrets.size()), secrets);
}

TEST(ConfigBackup, sealsWithFreshSaltAndNonceEachTime) {
    const std::string first = ConfigBackup::seal({}, knownPassphrase);
    const std::string second = ConfigBackup::seal({}, knownPassphrase);
    // Decoding just the envelope turns salt and sealed from Base64 into raw bytes, so the sizes
    // and offsets below count bytes.
    const auto envelope = [](const std::string& file) { return JSONDecoder().decode<ConfigBackup::Envelope>(file); };
    const ConfigBackup::Envelope a = envelope(first);
    const ConfigBackup::Envelope b = envelope(second);
    EXPECT_EQ(first.rfind(R"({"format":"tallywick-backup","version":1,"rounds":600000,"salt":")", 0), 0u);
    EXPECT_EQ(a.salt.size(), 16u);
    EXPECT_NE(a.salt, b.salt);
    // Only the leading 12 bytes, the nonce, are compared. The rest would differ anyway, since a
    // different salt gives a different key.
    EXPECT_NE(a.sealed.substr(0, 12), b.sealed.substr(0, 12));
    EXPECT_EQ(ConfigBackup::open(second, knownPassphrase), ConfigBackup::Contents{});
}

TEST(ConfigBackupContents, readsIdsInEitherCaseAndKeepsTheLaterOfARepeatedId) {
    JSONDecoder decoder;
    // Backup contents store dates as plain numbers, so a decoder used directly on them needs this
    // strategy to read 1.5 as Date{1.5}.
    decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::deferredToDate;
    const auto contents = decoder.decode<ConfigBackup::Contents>(
        R"({"config":{"accounts":[{"id":"0a1b2c3d-0000-4000-8000-00000000000a","providerID":"stripe","createdAt":1.5}]},)"
        R"("secrets":["0a1b2c3d-0000-4000-8000-00000000000a",{"primary":"old","secondary":"kept?"},)"
        R"("0A1B2C3D-0000-4000-8000-00000000000A",{"primary":"new","secondary":null},)"
        R"("0A1B2C3D-0000-4000-8000-00000000000B",{}]})");
    const UUID a = *UUID::fromString("0A1B2C3D-0000-4000-8000-00000000000A");
    const UUID b = *UUID::fromString("0A1B2C3D-0000-4000-8000-00000000000B");
    ASSERT_EQ(contents.config.accounts.size(), 1u);
    EXPECT_EQ(contents.config.accounts[0].id, a);
    EXPECT_EQ(contents.config.accounts[0].createdAt, Date{1.5});
    // The later entry replaces the earlier one whole: its null secondary wins over "kept?" instead
    // of being filled in from it. The second id belongs to no account and has an empty entry, and
    // is kept all the same.
    EXPECT_EQ(contents.secrets, (std::map<UUID, ConfigBackup::Secrets>{{a, {"new", std::nullopt}}, {b, {}}}));
}

TEST(ConfigBackupContents, refusesMalformedContents) {
    // The id without hyphens has all 32 hex digits, so only the hyphenated form is accepted. The
    // ISO date is the form config.json uses, which means that the two formats cannot be read in
    // each other's place.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"odd number of elements", R"({"config":{},"secrets":["0A1B2C3D-0000-4000-8000-00000000000A"]})"},
        {"secrets as an object", R"({"config":{},"secrets":{}})"},
        {"id as a number", R"({"config":{},"secrets":[1,{}]})"},
        {"id not a UUID", R"({"config":{},"secrets":["0A1B2C3D00004000800000000000000A",{}]})"},
        {"secrets entry as text", R"({"config":{},"secrets":["0A1B2C3D-0000-4000-8000-00000000000A","x"]})"},
        {"secret as a number", R"({"config":{},"secrets":["0A1B2C3D-0000-4000-8000-00000000000A",{"primary":5}]})"},
        {"no secrets", R"({"config":{}})"},
        {"no config", R"({"secrets":[]})"},
        {"config null", R"({"config":null,"secrets":[]})"},
        {"unknown provider",
         R"({"config":{"accounts":[{"id":"0A1B2C3D-0000-4000-8000-00000000000A","providerID":"nope"}]},"secrets":[]})"},
        {"ISO date where a number belongs",
         R"({"config":{"accounts":[{"id":"0A1B2C3D-0000-4000-8000-00000000000A","providerID":"stripe","createdAt":"2026-01-01T00:00:00Z"}]},"secrets":[]})"},
    };
    JSONDecoder decoder;
    decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::deferredToDate;
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // The decoder reports these as DecodingError. ConfigBackup::open turns such a failure into
        // notABackup, as the sealed file with a bad id shows.
        EXPECT_THROW(decoder.decode<ConfigBackup::Contents>(text), DecodingError);
    }
}

} // namespace
} // namespace tw
