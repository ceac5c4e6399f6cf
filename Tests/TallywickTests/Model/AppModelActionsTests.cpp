// The model's actions over a real coordinator: the sample-data refusal, which failures reach
// `actionError` and which successes clear it, moving accounts by id, the Magnific sign-in, reading a
// stored key off the GUI thread, spend-window picks, connection tests and their sentence, the
// backup file and the support report.
#include "Model/AppModel.hpp"

#include "Foundation/FileManager.hpp"
#include "Providers/Magnific/MagnificGrant.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/MCP/MCPOAuthError.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace tw {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of AppModel and not in the unnamed one below. A failed comparison then shows text such as
// success(Connected. 90 cr available.) and not a dump of bytes.
void PrintTo(const AppModel::ConnectionTest& test, std::ostream* out) {
    *out << (test.kind == AppModel::ConnectionTest::Kind::success ? "success(" : "failure(") << test.text << ")";
}

namespace {

using test::KeychainOperation;
using test::ModelBench;
using test::Reply;
using test::coordinator::usageURL;
using test::coordinator::used;
using Placement = UsageCoordinator::Placement;

// Reads the configuration the model publishes, not the file, so it shows the list a view would
// get. Changes travel asynchronously: let the bench settle before calling it.
std::vector<std::string> order(const AppModel& model) {
    std::vector<std::string> labels;
    for (const auto& account : model.config().accounts) {
        labels.push_back(account.label);
    }
    return labels;
}

// The access token text is what the sign-in test looks for in the stored secret, so change the two
// together.
MagnificGrant grant() {
    MagnificGrant g;
    g.clientID = "client-1";
    g.accessToken = "access-token-value";
    g.refreshToken = "refresh-token-value";
    g.tokenEndpoint = "https://auth.example.com/token";
    g.authorizationEndpoint = "https://auth.example.com/authorize";
    g.issuer = "https://auth.example.com";
    return g;
}

// Reads in binary so that two copies compare byte for byte. A file that cannot be opened gives an
// empty string, so a caller comparing two reads must first check that the earlier one is not
// empty.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh bench for each action keeps the error or the write of one from passing for that of
// another.
TEST(AppModelActions, accountChangesRefuseInSampleModeAndTouchNothing) {
    using Action = std::function<void(AppModel&, const AccountConfig&)>;
    // The move names an anchor that no account has, yet the expected error is the sample-data
    // refusal and not the stale-list text: the mode has to be checked before the ids are looked
    // up.
    const std::vector<std::pair<const char*, Action>> actions = {
        {"updateSecret", [](AppModel& m, const AccountConfig& a) { m.updateSecret(a.id, "new-key", false); }},
        {"removeAccount", [](AppModel& m, const AccountConfig& a) { m.removeAccount(a.id); }},
        {"updateAccount",
         [](AppModel& m, const AccountConfig& a) { m.updateAccount(a.id, [](AccountConfig& c) { c.label = "X"; }); }},
        {"moveAccounts", [](AppModel& m, const AccountConfig& a) { m.moveAccounts({a.id}, UUID(), Placement::after); }},
        {"connectMagnific", [](AppModel& m, const AccountConfig& a) { m.connectMagnific(a.id); }},
    };
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        ModelBench bench;
        const AccountConfig alpha = bench.add(ProviderID::poe, "Alpha", "key");
        bench.add(ProviderID::poe, "Beta", "key");
        // Stored before the model is made, because the model takes its starting mode from this
        // default.
        bench.defaults->set(AppModel::showsSampleDataKey, true);
        auto services = bench.services();
        bool signedIn = false;
        // This sign-in would succeed if it were reached, so a missing refusal shows up twice: in
        // the flag and in a grant added to the keychain.
        services.signIn = [&](const HTTPAPI&, const LoggerAPI&) {
            signedIn = true;
            return grant();
        };
        AppModel& model = bench.make(std::move(services));
        // Taken after the model is built and before the action runs, so that the comparison below
        // covers the action's own effects.
        const auto itemsBefore = bench.keychain->items();
        const std::string fileBefore = fileBytes(bench.dir / "config.json");
        // Without this check a wrong path would compare one empty string with another and pass.
        ASSERT_FALSE(fileBefore.empty());
        action(model, alpha);
        bench.settle();
        EXPECT_EQ(model.actionError(), std::string(AppModel::sampleDataRefusal));
        EXPECT_EQ(fileBytes(bench.dir / "config.json"), fileBefore);
        EXPECT_EQ(bench.keychain->items(), itemsBefore);
        EXPECT_FALSE(signedIn);
        EXPECT_EQ(bench.http->requestCount(), 0u);
    }

