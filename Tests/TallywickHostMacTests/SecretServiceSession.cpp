// Starts a private D-Bus session with its own keyring for the keychain tests.
#include "SecretServiceSession.hpp"

#include "Security/SecItem.hpp"
#include "Support/OnPath.hpp"
#include "Support/TempDirectory.hpp"

#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

// Runs a throwaway keyring on its own D-Bus session and gives tests direct access to it. The first
// start() spawns dbus-run-session, waits for the script to print the bus address and puts that
// address into this process's environment, where libsecret and GIO look for it. The helpers then
// search, store, lock and unlock over that bus and turn errors into exceptions. start() has to
// succeed before any helper is called, as they connect to whatever session bus the environment
// names. KeyringTest keeps that order and reopens the keyring after a test that locked it.
extern char** environ;

namespace tw::test {

namespace {

// Used twice: the script creates and unlocks the keyring with it, and unlockDefaultCollection()
// sends it again. Both must use the same bytes.
constexpr char kPassword[] = "tallywick-test-keyring";

// Runs inside dbus-run-session: a keyring in the private home, wait until it owns its bus name (so the
// bus never activates a second daemon with the user's settings), report the bus address, then hold
// the bus open until the test process closes our stdin by exiting.
constexpr char kScript[] = R"(set -e
home=$1
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
       XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 700 "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
printf '%s' "$2" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
  i=$((i + 1)); [ "$i" -lt 200 ] || { echo "the keyring never appeared on the bus" >&2; exit 1; }
  sleep 0.05
done
echo "$DBUS_SESSION_BUS_ADDRESS"
exec cat >/dev/null
)";

// Lives as long as the process through shared(). Availability starts as failed, so an early return
// in startSession() only has to fill in the detail.
struct Session {
    SecretServiceSession::Availability availability = SecretServiceSession::Availability::failed;
    std::string detail;
    // Held here so the directory object outlives startSession(); the daemon keeps its data,
    // configuration and runtime files below it.
    std::unique_ptr<TempDirectory> home;
    int holdFd = -1; // the child's stdin; closing it (at exit) ends the bus
};

Session startSession() {
    Session session;
    // A missing tool is told apart from a failed start, because SetUp() skips the test for the
    // first and fails it for the second.
    for (const char* tool : {"dbus-run-session", "dbus-send", "gnome-keyring-daemon"}) {
        if (!onPath(tool)) {
            session.availability = SecretServiceSession::Availability::toolsMissing;
            session.detail = std::string("no Secret Service can be started here: ") + tool + " is not installed";
            return session;
        }
    }
    session.home = std::make_unique<TempDirectory>();
    const std::string homeDir = session.home->path().string();
    const std::string logPath = (session.home->path() / "session.log").string();

    int input[2];
    int output[2];
    // With O_CLOEXEC the child keeps only the copies that dup2 places on 0 and 1. If it inherited
    // input[1] as well, it would hold its own stdin open and cat would never see the end of input.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        session.detail = "pipe failed";
        return session;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // Error output goes to a file rather than a pipe, so nobody has to drain it while waiting for
    // the address; it is read back if the start fails.
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // The child starts from our environment minus any bus address, so nothing can reach the real bus.
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string_view(*e).starts_with("DBUS_SESSION_BUS_ADDRESS=")) {
            continue;
        }
        envText.emplace_back(*e);
    }
    // These pointers refer into the strings of envText, so that vector must be complete first:
    // growing it could move the strings and leave the pointers dangling. The same holds for
    // argText and argv.
    std::vector<char*> env;
    for (auto& entry : envText) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);

    std::string script = kScript;
    std::string password = kPassword;
    // After "sh -c script" the next argument becomes $0, hence the second "sh"; the home directory
    // is then $1 and the password $2.
    std::vector<std::string> argText = {"dbus-run-session", "--", "sh", "-c", script, "sh", homeDir, password};
    std::vector<char*> argv;
    for (auto& arg : argText) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "dbus-run-session", &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. If it kept output[1] open, read() would not report end of
    // file after the child died, and the loop would run to its deadline.
    close(input[0]);
    close(output[1]);
    if (spawned != 0) {
        close(input[1]);
        close(output[0]);
        session.detail = "dbus-run-session could not be started";
        return session;
    }

    std::string address;
    // Longer than the script's own wait of up to 200 checks 0.05 s apart, about 10 s, so normally
    // the script gives up first and its message is in the log.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A pipe may deliver the line in pieces, so reading goes on until the newline arrives.
    while (address.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{output[0], POLLIN, 0};
        // A timeout or an interrupted poll just goes round again, which checks the deadline at
        // least about every 200 ms.
        if (poll(&fd, 1, 200) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t n = read(output[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        address.append(buffer, static_cast<size_t>(n));
    }
    close(output[0]);
    // Only a complete line counts. Text without a newline may be a truncated address and is
    // treated as a failed start.
    if (const auto nl = address.find('\n'); nl != std::string::npos) {
        address.resize(nl);
    } else {
        address.clear();
    }
    if (address.empty()) {
        // Closing stdin and sending SIGTERM both end the child; waitpid then reaps it so that no
        // zombie remains.
        close(input[1]);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        std::ifstream log(logPath);
        std::stringstream text;
        text << log.rdbuf();
        session.detail = "the private Secret Service did not start: " + text.str();
        return session;
    }
    // Never waited for: the child lives until this process exits and closes its stdin.
    session.holdFd = input[1];
    // Replaces an inherited address, so later session bus connections of this process reach the
    // private bus. It has to happen before the first of them, because GIO shares one session
    // connection and would go on using it.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    session.availability = SecretServiceSession::Availability::running;
    return session;
}

// The static runs startSession() once, on first use, even with several threads. A failed result is
// kept too, so later tests get the same answer without another wait.
Session& shared() {
    static Session session = startSession();
    return session;
}

// Takes over the error: the message is copied first, then the error is freed, then the exception
// is thrown. A null error means the call returned nothing without giving a reason.
[[noreturn]] void failWith(GError* error, const char* what) {
    std::string text = std::string(what) + ": " + (error != nullptr ? error->message : "no result");
    if (error != nullptr) {
        g_error_free(error);
    }
    throw std::runtime_error(text);
}

// The caller owns the returned reference and must unref it. The flag also opens a session, which
// is needed to transfer secrets.
SecretService* service() {
    GError* error = nullptr;
    SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (s == nullptr) {
        failWith(error, "secret_service_get_sync");
    }
    return s;
}

SecretCollection* defaultCollection(SecretService* s) {
    GError* error = nullptr;
    SecretCollection* c =
        secret_collection_for_alias_sync(s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    // An alias that points to no collection also yields null, but without an error; failWith()
    // then reports "no result".
    if (c == nullptr) {
        failWith(error, "no default collection");
    }
    return c;
}

// The schema borrows the characters of name, so the string passed in must outlive it. The zeroed
// attribute entries after the second end the list, and SECRET_SCHEMA_NONE makes searches compare
// the schema name as well.
SecretSchema schemaNamed(const std::string& name) {
    SecretSchema schema{};
    schema.name = name.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0].name = "service";
    schema.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    schema.attributes[1].name = "account";
    schema.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return schema;
}

GList* searchAll(const std::string& schemaName, const std::string& serviceName, const std::string& account) {
    const SecretSchema schema = schemaNamed(schemaName);
    // Created without destroy functions, so the table only borrows the literals and the callers'
    // strings. The casts merely satisfy its non-const interface.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(serviceName.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    SecretService* s = service();
    GError* error = nullptr;
    // Asks for all matches instead of the first, which itemCount() relies on. No unlock flag is
    // given, so locked items are listed without a prompt.
    GList* items = secret_service_search_sync(s, &schema, attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    g_object_unref(s);
    // A null list is the normal result when nothing matches, so only the error marks a failure.
    // The caller frees the list and its items.
    if (error != nullptr) {
        failWith(error, "search");
    }
    return items;
}

} // namespace

SecretServiceSession::Availability SecretServiceSession::start(std::string& detail) {
    Session& session = shared();
    detail = session.detail;
    return session.availability;
}

void SecretServiceSession::lockDefaultCollection() {
    SecretService* s = service();
    SecretCollection* c = defaultCollection(s);
    // A one-element list on the stack: the zeroed next and prev end it, so there is nothing to
    // free.
    GList objects{};
    objects.data = c;
    GError* error = nullptr;
    secret_service_lock_sync(s, &objects, nullptr, nullptr, &error);
    g_object_unref(c);
    g_object_unref(s);
    if (error != nullptr) {
        failWith(error, "lock");
    }
}

// The keyring's own unlock-with-password call, so that no prompt is needed; the secret travels in a
// plain session on our own connection, which is all a private test bus needs.
void SecretServiceSession::unlockDefaultCollection() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        failWith(error, "bus");
    }
    GVariant* opened = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                   "org.freedesktop.Secret.Service", "OpenSession",
                                                   g_variant_new("(sv)", "plain", g_variant_new_string("")),
                                                   G_VARIANT_TYPE("(vo)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (opened == nullptr) {
        failWith(error, "OpenSession");
    }
    GVariant* output = nullptr;
    const gchar* sessionPath = nullptr;
    // "&o" lends a pointer into opened instead of copying the path, so opened has to stay alive
    // until the path has been packed below. "v" returns a reference of its own, released at once.
    g_variant_get(opened, "(v&o)", &output, &sessionPath);
    g_variant_unref(output);

    GVariant* alias = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
        g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (alias == nullptr) {
        failWith(error, "ReadAlias");
    }
    const gchar* collectionPath = nullptr;
    g_variant_get(alias, "(&o)", &collectionPath);

    // The password is sent without its terminating zero, matching the script's printf, which adds
    // no newline. An extra byte would make it a different password.
    GVariant* secret =
        g_variant_new("(o@ay@ays)", sessionPath, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, sizeof kPassword - 1, 1), "text/plain");
    // Takes over the floating arguments built above, so secret needs no unref here.
    GVariant* done = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", collectionPath, secret), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    // Released before the result is checked, so the failing path frees them as well.
    g_variant_unref(alias);
    g_variant_unref(opened);
    g_object_unref(bus);
    if (done == nullptr) {
        failWith(error, "UnlockWithMasterPassword");
    }
    g_variant_unref(done);
}

