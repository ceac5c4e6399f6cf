// Keyring failures as the user reads them, on real session buses: none at all, one that refuses
// connections, one without a keyring, a locked keyring whose prompt is dismissed, a keyring that
// goes away mid-session, and a service that refuses in words of its own. Each client runs in a
// process of its own (see PrivateKeyringBus.hpp).
#include "PrivateKeyringBus.hpp"

#include "Support/OnPath.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::KeyringProbe;
using test::PrivateKeyringBus;

const std::string kService = "com.orvane.tallywick.failures";
const std::string kNoKeyring = "error unexpectedStatus -25291 No keyring is running, so Tallywick cannot keep keys. "
                               "Start your desktop's keyring (GNOME Keyring or KWallet), then try again.";
const std::string kNoBus = "error unexpectedStatus -25291 Tallywick cannot reach the session bus, so it cannot reach "
                           "your keyring. Start Tallywick from your desktop session, then try again.";
const std::string kDismissed = "error unexpectedStatus -128 Your keyring stayed locked because its unlock prompt was "
                               "dismissed or could not be shown. Unlock your keyring when it asks, then try again.";

std::string deniedFor(const std::string& reference) {
    return "error accessDenied 0 Keyring access denied for " + reference +
           ": the keyring stayed locked because its unlock prompt was dismissed or could not be shown. Unlock your "
           "keyring when it asks, then retry.";
}

// Every kind of call, each answered with `expected`.
void expectEveryCallAnswers(KeyringProbe& probe, const std::string& expected) {
    for (const char* command : {"write tallywick.a secret", "read tallywick.a 0", "read tallywick.a 1",
                                "delete tallywick.a", "foreign Other-Program 1"}) {
        EXPECT_EQ(probe.ask(command), expected) << command;
    }
}

class KeyringFailures : public test::PrivateKeyringBusTest {};

TEST_F(KeyringFailures, aBusWithoutASecretServiceSaysNoKeyringIsRunning) {
    KeyringProbe probe(bus_->address(), kService);
    expectEveryCallAnswers(probe, kNoKeyring);
    EXPECT_EQ(probe.finish(), 0);
}

TEST_F(KeyringFailures, aBusOutOfReachSaysSoWhetherItRefusesOrIsNotThere) {
    // A socket that is bound but never listens refuses every connection.
    test::TempDirectory folder;
    const std::string refusing = (folder / "refusing").string();
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, refusing.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (const std::string& bus : {"unix:path=" + refusing, "unix:path=" + (folder / "nothing").string()}) {
        SCOPED_TRACE(bus);
        KeyringProbe probe(bus, kService);
        expectEveryCallAnswers(probe, kNoBus);
        EXPECT_EQ(probe.finish(), 0);
    }
    close(socketFd);
}

TEST_F(KeyringFailures, aLockedKeyringAsksForAnUnlockAndADismissedPromptChangesNothing) {
    bus_->startKeyring();
    {
        KeyringProbe probe(bus_->address(), kService);
        ASSERT_EQ(probe.ask("write tallywick.kept first"), "ok");
        bus_->lockDefaultCollection();

        // A read that may not prompt says the keyring is locked and what to do.
        EXPECT_EQ(probe.ask("read tallywick.kept 0"),
                  "error ownershipRequired 0 This key is in a locked keyring, so it cannot be read without your "
                  "approval. Unlock your keyring when it asks, then refresh.");
        // This bus has no prompter, so every unlock prompt ends dismissed, as a user's "Cancel" does.
        EXPECT_EQ(probe.ask("read tallywick.kept 1"), deniedFor("tallywick.kept"));
        EXPECT_EQ(probe.ask("write tallywick.kept second"), deniedFor("tallywick.kept"));
        EXPECT_EQ(probe.ask("write tallywick.new value"), kDismissed);
        EXPECT_EQ(probe.ask("delete tallywick.kept"), kDismissed);
        EXPECT_EQ(probe.finish(), 0);
    }
    bus_->unlockDefaultCollection();
    KeyringProbe after(bus_->address(), kService);
    EXPECT_EQ(after.ask("read tallywick.kept 0"), "ok first");
    EXPECT_EQ(after.ask("read tallywick.new 0"), "ok -");
    EXPECT_EQ(after.finish(), 0);
}