    // The keychain grant does nothing at all, and settings still change.
    ModelBench bench;
    const AccountConfig alpha = bench.add(ProviderID::poe, "Alpha", "key");
    bench.defaults->set(AppModel::showsSampleDataKey, true);
    AppModel& model = bench.make();
    model.grantKeychainAccess(alpha.id);
    model.updateConfig([](AppConfig& c) { c.display.showLabels = true; });
    bench.settle();
    EXPECT_TRUE(bench.keychain->calls().empty());
    // Unlike the five actions above, these two leave no refusal behind: the grant is ignored
    // silently and the settings change is carried out.
    EXPECT_FALSE(model.actionError());
    // Read back from the store, since the model is publishing the sample configuration and would
    // not prove that the setting was saved.
    EXPECT_TRUE(bench.configStore->load().display.showLabels);
}

// Each row is an action that has to save the configuration, and each save is made to fail. The
// user must then see an error naming the file and the list as it is still stored, not the edit
// that was lost.
TEST(AppModelActions, aFailedSaveSaysWhyAndTheReloadShowsWhatIsStored) {
    using Action = std::function<void(AppModel&, const AccountConfig&, const AccountConfig&)>;
    const std::vector<std::pair<const char*, Action>> actions = {
        {"updateAccount",
         [](AppModel& m, const AccountConfig& a, const AccountConfig&) {
             m.updateAccount(a.id, [](AccountConfig& c) { c.label = "Changed"; });
         }},
        {"moveAccounts", [](AppModel& m, const AccountConfig& a,
                            const AccountConfig& b) { m.moveAccounts({a.id}, b.id, Placement::after); }},
        {"updateConfig",
         [](AppModel& m, const AccountConfig&, const AccountConfig&) {
             // Edits by position: index 0 is Alpha, which was added first.
             m.updateConfig([](AppConfig& c) { c.accounts[0].label = "Changed"; });
         }},
        {"removeAccount", [](AppModel& m, const AccountConfig& a, const AccountConfig&) { m.removeAccount(a.id); }},
    };
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        ModelBench bench;
        const AccountConfig alpha = bench.add(ProviderID::poe, "Alpha", "key");
        const AccountConfig beta = bench.add(ProviderID::poe, "Beta", "key");
        AppModel& model = bench.make();
        // Publishes both accounts before the action, so the list checked afterwards starts from a
        // known state.
        model.reload();
        bench.settle();
        {
            // The fault lasts as long as this block. The save runs after the action has returned,
            // so the bench has to settle inside the block, and fired() proves that the save got as
            // far as the rename and that the error did not come from somewhere else.
            const detail::FileFaults::ScopedFailure failure(detail::FileFaults::Stage::rename);
            action(model, alpha, beta);
            bench.settle();
            EXPECT_TRUE(failure.fired());
        }
        // A fatal check, as the next line dereferences the optional.
        ASSERT_TRUE(model.actionError());
        EXPECT_NE(model.actionError()->find("config.json"), std::string::npos) << *model.actionError();
        EXPECT_EQ(order(model), (std::vector<std::string>{"Alpha", "Beta"}));
        // Matters most for the removal: the key may be deleted only once the shorter list is
        // saved. In the other order a failed save would leave an account without its key.
        EXPECT_EQ(bench.keychain->stored(alpha.keychainReference()), "key");
    }
}

