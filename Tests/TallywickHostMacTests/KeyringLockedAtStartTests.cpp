// A keyring that is locked from its start: gnome-keyring started again over the keyring file of an
// earlier start, without its password, loads the login keyring locked from disk, as after an
// automatic login. Its stored keys are still found: a read that may prompt unlocks and reads, one
// that may not says the keyring is locked, and a key pasted again replaces the one stored.
#include "PrivateKeyringBus.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

using test::KeyringProbe;

const std::string kService = "com.orvane.tallywick.locked-at-start";
const std::string kLocked = "error ownershipRequired 0 This key is in a locked keyring, so it cannot be read without "
                            "your approval. Unlock your keyring when it asks, then refresh.";

class KeyringLockedAtStart : public test::PrivateKeyringBusTest {
protected:
    // Stores `kept` under tallywick.kept, then starts the keyring again locked from disk.
    void storeAndRestartLocked() {
        bus_->startKeyring();
        {
            KeyringProbe probe(bus_->address(), kService);
            ASSERT_EQ(probe.ask("write tallywick.kept first"), "ok");
            ASSERT_EQ(probe.finish(), 0);
        }
        bus_->stopKeyring();
        bus_->startKeyring(false);
    }
};

TEST_F(KeyringLockedAtStart, aStoredKeyReadsLockedWithoutAPromptAndUnlocksWithOne) {
    storeAndRestartLocked();
    KeyringProbe probe(bus_->address(), kService);
    // Found, and named locked: never taken for a key that is not there.
    EXPECT_EQ(probe.ask("read tallywick.kept 0"), kLocked);
    EXPECT_EQ(probe.ask("read tallywick.missing 0"), "ok -");
    {
        const test::UnlockingPrompter prompter(*bus_, "yes");
        EXPECT_EQ(probe.ask("read tallywick.kept 1"), "ok first");
        EXPECT_GE(prompter.answered(), 1);
    }
    EXPECT_EQ(probe.ask("read tallywick.kept 0"), "ok first");
    EXPECT_EQ(probe.finish(), 0);
}

TEST_F(KeyringLockedAtStart, aKeyPastedAgainReplacesTheStoredOneAndLeavesOneItem) {
    storeAndRestartLocked();
    KeyringProbe probe(bus_->address(), kService);
    {
        const test::UnlockingPrompter prompter(*bus_, "yes");
        EXPECT_EQ(probe.ask("write tallywick.kept second"), "ok");
    }
    EXPECT_EQ(probe.ask("read tallywick.kept 0"), "ok second");
    EXPECT_EQ(bus_->itemCount(kService, "tallywick.kept"), 1);
    // And once the keyring is locked again, a removal takes the one item away.
    bus_->lockDefaultCollection();
    {
        const test::UnlockingPrompter prompter(*bus_, "yes");
        EXPECT_EQ(probe.ask("delete tallywick.kept"), "ok");
    }
    EXPECT_EQ(bus_->itemCount(kService, "tallywick.kept"), 0);
    EXPECT_EQ(probe.finish(), 0);
}

} // namespace
} // namespace tw