// Connection and object path come from the collection proxy, so the proxy is released only after
// the call.
bool SecretServiceSession::defaultCollectionLocked() {
    SecretService* s = service();
    SecretCollection* c = defaultCollection(s);
    // The proxy caches properties; ask the service itself.
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(g_dbus_proxy_get_connection(G_DBUS_PROXY(c)), "org.freedesktop.secrets",
                                    g_dbus_proxy_get_object_path(G_DBUS_PROXY(c)), "org.freedesktop.DBus.Properties",
                                    "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                                    G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    g_object_unref(c);
    g_object_unref(s);
    if (reply == nullptr) {
        failWith(error, "Locked");
    }
    GVariant* value = nullptr;
    // The reply wraps the property in a variant; the inner value carries its own reference and is
    // released separately from the reply.
    g_variant_get(reply, "(v)", &value);
    const bool locked = g_variant_get_boolean(value) != FALSE;
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

// Returns nothing when no item matches and an empty string when the item has no label. With
// several matches the first in the list decides.
std::optional<std::string> SecretServiceSession::label(const std::string& schema, const std::string& serviceName,
                                                       const std::string& account) {
    GList* items = searchAll(schema, serviceName, account);
    std::optional<std::string> result;
    if (items != nullptr) {
        gchar* text = secret_item_get_label(SECRET_ITEM(items->data));
        result = text != nullptr ? text : "";
        g_free(text);
    }
    // Drops the reference to each item along with the list nodes; a null list is fine.
    g_list_free_full(items, g_object_unref);
    return result;
}

size_t SecretServiceSession::itemCount(const std::string& schema, const std::string& serviceName,
                                       const std::string& account) {
    GList* items = searchAll(schema, serviceName, account);
    const size_t count = g_list_length(items);
    g_list_free_full(items, g_object_unref);
    return count;
}

// Stores through libsecret directly, bypassing SecItem, so a test can have an item under a schema
// name of its choice. Storing the same attributes again replaces the item, so repeated calls do
// not pile up copies.
void SecretServiceSession::storeForeign(const std::string& schemaName, const std::string& serviceName,
                                        const std::string& account, const std::vector<uint8_t>& secret) {
    const SecretSchema schema = schemaNamed(schemaName);
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(serviceName.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    // The length is passed explicitly, so the secret may contain zero bytes.
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                          static_cast<gssize>(secret.size()), "application/octet-stream");
    GError* error = nullptr;
    secret_password_storev_binary_sync(&schema, attributes, SECRET_COLLECTION_DEFAULT, "foreign item", value, nullptr,
                                       &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (error != nullptr) {
        failWith(error, "store foreign");
    }
}

// Creates the item without the replace flag, so one with equal attributes stays and a second
// appears next to it. storeForeign() would overwrite it instead.
void SecretServiceSession::addBeside(const std::string& schemaName, const std::string& serviceName,
                                     const std::string& account, const std::string& secret) {
    const SecretSchema schema = schemaNamed(schemaName);
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(serviceName.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    SecretService* s = service();
    SecretCollection* collection = defaultCollection(s);
    GError* error = nullptr;
    SecretItem* item = secret_item_create_sync(collection, &schema, attributes, "copy", value, SECRET_ITEM_CREATE_NONE,
                                               nullptr, &error);
    if (item != nullptr) {
        // Frees only the local proxy; the item itself remains in the keyring.
        g_object_unref(item);
    }
    g_object_unref(collection);
    g_object_unref(s);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (error != nullptr) {
        failWith(error, "add beside");
    }
}

void KeyringTest::SetUp() {
    std::string detail;
    switch (SecretServiceSession::start(detail)) {
    case SecretServiceSession::Availability::running:
        break;
    case SecretServiceSession::Availability::toolsMissing:
        // The macro returns from SetUp(), so control does not fall into the next case. After a
        // skip or a fatal failure here, the test body does not run.
        GTEST_SKIP() << detail;
    case SecretServiceSession::Availability::failed:
        FAIL() << detail;
    }
}

void KeyringTest::TearDown() {
    // The keyring is shared by all tests of the process, so a collection left locked would break
    // the next one. The flag needs no reset, as GoogleTest creates a new fixture object for each
    // test.
    if (locked_) {
        SecretServiceSession::unlockDefaultCollection();
    }
}

void KeyringTest::lock() {
    SecretServiceSession::lockDefaultCollection();
    // Set before the check, so TearDown() unlocks even if the assertion fails. That assertion only
    // leaves lock(), and the calling test goes on.
    locked_ = true;
    ASSERT_TRUE(SecretServiceSession::defaultCollectionLocked());
}

} // namespace tw::test