// Both steps succeed, but they treat an earlier error differently: a removal leaves it standing,
// while storing a key takes it away. The last step shows a refused write setting an error again.
TEST(AppModelActions, storingAKeyClearsTheLastErrorAndARemovalLeavesIt) {
    ModelBench bench;
    const AccountConfig alpha = bench.add(ProviderID::poe, "Alpha", "old-key");
    const AccountConfig beta = bench.add(ProviderID::poe, "Beta", "key");
    bench.http->always(usageURL, used(10));
    AppModel& model = bench.make();

    // Planted by hand, so that the checks can tell an error left alone from one that was cleared
    // or replaced.
    model.setActionError("an earlier failure");
    model.removeAccount(beta.id);
    bench.settle();
    EXPECT_EQ(model.actionError(), "an earlier failure");
    EXPECT_EQ(order(model), std::vector<std::string>{"Alpha"});
    EXPECT_FALSE(bench.keychain->stored(beta.keychainReference()));

    bool done = false;
    model.updateSecret(alpha.id, "new-key", false, [&] { done = true; });
    bench.settle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(model.actionError());
    EXPECT_EQ(bench.keychain->stored(alpha.keychainReference()), "new-key");
    // Refreshed at once with the new key.
    EXPECT_EQ(bench.http->lastRequest().header("Authorization"), "Bearer new-key");
    // Guards the index on the next line.
    ASSERT_EQ(model.states().size(), 1u);
    EXPECT_TRUE(model.states()[0].snapshot);

    // A key the keychain refuses to store says so and changes nothing.
    bench.keychain->answer(KeychainOperation::write, alpha.keychainReference(), test::InMemoryKeychain::authFailed);
    model.updateSecret(alpha.id, "third-key", false);
    bench.settle();
    EXPECT_TRUE(model.actionError());
    EXPECT_EQ(bench.keychain->stored(alpha.keychainReference()), "new-key");
}

// A removal whose keyring kept the key still removes the account, and says where the key may be left.
TEST(AppModelActions, aRemovalWhoseKeyTheKeyringKeptSaysSoAndTheAccountIsGone) {
    ModelBench bench;
    bench.add(ProviderID::poe, "Alpha", "key");
    const AccountConfig beta = bench.add(ProviderID::poe, "Beta", "key");
    AppModel& model = bench.make();
    // The deletion fails for whichever reference is asked, so the test does not depend on which of
    // the account's keys is deleted first.
    bench.keychain->answerEverywhere(KeychainOperation::delete_, test::InMemoryKeychain::noAnswer);

    model.removeAccount(beta.id);
    bench.settle();
    EXPECT_EQ(order(model), std::vector<std::string>{"Alpha"});
    // The sentence names the keyring item by its full reference because the account is no longer
    // in the list, which leaves the user no other way to find the item. A failed deletion does not
    // bring the account back, whereas a failed save does keep it.
    EXPECT_EQ(model.actionError(), "The account was removed, but its key could not be deleted because the keyring "
                                   "did not answer: the item “Tallywick: " +
                                       beta.keychainReference() +
                                       "” may still be in your keyring. Remove it with your desktop's keyring manager "
                                       "once the keyring works again.");
}

