// Session buses made for one keyring-failure test: a private dbus-daemon that can start nothing by
// itself (it reads no service files, so a missing keyring stays missing), optionally gnome-keyring
// on it, a stand-in Secret Service that refuses every call in words of the test's choosing, and
// keyring clients in processes of their own (GLib keeps one bus connection per process, so a test
// that changes buses needs a fresh process for each).
#pragma once

#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusMessage GDBusMessage;

namespace tw::test {

class PrivateKeyringBus {
public:
    // Empty when the tools are missing (`skip` set) or the bus did not start (`detail` says why).
    static std::unique_ptr<PrivateKeyringBus> start(std::string& detail, bool& skip);
    ~PrivateKeyringBus();
    PrivateKeyringBus(const PrivateKeyringBus&) = delete;
    PrivateKeyringBus& operator=(const PrivateKeyringBus&) = delete;

    const std::string& address() const { return address_; }

    // gnome-keyring on this bus, its login keyring in this bus's own home, unlocked with a fixed
    // password. Started again after stopKeyring, it opens the same keyring file. Without a login
    // keyring, the first write has the keyring ask for a password for a new one; started so over the
    // file of an earlier start, it loads that keyring locked from disk, as an automatic login does.
    void startKeyring(bool withLoginKeyring = true);
    // Kills the keyring at once, as a crash would.
    void stopKeyring();
    void lockDefaultCollection() const;
    void unlockDefaultCollection() const; // with the password, no prompt
    // How many items the keyring holds with these attributes (an empty account: any), locked or not.
    int itemCount(const std::string& service, const std::string& account = {}) const;

    // The keyring's process, -1 when none runs.
    pid_t keyringProcess() const { return keyring_; }

    // A connection of the test's own to this bus.
    GDBusConnection* connection() const { return connection_; }

private:
    PrivateKeyringBus() = default;
    bool ownerOf(const char* name) const;

    TempDirectory home_;
    std::string address_;
    pid_t bus_ = -1;
    pid_t keyring_ = -1;
    GDBusConnection* connection_ = nullptr;
};

// A test with a private bus of its own, skipped where the tools to make one are missing.
class PrivateKeyringBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string detail;
        bool skip = false;
        bus_ = PrivateKeyringBus::start(detail, skip);
        if (skip) {
            GTEST_SKIP() << detail;
        }
        ASSERT_TRUE(bus_) << detail;
    }

    std::unique_ptr<PrivateKeyringBus> bus_;
};

// A connection of the test's own that owns one well-known name on a bus and answers the calls to
// it through a message filter. GDBus frees the filter's data once no filter call can still run.
class StandInConnection {
public:
    using Filter = GDBusMessage* (*)(GDBusConnection*, GDBusMessage*, int incoming, void* data);
    StandInConnection(const PrivateKeyringBus& bus, const char* name, Filter filter, void* data,
                      void (*freeData)(void*));
    ~StandInConnection();
    StandInConnection(const StandInConnection&) = delete;
    StandInConnection& operator=(const StandInConnection&) = delete;

private:
    GDBusConnection* connection_ = nullptr;
    unsigned filter_ = 0;
};

// Owns the Secret Service's name on a bus and answers every call with one D-Bus error.
class RefusingSecretService {
public:
    RefusingSecretService(const PrivateKeyringBus& bus, std::string errorName, std::string message);

private:
    StandInConnection standIn_;
};

// Owns the Secret Service's name on a bus as a buggy keyring would: it opens sessions and answers
// searches with nothing found, but refuses every item it is asked to store, quoting the secret it
// was handed, every secret it was handed before, and the secrets of the items it already holds
// (`stored`). Once told to, it refuses searches too (and so every read and delete), quoting all of
// them as well.
class EchoingSecretService {
public:
    explicit EchoingSecretService(const PrivateKeyringBus& bus, std::vector<std::string> stored = {});

    void refuseSearches();
    // The secrets it was handed, in order.
    std::vector<std::string> handed() const;

    struct State {
        mutable std::mutex mutex;
        bool refuseSearches = false;
        std::vector<std::string> stored;
        std::vector<std::string> handed;
    };

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
    StandInConnection standIn_;
};

// Owns the Secret Service's name on a bus and never answers a call, as a keyring stuck in a deadlock
// does: the name has an owner, so every call waits for a reply that never comes.
class SilentSecretService {
public:
    explicit SilentSecretService(const PrivateKeyringBus& bus);

    // How many calls it left unanswered.
    int unanswered() const;

