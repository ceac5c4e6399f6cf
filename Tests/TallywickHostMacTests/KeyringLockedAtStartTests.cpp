// A keyring that is locked from its start: gnome-keyring started again over the keyring file of an
// earlier start, without its password, loads the login keyring locked from disk, as after an
// automatic login. Its stored keys are still found: a read that may prompt unlocks and reads, one
// that may not says the keyring is locked, and a key pasted again replaces the one stored.
#include "PrivateKeyringBus.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw {
namespace {

using test::KeyringProbe;

const std::string kService = "com.orvane.tallywick.locked-at-start";
const std::string kLocked = "error ownershipRequired 0 This key is in a locked keyring, so it cannot be read without "
                            "your approval. Unlock your keyring when it asks, then refresh.";

class KeyringLockedAtStart : public test::PrivateKeyringBusTest {
protected:
    // Stores "first" under tallywick.kept through the probe, then starts the keyring again locked
    // from disk. The probe lives on across the restart, as the program does, so its next call finds
    // the keyring it had a session with gone and opens one on the new keyring.
    void storeAndRestartLocked() {
        bus_->startKeyring();
        probe_ = std::make_unique<KeyringProbe>(bus_->address(), kService);
        ASSERT_EQ(probe_->ask("write tallywick.kept first"), "ok");
        bus_->stopKeyring();
        bus_->startKeyring(false);
    }

    std::unique_ptr<KeyringProbe> probe_;
};

TEST_F(KeyringLockedAtStart, aStoredKeyReadsLockedWithoutAPromptAndUnlocksWithOne) {
    ASSERT_NO_FATAL_FAILURE(storeAndRestartLocked());
    KeyringProbe& probe = *probe_;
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
    ASSERT_NO_FATAL_FAILURE(storeAndRestartLocked());
    KeyringProbe& probe = *probe_;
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