TEST(AppModelActions, accountsMoveByIdBeforeOrAfterAnAnchorAndAStaleListMovesNothing) {
    ModelBench bench;
    const AccountConfig a = bench.add(ProviderID::poe, "A", "k");
    const AccountConfig b = bench.add(ProviderID::poe, "B", "k");
    const AccountConfig c = bench.add(ProviderID::poe, "C", "k");
    AppModel& model = bench.make();

    // Starting from A, B, C, putting C before A gives C, A, B.
    model.moveAccounts({c.id}, a.id, Placement::before);
    bench.settle();
    EXPECT_EQ(order(model), (std::vector<std::string>{"C", "A", "B"}));
    // Several accounts move as one block: from C, A, B, putting C and A after B gives B, C, A,
    // with C still ahead of A.
    model.moveAccounts({c.id, a.id}, b.id, Placement::after);
    bench.settle();
    EXPECT_EQ(order(model), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_FALSE(model.actionError());

    // The list changed under the view: an account it still shows is gone.
    bench.coordinator->removeAccount(b.id, *bench.keychain);
    model.moveAccounts({b.id}, a.id, Placement::before);
    bench.settle();
    // An unknown id refuses the move with a text of its own. The list checked next no longer holds
    // B, so the model has also caught up with the store.
    EXPECT_EQ(model.actionError(), std::string(AppModel::staleMoveText));
    EXPECT_EQ(order(model), (std::vector<std::string>{"C", "A"}));
}

TEST(AppModelActions, theMagnificSignInStoresTheGrantOnlyForAnAccountThatStillExists) {
    // The first two flags steer the fake sign-in and the last is the answer expected from the
    // callback. A thrown error and an account that vanished both answer false, but with different
    // texts.
    struct Case {
        const char* name;
        bool throws;
        bool removeDuringSignIn;
        bool connected;
    };
    for (const Case& c : std::vector<Case>{{"signed in", false, false, true},
                                           {"sign-in failed", true, false, false},
                                           {"account removed meanwhile", false, true, false}}) {
        SCOPED_TRACE(c.name);
        ModelBench bench;
        const AccountConfig alpha = bench.add(ProviderID::poe, "Alpha", "key");
        bench.http->always(usageURL, used(10));
        auto services = bench.services();
        // Stands in for the real sign-in. The case is captured by value, so the function does not
        // depend on the loop variable.
        services.signIn = [&, c](const HTTPAPI&, const LoggerAPI&) {
            if (c.throws) {
                throw MCPOAuthError::userCancelled();
            }
            if (c.removeDuringSignIn) {
                // Removes the account while the sign-in is still under way and then returns a
                // valid grant all the same. Nothing but a check made after the sign-in can keep
                // that grant out of the keychain.
                bench.coordinator->removeAccount(alpha.id, *bench.keychain);
            }
            return grant();
        };
        AppModel& model = bench.make(std::move(services));
        // A success has to clear this text and a failure has to replace it, so both outcomes can
        // be told from doing nothing.
        model.setActionError("an earlier failure");
        // Empty until the callback runs. A callback that is never called therefore fails the
        // comparison, even in the cases that expect false.
        std::optional<bool> answer;
        model.connectMagnific(alpha.id, [&](bool connected) { answer = connected; });
        bench.settle();
        EXPECT_EQ(answer, c.connected);
        // The grant has the account's secondary reference, apart from the key stored under the
        // primary one.
        const auto stored = bench.keychain->stored(alpha.secondaryKeychainReference());
        if (c.connected) {
            EXPECT_FALSE(model.actionError());
            ASSERT_TRUE(stored);
            // Searches for the token and does not compare the whole secret, so the test does not
            // fix the format in which a grant is stored.
            EXPECT_NE(stored->find("access-token-value"), std::string::npos);
            EXPECT_EQ(bench.requestsTo(usageURL), 1u); // the account is refreshed with its new grant
        } else {
            EXPECT_FALSE(stored);
            // The text of the thrown error reaches the user unchanged. The removed account has no
            // exception behind it, so the model supplies the sentence.
            const std::string expected = c.throws ? std::string(MCPOAuthError::userCancelled().what())
                                                  : std::string(AppModel::removedDuringSignInText);
            EXPECT_EQ(model.actionError(), expected);
        }
    }
}

// Reads through to the in-memory keychain and notes which thread asked.
class ThreadNotingKeychain final : public KeychainAPI {
public:
    explicit ThreadNotingKeychain(std::shared_ptr<test::InMemoryKeychain> inner)
        : inner_(std::move(inner)) {}
    std::optional<std::string> read(std::string_view reference, bool allowInteraction) const override {
        // The application object belongs to the GUI thread, so its thread is the one to compare
        // with. An application object must exist before this is called.
        onGUIThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return inner_->read(reference, allowInteraction);
    }
    // This and the operations below pass straight through. The thread is noted for plain reads
    // alone.
    void write(std::string_view reference, std::string_view secret) const override { inner_->write(reference, secret); }
    bool reissue(std::string_view reference) const override { return inner_->reissue(reference); }
    void delete_(std::string_view reference) const override { inner_->delete_(reference); }
    std::optional<std::vector<uint8_t>> readForeign(std::string_view service, const std::optional<std::string>& account,
                                                    bool allowInteraction) const override {
        return inner_->readForeign(service, account, allowInteraction);
    }
    // Mutable because read is const, and atomic because it may be set on one thread and checked on
    // another. It starts as true so that a test in which no read took place fails, and afterwards
    // it holds the answer for the latest read.
    mutable std::atomic<bool> onGUIThread{true};

private:
    std::shared_ptr<test::InMemoryKeychain> inner_;
};

TEST(AppModelActions, storedValuesAreReadOffTheGUIThreadWithoutAPromptAndErrorsGiveNone) {
    ModelBench bench;
    const AccountConfig alpha = bench.add(ProviderID::poe, "Alpha", "primary");
    bench.keychain->store(alpha.secondaryKeychainReference(), "second");
    // Wraps the bench's own keychain, so its call log and scripted answers keep working for reads
    // made through the wrapper.
    auto noting = std::make_shared<ThreadNotingKeychain>(bench.keychain);
    auto services = bench.services();
    services.keychain = noting;
    AppModel& model = bench.make(std::move(services));
    model.reload();
    bench.settle();

    // The outer optional tells whether the callback ran and the inner one is its answer. Without
    // the two layers, a callback that never came would look like an account with no stored value.
    const auto read = [&](const UUID& id, bool secondary) {
        std::optional<std::optional<std::string>> value;
        model.storedValue(id, secondary, [&](const std::optional<std::string>& v) { value = v; });
        bench.settle();
        EXPECT_TRUE(value.has_value());
        return value.value_or(std::nullopt);
    };
    EXPECT_EQ(read(alpha.id, false), "primary");
    // Has to follow a read, because the flag describes the latest one.
    EXPECT_FALSE(noting->onGUIThread);
    EXPECT_EQ(read(alpha.id, true), "second");
    // Covers both reads above, primary and secondary: looking at a stored key must not bring up a
    // keyring prompt.
    for (const auto& call : bench.keychain->calls(KeychainOperation::read)) {
        EXPECT_FALSE(call.allowInteraction);
    }
    bench.keychain->answer(KeychainOperation::read, alpha.keychainReference(), test::InMemoryKeychain::authFailed);
    // A keychain failure reaches the caller as no value, just like a key that is not there.
    EXPECT_EQ(read(alpha.id, false), std::nullopt);
    // Empties the log so that the last check speaks for the unknown id alone, which has to be
    // answered without asking the keychain.
    bench.keychain->clearCalls();
    EXPECT_EQ(read(UUID(), false), std::nullopt);
    EXPECT_TRUE(bench.keychain->calls().empty());
}

TEST(AppModelActions, theLatestWindowPickWinsAndTheFlagStaysUpWhileAnyPickTravels) {
    ModelBench bench;
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    std::vector<bool> flips;
    QObject::connect(&model, &AppModel::isChangingWindowChanged, &model,
                     [&] { flips.push_back(model.isChangingWindow()); });

    // The configured window again: nothing happens.
    bool done = false;
    model.setSpendWindow(SpendWindow::month(), [&] { done = true; });
    // Checked without settling: picking the window already configured calls back before
    // setSpendWindow returns.
    EXPECT_TRUE(done);
    EXPECT_TRUE(flips.empty());

    // Three picks on their way at once, the last one back to the window on show.
    bench.dispatch->hold(true);
    int finished = 0;
    // The last pick equals the window on show, but it must not take the shortcut tested above. Two
    // other picks are still travelling, and skipping this one would leave the fortnight as the
    // saved window.
    for (const SpendWindow& window : {SpendWindow::week(), SpendWindow::fortnight(), SpendWindow::month()}) {
        model.setSpendWindow(window, [&] { ++finished; });
    }
    bench.settle();
    EXPECT_TRUE(model.isChangingWindow());
    bench.dispatch->hold(false);
    bench.dispatch->releaseHeld();
    bench.settle();
    // A pick that was overtaken still calls back, so a caller waiting on it is not left hanging.
    EXPECT_EQ(finished, 3);
    // One rise and one fall for three picks: the flag goes up with the first and comes down when
    // none is left. A fall after each answer would make the view flicker.
    EXPECT_EQ(flips, (std::vector<bool>{true, false}));
    // The store and the model are checked separately, since a late answer could leave one of them
    // on an overtaken pick.
    EXPECT_EQ(bench.configStore->load().display.spendWindow, SpendWindow::month());
    EXPECT_EQ(model.config().display.spendWindow, SpendWindow::month());
}

TEST(AppModelActions, aConnectionTestDescribesWhatTheProviderReportedOrWhyItFailed) {
    ModelBench bench;
    AppModel& model = bench.make();
    // Runs one test to its end. The default result at the close is there to let the function
    // return after a failed expectation.
    const auto test = [&](ProviderID id, std::string key, std::string second) {
        std::optional<AppModel::ConnectionTest> result;
        model.testConnection(id, std::move(key), std::move(second),
                             [&](const AppModel::ConnectionTest& t) { result = t; });
        bench.settle();
        EXPECT_TRUE(result.has_value());
        return result.value_or(AppModel::ConnectionTest{});
    };

    bench.http->enqueueFor(usageURL, used(10));
    // The reply reports 10 used with 90 left, and the sentence gives what is left. The bench has
    // no accounts, so the key in the header can only be the typed one.
    EXPECT_EQ(test(ProviderID::poe, "typed-key", ""), AppModel::ConnectionTest::success("Connected. 90 cr available."));
    EXPECT_EQ(bench.http->lastRequest().header("Authorization"), "Bearer typed-key");

    // A rejected key is described by the provider error's own text, with the provider's display
    // name in it.
    bench.http->enqueueFor(usageURL, Reply::status(401));
    EXPECT_EQ(test(ProviderID::poe, "bad-key", ""),
              AppModel::ConnectionTest::failure(ProviderError::invalidCredentials("Poe").what()));

    // An empty field sends no key: the strategy finds none and says so, without a request.
    const std::size_t before = bench.http->requestCount();
    const AppModel::ConnectionTest empty = test(ProviderID::poe, "", "");
    EXPECT_EQ(empty,
              AppModel::ConnectionTest::failure(ProviderError::missingCredentials("Poe", "Paste a key.").what()));
    EXPECT_EQ(bench.http->requestCount(), before);

    // A provider that reads a host from its second field gets it as the host override.
    bench.http->enqueueFor(usageURL, used(1));
    // Only the kind is compared here, as the point of this step is the host checked below.
    EXPECT_EQ(test(ProviderID::fal, "key", "gateway.example.net").kind, AppModel::ConnectionTest::Kind::success);
    const auto hosts = bench.http->lastRequest().allowedHosts;
    // The typed host has to be among the hosts the request may reach, not just kept in the
    // settings.
    EXPECT_NE(std::find(hosts.begin(), hosts.end(), "gateway.example.net"), hosts.end());

    // A provider without an implementation gives an ordinary failure result, so the caller needs
    // no separate path for it.
    EXPECT_EQ(test(ProviderID::elevenlabs, "key", ""),
              AppModel::ConnectionTest::failure("This build has no implementation for that provider."));
}

TEST(AppModel, describeSnapshotPrefersTheSpendThenWhatIsLeftAndNeverANegativeAmount) {
    ProviderDescriptor descriptor;
    descriptor.displayName = "Acme";
    const auto snapshot = [](std::optional<double> remaining, std::optional<double> limit, double used) {
        UsageSnapshot s;
        s.unit = UsageUnit::credits;
        s.remaining = remaining;
        s.limit = limit;
        s.used = used;
        return s;
    };
    // Has 50 left as well as a spend summary, so the first row proves that the summary wins over
    // an amount that could also be shown.
    UsageSnapshot spending = snapshot(50, 100, 50);
    SpendSummary summary;
    summary.unit = UsageUnit::usd;
    summary.currencyCode = "USD";
    summary.windowValue = 12.5;
    summary.windowDays = 30;
    spending.spendSummary = summary;

    struct Case {
        const char* name;
        UsageSnapshot snapshot;
        const ProviderDescriptor* descriptor;
        std::string text;
    };
    // The rows follow the order of preference. With no remaining amount it is limit less used: 100
    // - 25 gives 75, while 100 - 130 gives -30 and is shown as 0. A used figure without a limit
    // says nothing about what is left, so the sentence falls back to the provider's name, or to a
    // general phrase when the descriptor is null.
    for (const Case& c : std::vector<Case>{
             {"spend summary first", spending, &descriptor, "Connected. $12.50 over 30 days."},
             {"what is left", snapshot(40, 100, 60), &descriptor, "Connected. 40 cr available."},
             {"limit less used", snapshot(std::nullopt, 100, 25), &descriptor, "Connected. 75 cr available."},
             {"over the limit", snapshot(std::nullopt, 100, 130), &descriptor, "Connected. 0 cr available."},
             {"nothing to tell", snapshot(std::nullopt, std::nullopt, 5), &descriptor, "Connected to Acme."},
             {"no descriptor", snapshot(std::nullopt, std::nullopt, 5), nullptr, "Connected to the provider."},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppModel::describeSnapshot(c.snapshot, c.descriptor), c.text);
    }
}

TEST(AppModelActions, aBackupIsPrivateFromItsCreationAndItsSentenceCountsSkippedKeys) {
    ModelBench bench;
    const AccountConfig a = bench.add(ProviderID::poe, "A", "key-a");
    const AccountConfig b = bench.add(ProviderID::poe, "B", "key-b");
    bench.add(ProviderID::poe, "C", "key-c");
    AppModel& model = bench.make();
    // Returns the sentence meant for the user, or an empty string if the callback never ran.
    const auto exportTo = [&](std::string passphrase, const std::filesystem::path& path) {
        std::string sentence;
        model.exportBackup(std::move(passphrase), path, [&](const std::string& s) { sentence = s; });
        bench.settle();
        return sentence;
    };

    const auto path = bench.dir / "Tallywick Backup.tallywick";
    EXPECT_EQ(exportTo("long enough passphrase", path),
              "Exported to Tallywick Backup.tallywick in " + bench.dir.path().string() + ".");
    // Mode 0600 lets the owner read and write and gives nobody else access.
    EXPECT_EQ(test::fileMode(path), 0600u);
    // The key must not appear in the file as plain text.
    EXPECT_EQ(test::readFile(path).find("key-a"), std::string::npos);

    // Two of the three keys now need an approval the export does not ask for. The backup is still
    // written, and the sentence gives the number of accounts whose keys it lacks.
    bench.keychain->requireApproval(a.keychainReference());
    bench.keychain->requireApproval(b.keychainReference());
    EXPECT_EQ(exportTo("long enough passphrase", bench.dir / "second.tallywick"),
              "Exported to second.tallywick in " + bench.dir.path().string() +
                  ", without the keys of 2 account(s) this build cannot open.");
    EXPECT_EQ(test::fileMode(bench.dir / "second.tallywick"), 0600u);

    const std::string shortOne = exportTo("short", bench.dir / "third.tallywick");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // sentence begins with "Exported". The exact wording of the failure is left open.
    EXPECT_EQ(shortOne.rfind("Exported", 0), std::string::npos) << shortOne;
    // A passphrase that is refused must not leave a partial or empty file behind.
    EXPECT_FALSE(std::filesystem::exists(bench.dir / "third.tallywick"));
    // The parent folder does not exist, so the write fails and the user must not read that the
    // export worked.
    const std::string nowhere = exportTo("long enough passphrase", bench.dir / "missing" / "backup.tallywick");
    EXPECT_EQ(nowhere.rfind("Exported", 0), std::string::npos) << nowhere;
}

TEST(AppModelActions, theSupportReportListsThePublishedAccountsAndLandsInDownloads) {
    ModelBench bench;
    std::filesystem::create_directories(bench.dir / "Downloads");
    AppModel& model = bench.make();
    std::optional<AppModel::ExportOutcome> outcome;
    model.exportDiagnosticReport([&](const AppModel::ExportOutcome& o) { outcome = o; });
    bench.settle();
    ASSERT_TRUE(outcome);
    // Fatal, because the path read below belongs to a report that was written. The outcome's text
    // is printed to explain a failure.
    ASSERT_EQ(outcome->kind, AppModel::ExportOutcome::Kind::written) << outcome->text;
    EXPECT_EQ(outcome->url.parent_path(), bench.dir / "Downloads");
    EXPECT_EQ(test::fileMode(outcome->url), 0600u);
    const std::string report = test::readFile(outcome->url);
    // The bench holds no accounts, so the published count is zero.
    EXPECT_NE(report.find("Accounts: 0"), std::string::npos);
    EXPECT_NE(report.find("Running from: /opt/tallywick/Tallywick"), std::string::npos);
    EXPECT_NE(report.find("debug line"), std::string::npos);
}

} // namespace
} // namespace tw
