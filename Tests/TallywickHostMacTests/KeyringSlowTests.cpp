// A keyring that answers, only slowly, and the program's one session on it. A stand-in in front of a
// real gnome-keyring holds back every answer; the keyring layer's bound is shortened so that each
// call takes several bounds while no single answer does: every add succeeds and leaves exactly its
// own item. A write the keyring took and never answered says it may be stored. And a refresh of
// twenty accounts, whose keys are read on several threads at once, opens one session on the
// keyring for the whole program.
#include "PrivateKeyringBus.hpp"

#include "Config/ConfigStore.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::KeyringProbe;
using test::PrivateKeyringBus;
using namespace std::chrono_literals;

// The application's own service, on a keyring of the test's own.
const std::string kService = "com.orvane.tallywick";

class SlowKeyring : public test::PrivateKeyringBusTest {
protected:
    void SetUp() override {
        PrivateKeyringBusTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        std::string detail;
        bool skip = false;
        back_ = PrivateKeyringBus::start(detail, skip);
        ASSERT_TRUE(back_) << detail;
        back_->startKeyring();
    }

    std::unique_ptr<PrivateKeyringBus> back_;
    test::TempDirectory work_;
};

TEST_F(SlowKeyring, everyAddSucceedsAndLeavesExactlyItsOwnItemWhenEachAnswerComesLate) {
    // Far apart, so a loaded machine's own delays (the keyring writes its file on every store) never
    // make one answer outlast the bound, while each add waits on several answers.
    constexpr auto bound = 1500ms;
    constexpr auto late = 350ms;
    const test::ForwardingSecretService slow(*bus_, *back_, late);
    KeyringProbe probe(bus_->address(), kService, work_.path().string(),
                       {{"TALLYWICK_PROBE_ANSWER_BOUND_MS", std::to_string(bound.count())}});
    std::vector<std::string> items;
    for (int i = 1; i <= 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = probe.ask("add openrouter sk-or-slow-key-" + std::to_string(i));
        ASSERT_TRUE(answer.starts_with("ok ")) << answer;
        // Longer than the bound in all, and still no answer was waited on for the bound.
        EXPECT_GT(std::chrono::steady_clock::now() - start, bound);
        std::string id = answer.substr(3);
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
        items.push_back("tallywick." + id);
    }
    EXPECT_EQ(probe.finish(), 0);
    for (const std::string& item : items) {
        EXPECT_EQ(back_->itemCount(kService, item), 1) << item;
    }
    EXPECT_EQ(back_->itemCount(kService), 2);
    const AppConfig saved = ConfigStore(work_ / "config.json", std::make_shared<NullLogger>()).load();
    EXPECT_EQ(saved.accounts.size(), 2u);
}

// A keyring that stored the key and then stopped answering: the write cannot say it was not stored,
// so it says it may have been, and names the item.
TEST_F(SlowKeyring, aWriteTheKeyringTookAndNeverAnsweredSaysItMayBeStoredAndNamesTheItem) {
    const test::ForwardingSecretService stalled(*bus_, *back_, 0ms, "CreateItem");
    KeyringProbe probe(bus_->address(), kService, {}, {{"TALLYWICK_PROBE_ANSWER_BOUND_MS", "500"}});
    EXPECT_EQ(probe.ask("write tallywick.sent sk-sent-key"),
              "error unexpectedStatus -25291 The keyring stopped answering after it was handed the key, so it may "
              "have stored the key all the same, as the item “Tallywick: tallywick.sent”. Check that your keyring is "
              "running and responding, then try again; should that item stay behind with no account using it, "
              "remove it with your desktop's keyring manager.");
    EXPECT_EQ(probe.finish(), 0);
    EXPECT_EQ(back_->itemCount(kService, "tallywick.sent"), 1);
}

TEST_F(SlowKeyring, aRefreshOfTwentyAccountsOpensOneSessionOnTheKeyring) {
    const test::ForwardingSecretService counting(*bus_, *back_, 0ms);
    {
        ConfigStore store(work_ / "config.json", std::make_shared<NullLogger>());
        AppConfig config;
        for (int i = 1; i <= 20; ++i) {
            AccountConfig account;
            account.providerID = ProviderID::openrouter;
            account.label = "Account " + std::to_string(i);
            account.enabled = true;
            config.accounts.push_back(account);
        }
        store.save(config);
    }
    KeyringProbe probe(bus_->address(), kService, work_.path().string());
    const std::string answer = probe.ask("refresh-all");
    ASSERT_TRUE(answer.starts_with("ok ")) << answer;
    EXPECT_EQ(answer.find("keyring"), std::string::npos) << answer;
    EXPECT_EQ(probe.finish(), 0);
    // Twenty accounts' keys were looked up, all in the one session.
    EXPECT_GE(counting.callsForwarded(), 20);
    EXPECT_EQ(counting.sessionsOpened(), 1);
}

} // namespace
} // namespace tw
