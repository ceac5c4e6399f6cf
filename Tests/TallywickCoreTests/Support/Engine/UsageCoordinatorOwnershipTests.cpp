// The usage coordinator's keychain ownership pass and key hints.
#include "TallywickCoreTests/Support/Engine/UsageCoordinatorHarness.hpp"

#include "Foundation/FileManager.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

using namespace test::coordinator;
using test::InMemoryKeychain;
using test::KeychainOperation;
using test::Reply;

// --- Keychain ownership and hints ----------------------------------------------------------------

TEST(UsageCoordinator, ownershipSummaryNamesOnlyNonZeroCounts) {
    struct Row {
        UsageCoordinator::OwnershipResult result;
        const char* summary;
    };
    // The four numbers are moved, already silent, empty and failed, in that order. Zero counts are
    // left out, so {0, 3, 1, 0} reads "3 already silent, 1 empty", and four zeros give "nothing to
    // do".
    const Row rows[] = {
        {{0, 0, 0, 0}, "nothing to do"},
        {{2, 0, 0, 0}, "moved 2"},
        {{0, 3, 1, 0}, "3 already silent, 1 empty"},
        {{1, 2, 3, 4}, "moved 1, 2 already silent, 3 empty, 4 failed"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.result.summary(), row.summary);
    }
}

TEST(UsageCoordinator, hintShowsTheLastFourCharactersOfLongKeysWithoutPrompting) {
    Harness h;
    // Eleven characters are too few for a hint; the same key with one more letter, stored further
    // down, has twelve and gives "ijkl".
    const auto account = h.add(ProviderID::replicate, "Pair", "abcdefghijk");
    // The last four characters take seven bytes in UTF-8, so a hint cut by bytes would split the
    // "ø". The expected "çødé" holds only if whole characters are counted.
    h.keychain->store(account.secondaryKeychainReference(), "secret-üñíçødé");
    EXPECT_FALSE(h.coordinator->storedSecretHint(account.id, false, *h.keychain));
    EXPECT_EQ(h.coordinator->storedSecretHint(account.id, true, *h.keychain), "çødé");
    h.keychain->store(account.keychainReference(), "abcdefghijkl");
    EXPECT_EQ(h.coordinator->storedSecretHint(account.id, false, *h.keychain), "ijkl");
    // The key is still long enough, so the empty hint that follows comes from the approval it now
    // needs: the lookup gives up instead of asking the user.
    h.keychain->requireApproval(account.keychainReference());
    EXPECT_FALSE(h.coordinator->storedSecretHint(account.id, false, *h.keychain));
    EXPECT_FALSE(h.coordinator->storedSecretHint(UUID(), false, *h.keychain));
    for (const auto& call : h.keychain->calls(KeychainOperation::read)) {
        EXPECT_FALSE(call.allowInteraction);
    }
}

TEST(UsageCoordinator, ownershipPassCopiesKeysThatNeedApprovalAndCountsItems) {
    Harness h;
    const auto owned = h.add(ProviderID::poe, "Owned", "owned-key");
    const auto old = h.add(ProviderID::replicate, "Old", "old-key");
    h.keychain->store(old.secondaryKeychainReference(), "old-second");
    h.keychain->requireApproval(old.keychainReference());
    h.keychain->requireApproval(old.secondaryKeychainReference());
    const auto halfMissing = h.add(ProviderID::replicate, "HalfMissing", "hm-key");
    h.keychain->requireApproval(halfMissing.keychainReference());
    // Refused fails halfway: its first item can be read and copied, then the read of its second is
    // answered with a cancel. The copy already made must be undone, so both items count as failed
    // and the account keeps its old references.
    const auto refused = h.add(ProviderID::replicate, "Refused", "r-key");
    h.keychain->store(refused.secondaryKeychainReference(), "r-second");
    h.keychain->requireApproval(refused.keychainReference());
    h.keychain->answer(KeychainOperation::read, refused.secondaryKeychainReference(), InMemoryKeychain::userCanceled);
    // Neither this account without a key nor the next one, whose provider has no implementation in
    // this build, adds to any count.
    h.add(ProviderID::claudeCode, "Local", std::nullopt);
    h.add(ProviderID::elevenlabs, "Unknown", "u-key");

    const auto result = h.coordinator->takeOwnershipOfStoredKeys(*h.keychain);
    // moved: Old's pair and HalfMissing's key; already silent: Owned; empty: HalfMissing's second;
    // failed: Refused's refused item and its undone copy.
    EXPECT_EQ(result, (UsageCoordinator::OwnershipResult{3, 1, 1, 2}));

    const AppConfig config = h.coordinator->config();
    // The account is read again from the config because the local old is a copy from before the
    // pass and still names the original items. The checks below use both: moved for the new items,
    // old for the ones left in place.
    const auto moved = *config.account(old.id);
    ASSERT_TRUE(moved.keychainReferenceOverride);
    EXPECT_EQ(h.keychain->stored(moved.keychainReference()), "old-key");
    EXPECT_EQ(h.keychain->stored(moved.secondaryKeychainReference()), "old-second");
    EXPECT_EQ(h.keychain->stored(old.keychainReference()), "old-key"); // old items stay
    EXPECT_TRUE(config.account(halfMissing.id)->keychainReferenceOverride);
    EXPECT_FALSE(config.account(refused.id)->keychainReferenceOverride);
    EXPECT_FALSE(config.account(owned.id)->keychainReferenceOverride);
    EXPECT_TRUE(h.logger->contains("Old: keys moved to an item this build owns"));
    EXPECT_TRUE(h.logger->contains("take ownership " + refused.secondaryKeychainReference() + ": "));
    // Only the accounts' own and moved items exist: the undone copy is gone.
    std::size_t copies = 0;
    // The original item accounts for the one match; a second would be a leftover from the undone
    // move.
    for (const auto& [name, value] : h.keychain->items()) {
        copies += value == "r-key" ? 1 : 0;
    }
    EXPECT_EQ(copies, 1u);

    // A second pass finds Old silent now (HalfMissing is moved again: its second item never existed).
    const auto again = h.coordinator->takeOwnershipOfStoredKeys(*h.keychain);
    // Three silent items are Owned's key and both of Old's, which now live under the new
    // reference.
    EXPECT_EQ(again.alreadyOwned, 3);
    EXPECT_EQ(again.moved, 1);
    EXPECT_EQ(again.missing, 1);
}

TEST(UsageCoordinator, ownershipPassUndoesCopiesWhenTheSaveFails) {
    Harness h;
    const auto old = h.add(ProviderID::poe, "Old", "old-key");
    h.keychain->requireApproval(old.keychainReference());
    // The fault is armed after the account is set up, so it hits the save made by the pass itself.
    // The key has been copied by then, and the pass must take the copy back.
    detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
    EXPECT_EQ(h.coordinator->takeOwnershipOfStoredKeys(*h.keychain), (UsageCoordinator::OwnershipResult{0, 0, 0, 1}));
    // One item means only the original is left. Had the copy stayed, no saved account would refer
    // to it.
    EXPECT_EQ(h.keychain->items().size(), 1u);
    EXPECT_FALSE(h.coordinator->config().account(old.id)->keychainReferenceOverride);
    EXPECT_TRUE(h.logger->contains("take ownership could not save Old: "));
}

} // namespace
} // namespace tw
