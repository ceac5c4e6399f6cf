// A throwaway Secret Service for keychain tests: a private D-Bus session (dbus-run-session) running
// gnome-keyring with a login keyring in a temporary home, unlocked with a fixed password. The test
// process is pointed at that bus before anything touches D-Bus, so the user's own keyring and
// session bus are never reached. One session serves the whole test process and ends with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw::test {

class SecretServiceSession {
public:
    enum class Availability { running, toolsMissing, failed };

    // Starts the session on first call. `detail` receives why it is not running.
    static Availability start(std::string& detail);

    // Direct Secret Service access for setting up and inspecting state, bypassing the code under test.
    static void lockDefaultCollection();
    static void unlockDefaultCollection(); // with the session's password, no prompt
    static bool defaultCollectionLocked();
    // The label of the one item whose attributes match exactly, or absent.
    static std::optional<std::string> label(const std::string& schema, const std::string& service,
                                            const std::string& account);
    static size_t itemCount(const std::string& schema, const std::string& service, const std::string& account);
    // Adds an item beside any the keyring holds with the same attributes, as a creation that does not
    // replace does.
    static void addBeside(const std::string& schema, const std::string& service, const std::string& account,
                          const std::string& secret);
    // Stores an item the way another program would, under its own schema name.
    static void storeForeign(const std::string& schema, const std::string& service, const std::string& account,
                             const std::vector<uint8_t>& secret);
};

// Base of tests that need the private Secret Service: skips only where the tools to start one are
// not installed, fails when they are but it does not start, and unlocks what a test locked.
class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Locks the default collection until the end of the test.
    void lock();

private:
    bool locked_ = false;
};

} // namespace tw::test