    struct State {
        std::atomic<int> unanswered{0};
    };

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
    StandInConnection standIn_;
};

// Owns the Secret Service's name on a bus with three items of `service`: "tallywick.a" and
// "tallywick.b" unlocked, holding "value-a" and "value-b", and "tallywick.c" locked, holding
// "value-c". Unlocking c opens a prompt that the user approves only after a and b have been read
// and `hold` more has passed; a and b hand out their secrets only while that prompt is open, so they
// can be read only alongside it.
class PromptHoldingSecretService {
public:
    PromptHoldingSecretService(const PrivateKeyringBus& bus, std::string service, std::chrono::milliseconds hold);

    // How long the prompt stayed open, once it was answered.
    std::optional<std::chrono::milliseconds> promptOpenFor() const;
    // How many of a's and b's secrets were handed out while the prompt was open.
    int handedDuringPrompt() const;
    // How many sessions were opened, and how many of them closed again.
    int sessionsOpened() const;
    int sessionsClosed() const;

    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::string service;
        std::chrono::milliseconds hold{0};
        std::vector<GDBusMessage*> waiting; // secret requests that came before the prompt opened
        bool promptOpen = false;
        bool unlocked = false;
        int handedDuringPrompt = 0;
        int sessionsOpened = 0;
        int sessionsClosed = 0;
        std::optional<std::chrono::steady_clock::time_point> openedAt;
        std::optional<std::chrono::milliseconds> openFor;
    };

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
    StandInConnection standIn_;
};

// Owns the Secret Service's name on one bus and hands every call on to the keyring of another, each
// answer held back by `delay`, as a keyring slowed down by a loaded machine answers. It counts the
// sessions opened through it. Signals are not passed on: nothing here needs them.
class ForwardingSecretService {
public:
    // A call to the method `unanswered` is handed on and done by the keyring behind, but its answer
    // never comes back, as from a keyring that stopped answering right after it did the work.
    ForwardingSecretService(const PrivateKeyringBus& front, const PrivateKeyringBus& back,
                            std::chrono::milliseconds delay, std::string unanswered = {});

    int sessionsOpened() const;
    int callsForwarded() const;

    struct State {
        GDBusConnection* back = nullptr;
        std::chrono::milliseconds delay{0};
        std::string unanswered;
        std::atomic<int> sessionsOpened{0};
        std::atomic<int> callsForwarded{0};
    };

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
    StandInConnection standIn_;
};

// What a stand-in prompter keeps: how many prompts it was asked to show, and how it answers them.
struct PrompterState {
    std::atomic<int> performed{0};
    const PrivateKeyringBus* unlockWith = nullptr; // none: every prompt is dismissed
    std::string reply;
};

// Owns the keyring's prompter name on a bus and dismisses every prompt it is asked to show, as a
// user pressing Cancel does.
class DismissingPrompter {
public:
    explicit DismissingPrompter(const PrivateKeyringBus& bus);

    // How many prompts were asked for and dismissed.
    int dismissed() const;

private:
    std::shared_ptr<PrompterState> state_ = std::make_shared<PrompterState>();
    StandInConnection standIn_;
};

// Owns the keyring's prompter name on a bus and answers every unlock prompt as a user typing the
// keyring's password does: the keyring is unlocked with its password (the tests' own way in, since
// the prompter's password exchange is not the point here), and then the prompt gets `reply`.
class UnlockingPrompter {
public:
    UnlockingPrompter(const PrivateKeyringBus& bus, std::string reply);

    // How many prompts were asked for and answered.
    int answered() const;

private:
    std::shared_ptr<PrompterState> state_;
    StandInConnection standIn_;
};

// The keyring probe program on a bus, talked to one line at a time. With a folder it runs the
// application's account administration there (see KeyringProbe.cpp for its commands).
class KeyringProbe {
public:
    // `environment` adds variables to the probe's own (the keyring layer's answer bound, in ms, as
    // TALLYWICK_PROBE_ANSWER_BOUND_MS).
    KeyringProbe(const std::string& busAddress, const std::string& service, const std::string& folder = {},
                 const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~KeyringProbe();
    KeyringProbe(const KeyringProbe&) = delete;
    KeyringProbe& operator=(const KeyringProbe&) = delete;

    // The answer line to one command; "<no answer>" when the probe ended or stayed silent for 30 s.
    std::string ask(const std::string& command);
    // Ends the probe's input and waits for it: its exit status, or -1 when it died of a signal.
    int finish();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

} // namespace tw::test