TEST_F(KeyringFailures, aKeyringThatVanishesMidSessionLeavesAClearSentenceAndNothingHalfStored) {
    bus_->startKeyring();
    {
        KeyringProbe probe(bus_->address(), kService);
        ASSERT_EQ(probe.ask("write tallywick.before kept"), "ok");
        bus_->stopKeyring();
        EXPECT_EQ(probe.ask("write tallywick.after lost"), kNoKeyring);
        EXPECT_EQ(probe.ask("read tallywick.before 0"), kNoKeyring);
        EXPECT_EQ(probe.ask("delete tallywick.before"), kNoKeyring);
        EXPECT_EQ(probe.finish(), 0);
    }
    // The same keyring, started again: what was stored is there, what failed left no trace.
    bus_->startKeyring();
    KeyringProbe after(bus_->address(), kService);
    EXPECT_EQ(after.ask("read tallywick.before 0"), "ok kept");
    EXPECT_EQ(after.ask("read tallywick.after 0"), "ok -");
    EXPECT_EQ(after.finish(), 0);
}

// Whatever the service says in refusing, its words may quote a stored secret (another item's, which
// no call could blank), so every refusal, a write's as much as a read's or a delete's, is told by its
// kind alone.
TEST_F(KeyringFailures, aRefusalIsToldByItsKindAndNeverInTheServicesWords) {
    const std::string prefix = "error unexpectedStatus -25291 The keyring refused the request";
    // Passwords and Keys is named only where it is installed.
    const std::string advice = test::onPath("seahorse")
                                   ? " Check the keyring in Passwords and Keys, then try again."
                                   : " Check that your keyring is running and unlocked, then try again.";
    struct Case {
        std::string name;
        std::string errorName;
        std::string message;
    };
    const std::vector<Case> cases{
        {"a refusal in plain words", "org.freedesktop.DBus.Error.AccessDenied",
         "Access to the default collection is not permitted"},
        {"an error name of the service's own", "org.example.Keyring.Error.Refused", "Refused by policy!"},
        {"control characters and line breaks", "org.example.Keyring.Error.Refused",
         "first line\r\nsecond\x1b[2J line\x07\tend"},
        {"a stored secret in the message", "org.example.Keyring.Error.Refused", "other item holds QuotedKey7Zx"},
        {"10 KiB of text", "org.example.Keyring.Error.Refused", std::string(10 * 1024, 'w')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::RefusingSecretService refusing(*bus_, c.errorName, c.message);
        KeyringProbe probe(bus_->address(), kService);
        for (const char* command : {"write tallywick.a secret", "read tallywick.a 1", "delete tallywick.a"}) {
            EXPECT_EQ(probe.ask(command), prefix + "." + advice) << command;
        }
        EXPECT_EQ(probe.finish(), 0);
    }
}

// The keyring asks for a password for a new keyring when none exists yet. Dismissed, or impossible
// to show because no prompter answers, it ends in the keyring's own sentence, never the service's
// words about the collection it meant to create; and nothing is stored.
TEST_F(KeyringFailures, aDismissedPromptToCreateTheKeyringSaysSoInTheKeyringsWords) {
    const std::string notCreated =
        "error unexpectedStatus -128 Tallywick could not keep the key because no keyring exists yet, and the prompt to "
        "create one was dismissed or could not be shown. Try again and choose a password for the new keyring when it "
        "asks; if no prompt appears, create a keyring with your desktop's keyring manager first.";
    bus_->startKeyring(false);
    {
        KeyringProbe probe(bus_->address(), kService);
        EXPECT_EQ(probe.ask("write tallywick.a no-prompter-secret"), notCreated);
        EXPECT_EQ(probe.finish(), 0);
    }
    {
        const test::DismissingPrompter prompter(*bus_);
        KeyringProbe probe(bus_->address(), kService);
        EXPECT_EQ(probe.ask("write tallywick.a dismissed-secret"), notCreated);
        EXPECT_GE(prompter.dismissed(), 1);
        EXPECT_EQ(probe.ask("read tallywick.a 0"), "ok -");
        EXPECT_EQ(probe.finish(), 0);
    }
}

} // namespace
} // namespace tw
