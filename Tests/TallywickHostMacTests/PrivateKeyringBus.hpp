// Session buses made for one keyring-failure test: a private dbus-daemon that can start nothing by
// itself (it reads no service files, so a missing keyring stays missing), optionally gnome-keyring
// on it, a stand-in Secret Service that refuses every call in words of the test's choosing, and
// keyring clients in processes of their own (GLib keeps one bus connection per process, so a test
// that changes buses needs a fresh process for each).
#pragma once

#include "Support/TempDirectory.hpp"

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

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
    // password. Started again after stopKeyring, it opens the same keyring file.
    void startKeyring();
    // Kills the keyring at once, as a crash would.
    void stopKeyring();
    void lockDefaultCollection();
    void unlockDefaultCollection(); // with the password, no prompt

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

// Owns the Secret Service's name on a bus and answers every call with one D-Bus error.
class RefusingSecretService {
public:
    RefusingSecretService(const PrivateKeyringBus& bus, std::string errorName, std::string message);
    ~RefusingSecretService();
    RefusingSecretService(const RefusingSecretService&) = delete;
    RefusingSecretService& operator=(const RefusingSecretService&) = delete;

private:
    GDBusConnection* connection_ = nullptr;
    unsigned filter_ = 0;
};

// The keyring probe program on a bus, talked to one line at a time.
class KeyringProbe {
public:
    KeyringProbe(const std::string& busAddress, const std::string& service);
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
