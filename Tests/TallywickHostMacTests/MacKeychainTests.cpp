// The keychain adapter against a private Secret Service, including concurrent changes to one item.
#include "MacKeychain.hpp"

#include "SecretServiceSession.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/OnPath.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::SecretServiceSession;
using namespace std::chrono_literals;

// The result holds the characters alone, with no terminating null, so it compares equal to data
// that a foreign read returns.
std::vector<uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Runs `fn` and returns the KeychainError it throws, or fails.
std::optional<KeychainError> keychainErrorOf(const std::function<void()>& fn) {
    // Only KeychainError is caught. An exception of another type leaves this function and fails
    // the test by itself.
    try {
        fn();
    } catch (const KeychainError& error) {
        return error;
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so an empty optional still has to
    // be returned. A test that goes on to use the error checks it with ASSERT_TRUE first.
    ADD_FAILURE() << "no KeychainError was thrown";
    return std::nullopt;
}

// Each test works in its own service, so items of one test never meet another's.
class MacKeychainTest : public test::KeyringTest {
protected:
    // The service name ends in the name of the running test. GoogleTest has a current test only
    // while one is running, so the name cannot be built at namespace scope.
    void SetUp() override {
        KeyringTest::SetUp();
        service_ =
            std::string("com.orvane.tallywick.test.") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The adapter shares the fixture's logger, which lets a test look at the lines that its
        // own calls produced.
        keychain_ = std::make_unique<MacKeychain>(service_, logger_);
    }

    // Only the messages of the "keychain" category are kept. The level is left out, so tests that
    // care about it ask the logger directly.
    std::vector<std::string> keychainLines() const {
        std::vector<std::string> out;
        for (const auto& line : logger_->lines("keychain")) {
            out.push_back(line.message);
        }
        return out;
    }
    // The one timing line that starts with `prefix`; its time part must be "<digits>ms".
    void expectTimingLine(const std::string& prefix) const {
        // The search stops at the first match, so a prefix has to be long enough to pick out one
        // call. With the prefix "read a: ok in " and the line "read a: ok in 3ms", the rest that
        // gets checked is "3ms".
        for (const auto& line : keychainLines()) {
            if (line.starts_with(prefix)) {
                const std::string rest = line.substr(prefix.size());
                // PROMPTED is accepted because a successful call of 250 ms or more can carry that
                // mark. A slow machine must not fail a test that is about the status. ASSERT_TRUE
                // returns from the function on failure, which is possible only because it returns
                // void.
                ASSERT_TRUE(rest.ends_with("ms") || rest.ends_with("ms PROMPTED")) << line;
                return;
            }
        }
        // Reached only when no line matched, since a match returns from inside the loop.
        ADD_FAILURE() << "no line starting with \"" << prefix << "\"";
    }

    std::string service_;
    // Created by its initialiser, so it already exists when SetUp hands it to the adapter.
    std::shared_ptr<test::CapturingLogger> logger_ = std::make_shared<test::CapturingLogger>();
    std::unique_ptr<MacKeychain> keychain_;
};

// The label is looked up by schema, service and account, past the adapter, so the test sees what
// was stored and not what the adapter reports.
TEST_F(MacKeychainTest, firstWriteCreatesALabelledItemAndLaterWritesReplaceItsValue) {
    keychain_->write("tallywick.one", "first");
    EXPECT_EQ(SecretServiceSession::label(SecItem::schemaName(), service_, "tallywick.one"),
              "Tallywick: tallywick.one");
    keychain_->write("tallywick.one", "second");
    EXPECT_EQ(keychain_->read("tallywick.one", false), "second");
    // Reading "second" alone would not rule out a leftover "first" beside it. The count of one
    // does.
    EXPECT_EQ(SecretServiceSession::itemCount(SecItem::schemaName(), service_, "tallywick.one"), 1u);
}

// Two items for one account, as an earlier build that did not find a locked item left them: the next
// write keeps one, holding the new key, and a removal leaves none.
TEST_F(MacKeychainTest, anAccountWithTwoItemsKeepsOneAfterAWriteAndNoneAfterARemoval) {
    // The items are put in past the adapter, because its own write replaces an existing value and
    // would never leave two.
    for (const char* old : {"old-1", "old-2"}) {
        SecretServiceSession::addBeside(SecItem::schemaName(), service_, "tallywick.twice", old);
    }
    // This checks the setup. Without two items at the start, the counts below would prove nothing,
    // so the test stops here if they are missing.
    ASSERT_EQ(SecretServiceSession::itemCount(SecItem::schemaName(), service_, "tallywick.twice"), 2u);
    keychain_->write("tallywick.twice", "new");
    EXPECT_EQ(SecretServiceSession::itemCount(SecItem::schemaName(), service_, "tallywick.twice"), 1u);
    EXPECT_EQ(keychain_->read("tallywick.twice", false), "new");

    // The item holding "new" and this one make two again. A removal that stopped after the first
    // match would leave a count of 1.
    SecretServiceSession::addBeside(SecItem::schemaName(), service_, "tallywick.twice", "old-3");
    keychain_->delete_("tallywick.twice");
    EXPECT_EQ(SecretServiceSession::itemCount(SecItem::schemaName(), service_, "tallywick.twice"), 0u);
    EXPECT_EQ(keychain_->read("tallywick.twice", false), std::nullopt);
}

TEST_F(MacKeychainTest, writingAnExistingItemKeepsItsOwnLabel) {
    // An item whose label differs from the one a creation would give shows that the write replaced
    // the value in place rather than re-creating the item.
    const std::vector<uint8_t> old = bytes("old");
    // The item is added through SecItem directly, because a write by the adapter would give it the
    // label "Tallywick: tallywick.two".
    ASSERT_EQ(SecItem::add({service_, "tallywick.two"}, "Named by hand", old), errSecSuccess);
    keychain_->write("tallywick.two", "new");
    EXPECT_EQ(keychain_->read("tallywick.two", true), "new");
    EXPECT_EQ(SecretServiceSession::label(SecItem::schemaName(), service_, "tallywick.two"), "Named by hand");
}

// One read misses and one finds its item, which gives one timing line for each outcome. Neither
// outcome may log above debug level.
TEST_F(MacKeychainTest, readsAreTimedAndMissingItemsAreAbsent) {
    EXPECT_EQ(keychain_->read("tallywick.none", false), std::nullopt);
    keychain_->write("tallywick.some", "value");
    EXPECT_EQ(keychain_->read("tallywick.some", true), "value");
    expectTimingLine("read tallywick.none: not found in ");
    expectTimingLine("read tallywick.some: ok in ");
    for (const auto& line : logger_->lines("keychain")) {
        EXPECT_EQ(line.level, LogLevel::debug) << line.message;
    }
    // Writes are not timed.
    EXPECT_EQ(keychainLines().size(), 2u);
}

// Removal can be repeated: it accepts an item that is already gone as well as an account that was
// never written.
TEST_F(MacKeychainTest, deleteRemovesTheItemAndAMissingItemIsNoError) {
    keychain_->write("tallywick.gone", "value");
    keychain_->delete_("tallywick.gone");
    EXPECT_EQ(keychain_->read("tallywick.gone", false), std::nullopt);
    EXPECT_NO_THROW(keychain_->delete_("tallywick.gone"));
    EXPECT_NO_THROW(keychain_->delete_("tallywick.never"));
}

TEST_F(MacKeychainTest, aSecretThatIsNotUTF8IsRefusedAndNothingIsStored) {
    // The byte 0xff cannot occur anywhere in UTF-8, so this text is invalid from its first byte.
    // The explicit length makes the string exactly two bytes long.
    const auto error = keychainErrorOf([&] { keychain_->write("tallywick.bad", std::string("\xff\xfe", 2)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, KeychainError::encodingFailed());
    EXPECT_EQ(SecretServiceSession::itemCount(SecItem::schemaName(), service_, "tallywick.bad"), 0u);
}

// Both items have to be stored before lock(), since the test needs them present but closed. The
// foreign one lies under another schema and a service name of its own.
TEST_F(MacKeychainTest, aLockedKeyringIsNeverOpenedWithoutInteraction) {
    keychain_->write("tallywick.locked", "value");
    SecretServiceSession::storeForeign("org.example.Assistant", service_ + ".foreign", "me", bytes("grant"));
    lock();

    auto error = keychainErrorOf([&] { (void)keychain_->read("tallywick.locked", false); });
    ASSERT_TRUE(error);
    // One locked keyring gives two different errors. A read of our own item reports
    // ownershipRequired with the account, while the foreign read below reports interactionRequired
    // with the service.
    EXPECT_EQ(*error, KeychainError::ownershipRequired("tallywick.locked"));
    expectTimingLine("read tallywick.locked: needs approval in ");

    // The foreign probe sees the item without opening anything, then stops short of the data.
    error = keychainErrorOf([&] { (void)keychain_->readForeign(service_ + ".foreign", "me", false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, KeychainError::interactionRequired(service_ + ".foreign"));
    // Checked last, so it covers both calls: neither of them may have unlocked the collection on
    // the way to its error.
    EXPECT_TRUE(SecretServiceSession::defaultCollectionLocked());
}

TEST_F(MacKeychainTest, reissueReturnsFalseForNothingAndStoresASecretAgainUnchanged) {
    // With nothing stored there is nothing to write back, and the count below shows that no empty
    // item was created in its place.
    EXPECT_FALSE(keychain_->reissue("tallywick.empty"));
    EXPECT_EQ(SecretServiceSession::itemCount(SecItem::schemaName(), service_, "tallywick.empty"), 0u);

    keychain_->write("tallywick.kept", "the secret");
    EXPECT_TRUE(keychain_->reissue("tallywick.kept"));
    EXPECT_EQ(keychain_->read("tallywick.kept", false), "the secret");
    EXPECT_EQ(SecretServiceSession::itemCount(SecItem::schemaName(), service_, "tallywick.kept"), 1u);
    // The list covers the whole test, so a count of one also shows that the plain write and the
    // reissue that found nothing logged no info line.
    const auto infos = logger_->lines(LogLevel::info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].message, "reissued tallywick.kept under the current signature");
}

TEST_F(MacKeychainTest, foreignReadsFindAnotherProgramsItem) {
    // A service other than the one keychain_ works in, so the item can be reached only by naming
    // it in a foreign read.
    const std::string other = service_ + ".other";
    // Passing no account matches on the service alone. While the item is missing, the answer is
    // nullopt with or without interaction, and no error is thrown.
    EXPECT_EQ(keychain_->readForeign(other, std::nullopt, false), std::nullopt);
    EXPECT_EQ(keychain_->readForeign(other, std::nullopt, true), std::nullopt);

    SecretServiceSession::storeForeign("org.example.Assistant", other, "someone", bytes("{\"token\":\"t\"}"));
    auto error = keychainErrorOf([&] { (void)keychain_->readForeign(other, std::nullopt, false); });
    ASSERT_TRUE(error);
    // The keyring is not locked in this test. A foreign read without interaction still reports
    // that the item exists and withholds its data.
    EXPECT_EQ(*error, KeychainError::interactionRequired(other));
    EXPECT_EQ(keychain_->readForeign(other, std::nullopt, true), bytes("{\"token\":\"t\"}"));
    EXPECT_EQ(keychain_->readForeign(other, "someone", true), bytes("{\"token\":\"t\"}"));
    // A named account narrows the search, so another account under the same service counts as
    // absent.
    EXPECT_EQ(keychain_->readForeign(other, "somebody-else", true), std::nullopt);
    // The probe and the data read are timed as separate steps. A probe that finds the item logs
    // "ok" even when the call then ends in interactionRequired, and only calls that allow
    // interaction get as far as the "read foreign" line.
    expectTimingLine("probe foreign " + other + ": not found in ");
    expectTimingLine("probe foreign " + other + ": ok in ");
    expectTimingLine("read foreign " + other + ": ok in ");
    // Our own reads do not see the other program's item.
    MacKeychain sameService(other, logger_);
    // Service and account both match the stored item here. The schema is what keeps the two
    // programs apart.
    EXPECT_EQ(sameService.read("someone", true), std::nullopt);
}

// --- The status tables, which a real keyring cannot produce every status of. ---

TEST(MacKeychainStatus, readMapsEachStatusAsTheStoreRequires) {
    // The kinds value and absent are returned results, absent being nullopt. The other three are
    // errors that must be thrown.
    enum class Expect { value, absent, ownership, denied, unexpected };
    struct Case {
        OSStatus status;
        bool allowInteraction;
        std::optional<std::vector<uint8_t>> data;
        Expect expect;
    };
    // Interaction changes the meaning of errSecAuthFailed: without it the item needs approval
    // (ownership), with it the user was asked and access is denied. errSecInteractionNotAllowed
    // means ownership in both cases. A success with missing or undecodable data counts as absent,
    // not as an error.
    const std::vector<Case> cases = {
        {errSecSuccess, false, bytes("key"), Expect::value},
        {errSecSuccess, false, std::vector<uint8_t>{0xc3, 0x28}, Expect::absent}, // not UTF-8
        {errSecSuccess, true, std::nullopt, Expect::absent},
        {errSecItemNotFound, false, std::nullopt, Expect::absent},
        {errSecInteractionNotAllowed, false, std::nullopt, Expect::ownership},
        {errSecInteractionNotAllowed, true, std::nullopt, Expect::ownership},
        {errSecAuthFailed, false, std::nullopt, Expect::ownership},
        {errSecAuthFailed, true, std::nullopt, Expect::denied},
        {errSecUserCanceled, true, std::nullopt, Expect::denied},
        {errSecNotAvailable, false, std::nullopt, Expect::unexpected},
        {errSecNoAccessForItem, true, std::nullopt, Expect::unexpected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " interaction " << c.allowInteraction);
        // The outcome is either a result or an error. Both are kept outside the try block so that
        // the switch can check whichever the row expects.
        std::optional<std::string> result;
        std::optional<KeychainError> error;
        try {
            result = detail::keychainReadResult(c.status, c.data, "ref", c.allowInteraction);
        } catch (const KeychainError& e) {
            error = e;
        }
        switch (c.expect) {
        case Expect::value:
            EXPECT_EQ(result, "key");
            break;
        case Expect::absent:
            // A thrown error would leave the result empty too, so absence is proven only by
            // checking that nothing was thrown.
            EXPECT_FALSE(error);
            EXPECT_EQ(result, std::nullopt);
            break;
        case Expect::ownership:
            // Comparing the optional with a plain error also fails when it is empty, so a missing
            // throw is caught here and in the two cases below.
            EXPECT_EQ(error, KeychainError::ownershipRequired("ref"));
            break;
        case Expect::denied:
            EXPECT_EQ(error, KeychainError::accessDenied("ref"));
            break;
        case Expect::unexpected:
            EXPECT_EQ(error, KeychainError::unexpectedStatus(c.status));
            break;
        }
    }
}

// The mapping differs from that of our own reads: errSecNoAccessForItem is a denial here but an
// unexpected status there, and a cancelled prompt is a denial in both. Errors name the service
// instead of the account.
TEST(MacKeychainStatus, foreignDataReadMapsEachStatus) {
    struct Case {
        OSStatus status;
        std::optional<KeychainError> error;
    };
    const std::vector<Case> cases = {
        {errSecInteractionNotAllowed, KeychainError::interactionRequired("svc")},
        {errSecAuthFailed, KeychainError::accessDenied("svc")},
        {errSecUserCanceled, KeychainError::accessDenied("svc")},
        {errSecNoAccessForItem, KeychainError::accessDenied("svc")},
        {errSecNotAvailable, KeychainError::unexpectedStatus(errSecNotAvailable)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const auto error = keychainErrorOf([&] { (void)detail::keychainForeignReadResult(c.status, {}, "svc"); });
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(detail::keychainForeignReadResult(errSecSuccess, bytes("d"), "svc"), bytes("d"));
    // Success without data is treated like a missing item, as in our own reads.
    EXPECT_EQ(detail::keychainForeignReadResult(errSecSuccess, std::nullopt, "svc"), std::nullopt);
    EXPECT_EQ(detail::keychainForeignReadResult(errSecItemNotFound, std::nullopt, "svc"), std::nullopt);
}

// What the keyring layer learned words the unexpected status; the status itself stays the payload.
TEST(MacKeychainStatus, unexpectedStatusesAreWordedByTheFailureBehindThem) {
    using Kind = SecItem::Failure::Kind;
    using Reason = KeychainError::Reason;
    struct Case {
        OSStatus status;
        SecItem::Failure failure;
        Reason reason;
    };
    // The first three rows share one status and differ only in the failure, yet each gets its own
    // reason. The reason therefore cannot come from the number while a failure is known.
    const std::vector<Case> cases = {
        {errSecNotAvailable, {Kind::noService, ""}, Reason::noKeyring},
        {errSecNotAvailable, {Kind::noBus, "Could not connect: Connection refused"}, Reason::noSessionBus},
        {errSecNotAvailable, {Kind::refused, "Not today"}, Reason::refused},
        {errSecUserCanceled, {Kind::promptDismissed, ""}, Reason::promptDismissed},
        {errSecInteractionNotAllowed, {Kind::locked, ""}, Reason::locked},
        {errSecUserCanceled, {Kind::creationDismissed, ""}, Reason::creationDismissed},
        {errSecNotAvailable, {Kind::timedOut, ""}, Reason::timedOut},
        // Nothing learned: the number says what it can.
        {errSecNotAvailable, {}, Reason::noKeyring},
        {errSecUserCanceled, {}, Reason::promptDismissed},
        {errSecNoAccessForItem, {}, Reason::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " " << c.failure.message);
        const KeychainError error = detail::keychainUnexpectedStatus(c.status, c.failure);
        // The error on the right is built from the status alone and must still compare equal,
        // whatever failure the row carries.
        EXPECT_EQ(error, KeychainError::unexpectedStatus(c.status));
        EXPECT_EQ(error.reason(), c.reason);
        // A refusal's advice names Passwords and Keys only where it is installed.
        EXPECT_EQ(error.what(), std::string(KeychainError::unexpectedStatus(c.status, c.reason, c.failure.message,
                                                                            test::onPath("seahorse"))
                                                .what()));
    }
    // The read and the foreign read pass what they learned on.
    const SecItem::Failure noBus{Kind::noBus, ""};
    // By its number alone this status would give noKeyring, as the table shows. Getting
    // noSessionBus proves that the failure reached the error.
    EXPECT_EQ(
        keychainErrorOf([&] { (void)detail::keychainReadResult(errSecNotAvailable, {}, "r", false, noBus); })->reason(),
        Reason::noSessionBus);
    EXPECT_EQ(
        keychainErrorOf([&] { (void)detail::keychainForeignReadResult(errSecNotAvailable, {}, "s", noBus); })->reason(),
        Reason::noSessionBus);
}

TEST(MacKeychainStatus, timingLinesNameTheStatusAndMarkSlowCallsThatShowedAPromptAsPrompted) {
    struct Case {
        OSStatus status;
        std::chrono::nanoseconds elapsed;
        const char* line;
        // The defaults describe a call that showed a prompt and was answered, so only the rows
        // that differ from this spell the two flags out.
        bool timedOut = false;
        bool prompted = true;
    };
    // The mark needs 250 ms or more, a prompt and no timeout. Time is cut to whole milliseconds:
    // 249 ms and 999 us prints as 249ms and stays unmarked, while 250 ms is marked. A status
    // without wording of its own is printed as its number.
    const std::vector<Case> cases = {
        {errSecSuccess, 3ms, "read r: ok in 3ms"},
        {errSecItemNotFound, 0ms, "read r: not found in 0ms"},
        {errSecInteractionNotAllowed, 12ms, "read r: needs approval in 12ms"},
        {errSecAuthFailed, 1ms, "read r: auth failed in 1ms"},
        {errSecUserCanceled, 4000ms, "read r: user cancelled in 4000ms PROMPTED"},
        {errSecNoAccessForItem, 5ms, "read r: status -25243 in 5ms"},
        {errSecSuccess, 249ms + 999us, "read r: ok in 249ms"},
        {errSecSuccess, 250ms, "read r: ok in 250ms PROMPTED"},
        // A keyring that never answered kept nobody at a prompt.
        {errSecNotAvailable, 4001ms, "read r: timed out in 4001ms", true},
        // Slow without a prompt: a keyring that crashed mid-read, or one that answers late.
        {errSecNotAvailable, 900ms, "read r: status -25291 in 900ms", false, false},
        {errSecSuccess, 1200ms, "read r: ok in 1200ms", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::keychainTimingLine("read", "r", c.status, c.elapsed, c.timedOut, c.prompted), c.line);
    }
}

} // namespace
} // namespace tw
