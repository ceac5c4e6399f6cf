// Private buses, a keyring on them, a refusing stand-in service and the probe processes.
#include "PrivateKeyringBus.hpp"

#include "Support/OnPath.hpp"

#include <gio/gio.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable. `environmentWith` copies the process's
// environment from it.
extern char** environ;

namespace tw::test {

namespace {

// Used twice: `startKeyring` feeds it to the daemon to create and unlock the login keyring, and
// `unlockDefaultCollection` sends it again after a lock. Both must use the same bytes, and both
// pass the size minus one to leave out the terminating zero.
constexpr char kPassword[] = "tallywick-failure-keyring";
constexpr char kSecrets[] = "org.freedesktop.secrets";

// A file that cannot be opened gives an empty string and no error, so a missing log does not hide
// the failure whose message it was to be part of.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// This process's environment, every variable named in `replaced` set to the given value instead.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& replaced) {
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        bool keep = true;
        for (const auto& [name, value] : replaced) {
            // The equals sign is part of the comparison, so replacing HOME drops "HOME=/root" but
            // keeps "HOMEDIR=/x".
            keep = keep && !entry.starts_with(name + "=");
        }
        if (keep) {
            out.emplace_back(entry);
        }
    }
    // The new values are appended once the old entries are gone, so a replaced variable does not
    // appear with both values. A name listed twice in `replaced` would appear twice.
    for (const auto& [name, value] : replaced) {
        out.push_back(name + "=" + value);
    }
    return out;
}

// Starts `argv` with the given environment; standard input and output from the given descriptors
// (-1: /dev/null), standard error into `errorPath` (empty: inherited).
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int in, int out,
            const std::string& errorPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the child before the program starts. The copy that dup2 makes does
    // not carry the close-on-exec flag, so a pipe end opened with O_CLOEXEC reaches the child as
    // descriptor 0 or 1 and under no other number.
    if (in >= 0) {
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (out >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (!errorPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    // The pointer arrays refer to the characters of `argv` and `env`, which are this function's
    // own copies and live until the child has been started. Both arrays must end with a null
    // pointer.
    std::vector<char*> args;
    for (auto& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    std::vector<char*> vars;
    for (auto& var : env) {
        vars.push_back(var.data());
    }
    vars.push_back(nullptr);
    pid_t pid = -1;
    // The result is the error number itself and errno is not used, so anything but zero means
    // there is no child to wait for. The file actions are released before the check so that both
    // outcomes free them.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("could not start " + argv[0]);
    }
    return pid;
}

// One line from `fd` within `wait`; nullopt when none came.
std::optional<std::string> readLine(int fd, std::string& pending, std::chrono::milliseconds wait) {
    // The deadline is fixed once, so input that trickles in without a newline cannot extend the
    // wait. A complete line already in `pending` is returned without touching the descriptor.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (pending.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd p{fd, POLLIN, 0};
        // No data or an interrupted poll leads back to the top, where the remaining time is
        // computed anew and the deadline decides.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero means the other side closed its end. An unfinished line is not returned and stays
        // in `pending`.
        if (n <= 0) {
            return std::nullopt;
        }
        pending.append(buffer, static_cast<size_t>(n));
    }
    // One read can bring more than a line. With "one\ntw" buffered, "one" is returned and "tw"
    // stays for the next call, so a caller has to pass the same `pending` for the same descriptor.
    const size_t end = pending.find('\n');
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    return line;
}

// Waits until the child is gone and collects its status, so no zombie is left. The check for a
// positive pid matters: kill with -1 would signal every process this user may signal.
void endProcess(pid_t pid, int signal) {
    if (pid > 0) {
        kill(pid, signal);
        waitpid(pid, nullptr, 0);
    }
}

// The message is copied before the GError that owns it is freed. A null error is accepted and
// reads "no result".
[[noreturn]] void failWith(GError* error, const char* what) {
    std::string text = std::string(what) + ": " + (error != nullptr ? error->message : "no result");
    if (error != nullptr) {
        g_error_free(error);
    }
    throw std::runtime_error(text);
}

// Makes one blocking call with a limit of 10 seconds and throws on an error, a timeout or a reply
// of another type than `reply`; a null `reply` accepts any type. Floating `parameters` are
// consumed, and the caller must unref the result. The flag keeps the bus from starting a service
// for a name without an owner.
GVariant* call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
               const char* method, GVariant* parameters, const GVariantType* reply) {
    GError* error = nullptr;
    GVariant* result = g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters, reply,
                                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, 10000, nullptr, &error);
    if (result == nullptr) {
        failWith(error, method);
    }
    return result;
}

// The name is taken only after the filter is in place, so no call meets a service half set up.
void ownName(GDBusConnection* connection, const char* name) {
    GVariant* answer = call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "RequestName", g_variant_new("(su)", name, 4u /* do not queue */), G_VARIANT_TYPE("(u)"));
    guint32 result = 0;
    g_variant_get(answer, "(u)", &result);
    g_variant_unref(answer);
    if (result != 1) {
        throw std::runtime_error(std::string("the stand-in could not own ") + name);
    }
}

// Opens a fresh connection that the caller must close and unref. The message bus flag makes GDBus
// introduce itself to the daemon, without which the bus would route no calls for it.
GDBusConnection* connectTo(const std::string& address) {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus == nullptr) {
        failWith(error, "connect to the private bus");
    }
    return bus;
}

// `&o` only borrows the path from the reply, so it is copied into a string before the reply is
// released.
std::string defaultCollectionPath(GDBusConnection* bus) {
    GVariant* alias = call(bus, kSecrets, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                           g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"));
    const gchar* path = nullptr;
    g_variant_get(alias, "(&o)", &path);
    std::string out = path;
    g_variant_unref(alias);
    return out;
}

} // namespace

// Brings up the daemon and connects to it; the keyring comes later through `startKeyring`. A null
// result comes with a reason in `detail`, and `skip` tells a machine without the tools (true) from
// a start that went wrong (false). A failure of the final connection is thrown instead.
std::unique_ptr<PrivateKeyringBus> PrivateKeyringBus::start(std::string& detail, bool& skip) {
    skip = false;
    for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon"}) {
        if (!onPath(tool)) {
            skip = true;
            detail = std::string("no private bus with a keyring can be made here: ") + tool + " is not installed";
            return nullptr;
        }
    }
    // From here on, each early return and each exception destroys this object, whose destructor
    // ends a daemon that was already started.
    std::unique_ptr<PrivateKeyringBus> bus(new PrivateKeyringBus());
    const std::filesystem::path config = bus->home_ / "bus.conf";
    // No <servicedir>: the bus starts nothing on demand, so what runs on it is what the test started.
    writeFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig><type>session</type><listen>unix:path=" +
                          (bus->home_ / "bus").string() +
                          "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                          "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                          "<allow own=\"*\"/></policy></busconfig>\n");
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        detail = "pipe failed";
        return nullptr;
    }
    try {
        // With --nofork the pid kept here is the daemon itself, so the destructor signals the
        // right process. Descriptor 1 is the pipe's write end, which is where --print-address=1
        // sends the address.
        bus->bus_ = spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"},
                          environmentWith({}), -1, output[1], (bus->home_ / "bus.log").string());
    } catch (const std::exception& error) {
        close(output[0]);
        close(output[1]);
        detail = error.what();
        return nullptr;
    }
    // This process must give up its copy of the write end. Otherwise a daemon that dies at once
    // would not produce an end of file, and `readLine` would wait the full 10 seconds.
    close(output[1]);
    std::string pending;
    const std::optional<std::string> address = readLine(output[0], pending, std::chrono::seconds(10));
    close(output[0]);
    if (!address || address->empty()) {
        detail = "the private bus did not start: " + readAll(bus->home_ / "bus.log");
        return nullptr;
    }
    bus->address_ = *address;
    bus->connection_ = connectTo(bus->address_);
    return bus;
}

// The keyring goes first, while its bus is still there, then this connection, then the bus.
// Members such as `home_` are destroyed after this body, when both processes have been waited for
// and no longer use its files.
PrivateKeyringBus::~PrivateKeyringBus() {
    endProcess(keyring_, SIGKILL);
    if (connection_ != nullptr) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    endProcess(bus_, SIGTERM);
}

// Asks the bus daemon and not the service, so it also works while nobody owns the name. The result
// goes into a gboolean because GVariant writes a full int there, which would not fit into a bool.
bool PrivateKeyringBus::ownerOf(const char* name) const {
    GVariant* reply = call(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"));
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

// Starts the daemon with its home and XDG folders inside `home_`, so it does not read or write the
// user's own keyrings, and returns only once the service name has an owner on the private bus.
// Throws when that takes too long.
void PrivateKeyringBus::startKeyring(bool withLoginKeyring) {
    const std::filesystem::path home = home_.path();
    for (const char* dir : {"share", "config", "cache", "run"}) {
        std::filesystem::create_directories(home / dir);
        // The mode is set explicitly, because the one that create_directories gives depends on the
        // umask.
        chmod((home / dir).c_str(), 0700);
    }
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> argv{"gnome-keyring-daemon", "--foreground", "--components=secrets"};
    // With --unlock the daemon reads a password from its standard input and opens the login
    // keyring with it, creating the keyring if there is none.
    if (withLoginKeyring) {
        argv.emplace_back("--unlock");
    }
    keyring_ = spawn(std::move(argv),
                     environmentWith({{"HOME", home.string()},
                                      {"XDG_DATA_HOME", (home / "share").string()},
                                      {"XDG_CONFIG_HOME", (home / "config").string()},
                                      {"XDG_CACHE_HOME", (home / "cache").string()},
                                      {"XDG_RUNTIME_DIR", (home / "run").string()},
                                      {"DBUS_SESSION_BUS_ADDRESS", address_}}),
                     input[0], -1, (home / "keyring.log").string());
    close(input[0]);
    if (withLoginKeyring) {
        // A password that did not get through shows as a locked keyring in the test that needs it.
        [[maybe_unused]] const ssize_t written = write(input[1], kPassword, sizeof kPassword - 1);
    }
    // Closing the last write end gives the daemon the end of file that finishes the password.
    // Without a login keyring it simply sees empty input.
    close(input[1]);
    // Polls up to 400 times with 25 milliseconds between, about 10 seconds in all. The check after
    // the loop then decides between success and a message with the daemon's log.
    for (int i = 0; i < 400 && !ownerOf(kSecrets); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!ownerOf(kSecrets)) {
        throw std::runtime_error("the keyring never appeared on the private bus: " + readAll(home / "keyring.log"));
    }
}

void PrivateKeyringBus::stopKeyring() {
    endProcess(keyring_, SIGKILL);
    keyring_ = -1;
    for (int i = 0; i < 400 && ownerOf(kSecrets); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Locks the collection behind the "default" alias. `^ao` takes a null-terminated array of paths,
// hence the nullptr at the end. The reply's list and prompt path are not looked at.
void PrivateKeyringBus::lockDefaultCollection() const {
    const std::string path = defaultCollectionPath(connection_);
    const gchar* objects[] = {path.c_str(), nullptr};
    GVariant* reply = call(connection_, kSecrets, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                           g_variant_new("(^ao)", objects), G_VARIANT_TYPE("(aoo)"));
    g_variant_unref(reply);
}

// The keyring's own unlock-with-password call, so no prompt is needed; the password travels in a
// plain session on the test's own connection, which is all a private bus needs.
void PrivateKeyringBus::unlockDefaultCollection() const {
    GVariant* opened =
        call(connection_, kSecrets, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
             g_variant_new("(sv)", "plain", g_variant_new_string("")), G_VARIANT_TYPE("(vo)"));
    // `session` points into `opened`, so `opened` may be released only after the last call that
    // uses the path, while `output` is a reference of its own and can go at once.
    GVariant* output = nullptr;
    const gchar* session = nullptr;
    g_variant_get(opened, "(v&o)", &output, &session);
    g_variant_unref(output);
    const std::string collection = defaultCollectionPath(connection_);
    // The structure holds the session, the parameters, the value and the content type. The
    // parameters are empty because a plain session encrypts nothing. The structure is still
    // floating and is consumed by the call below.
    GVariant* secret =
        g_variant_new("(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, sizeof kPassword - 1, 1), "text/plain");
    GVariant* done = call(connection_, kSecrets, "/org/freedesktop/secrets",
                          "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                          g_variant_new("(o@(oayays))", collection.c_str(), secret), nullptr);
    g_variant_unref(done);
    g_variant_unref(opened);
}

// Counts the items that match the service and, when `account` is not empty, the account as well.
// Locked items count too: two unlocked matches and one locked match give 3.
int PrivateKeyringBus::itemCount(const std::string& service, const std::string& account) const {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", service.c_str());
    if (!account.empty()) {
        g_variant_builder_add(&attributes, "{ss}", "account", account.c_str());
    }
    GVariant* found = call(connection_, kSecrets, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                           "SearchItems", g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(aoao)"));
    GVariant* unlocked = g_variant_get_child_value(found, 0);
    GVariant* locked = g_variant_get_child_value(found, 1);
    const int count = static_cast<int>(g_variant_n_children(unlocked) + g_variant_n_children(locked));
    g_variant_unref(locked);
    g_variant_unref(unlocked);
    g_variant_unref(found);
    return count;
}

namespace {

// The error that a refusing service gives to each call. It is allocated for the filter and deleted
// by the function registered with it.
struct Refusal {
    std::string errorName;
    std::string message;
};

// Runs on GDBus's worker thread: every call addressed to the stand-in gets the error at once.
GDBusMessage* refuseEveryCall(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message;
    }
    const auto* refusal = static_cast<const Refusal*>(data);
    GDBusMessage* reply =
        g_dbus_message_new_method_error_literal(message, refusal->errorName.c_str(), refusal->message.c_str());
    g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(reply);
    // Returning null tells GDBus that the filter consumed the message, which makes releasing it
    // the filter's duty.
    g_object_unref(message);
    return nullptr;
}

} // namespace

// Connects, installs the filter and then takes the name, in that order. `data` belongs to the
// filter from here on, and GDBus calls `freeData` once the filter no longer needs it, which may be
// later than the end of this object.
StandInConnection::StandInConnection(const PrivateKeyringBus& bus, const char* name, Filter filter, void* data,
                                     void (*freeData)(void*))
    : connection_(connectTo(bus.address())) {
    filter_ = g_dbus_connection_add_filter(connection_, filter, data, freeData);
    ownName(connection_, name);
}

// The filter is taken off before the connection closes. A filter call already running on the
// worker thread may still finish afterwards, so the filter's data must not depend on this object.
StandInConnection::~StandInConnection() {
    g_dbus_connection_remove_filter(connection_, filter_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

// The filter owns its texts.
RefusingSecretService::RefusingSecretService(const PrivateKeyringBus& bus, std::string errorName, std::string message)
    : standIn_(bus, kSecrets, &refuseEveryCall, new Refusal{std::move(errorName), std::move(message)},
               [](void* data) { delete static_cast<Refusal*>(data); }) {}

namespace {

constexpr char kCollectionPath[] = "/org/freedesktop/secrets/collection/echo";

// Sends a successful reply. A floating `body` is taken over by the message, and a null one makes a
// reply without values, as for calls that return nothing.
void answerWith(GDBusConnection* connection, GDBusMessage* call, GVariant* body) {
    GDBusMessage* answer = g_dbus_message_new_method_reply(call);
    g_dbus_message_set_body(answer, body);
    g_dbus_connection_send_message(connection, answer, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(answer);
}

void refuse(GDBusConnection* connection, GDBusMessage* call, const char* name, const std::string& message) {
    GDBusMessage* answer = g_dbus_message_new_method_error_literal(call, name, message.c_str());
    g_dbus_connection_send_message(connection, answer, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(answer);
}

// The properties of the service and of its one collection, an unlocked one without items.
// Answers a properties call ("Get" or "GetAll") from `all`, which stays the caller's.
void answerProperties(GDBusConnection* connection, GDBusMessage* call, const std::string& member, GVariant* body,
                      GVariant* all) {
    // `all` must already be a full reference and not a floating one: otherwise building the reply
    // would consume it and the caller's own unref would be one too many.
    if (member == "GetAll") {
        answerWith(connection, call, g_variant_new("(@a{sv})", all));
        return;
    }
    const gchar* name = nullptr;
    if (body != nullptr) {
        // Get carries the interface name and the property name. Only the second is used, so a
        // property is found whatever interface was asked for.
        g_variant_get(body, "(&s&s)", nullptr, &name);
    }
    GVariant* value = name != nullptr ? g_variant_lookup_value(all, name, nullptr) : nullptr;
    if (value != nullptr) {
        answerWith(connection, call, g_variant_new("(v)", value));
        g_variant_unref(value);
    } else {
        refuse(connection, call, "org.freedesktop.DBus.Error.UnknownProperty", "no such property");
    }
}

// One dictionary serves both the service and its collection: "Collections" belongs to the first,
// the other entries to the second. The result is floating, so the caller has to sink it before
// sharing it.
GVariant* echoProperties() {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    const gchar* collections[] = {kCollectionPath, nullptr};
    g_variant_builder_add(&properties, "{sv}", "Collections", g_variant_new_objv(collections, -1));
    g_variant_builder_add(&properties, "{sv}", "Items", g_variant_new_objv(nullptr, 0));
    g_variant_builder_add(&properties, "{sv}", "Locked", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&properties, "{sv}", "Label", g_variant_new_string("Echo"));
    g_variant_builder_add(&properties, "{sv}", "Created", g_variant_new_uint64(0));
    g_variant_builder_add(&properties, "{sv}", "Modified", g_variant_new_uint64(0));
    return g_variant_builder_end(&properties);
}

// The secret bytes of a (session, parameters, value, content type) struct.
std::string secretOf(GVariant* secret) {
    GVariant* value = g_variant_get_child_value(secret, 2);
    gsize length = 0;
    // The array is not zero-terminated, so the length goes with it, and an empty array may come
    // back as a null pointer. The bytes are copied before the value that holds them is released.
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(value, &length, 1));
    std::string text(bytes != nullptr ? bytes : "", length);
    g_variant_unref(value);
    return text;
}

// Plays a keyring that has a collection but finds no items and refuses to store any. Its refusals
// quote the secrets it knows, both those given at construction and those handed over since, so a
// caller that passes the error text on would show them. Opening a plain session, reading the alias
// and searching succeed at first, which lets a client get as far as handing over a secret.
GDBusMessage* echoEveryRefusal(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message;
    }
    // `data` points to a heap-allocated shared_ptr, so the first star reaches the pointer and the
    // second the state.
    auto& state = **static_cast<std::shared_ptr<EchoingSecretService::State>*>(data);
    const std::string member = g_dbus_message_get_member(message) ? g_dbus_message_get_member(message) : "";
    GVariant* body = g_dbus_message_get_body(message);
    constexpr char kRefused[] = "org.example.Keyring.Error.Refused";
    if (member == "GetAll" || (member == "Get" && body != nullptr)) {
        GVariant* all = g_variant_ref_sink(echoProperties());
        answerProperties(connection, message, member, body, all);
        g_variant_unref(all);
    } else if (member == "OpenSession" && body != nullptr) {
        const gchar* algorithm = nullptr;
        g_variant_get(body, "(&sv)", &algorithm, nullptr);
        // Only plain sessions are accepted, because `secretOf` reads the value as it arrives and
        // could not decrypt one from an encrypted session.
        if (g_strcmp0(algorithm, "plain") == 0) {
            answerWith(connection, message,
                       g_variant_new("(vo)", g_variant_new_string(""), "/org/freedesktop/secrets/session/echo"));
        } else {
            refuse(connection, message, "org.freedesktop.DBus.Error.NotSupported", "plain sessions only");
        }
    } else if (member == "ReadAlias") {
        answerWith(connection, message, g_variant_new("(o)", kCollectionPath));
    } else if (member == "SearchItems") {
        // The filter runs on GDBus's worker thread while the test calls `refuseSearches` and
        // `handed` on its own, so the shared lists and the flag are touched only under the mutex.
        const std::lock_guard lock(state.mutex);
        if (state.refuseSearches) {
            std::string quoted = "cannot search with";
            for (const auto* values : {&state.stored, &state.handed}) {
                for (const std::string& value : *values) {
                    quoted += " " + value;
                }
            }
            refuse(connection, message, kRefused, quoted);
        } else {
            answerWith(connection, message,
                       g_variant_new("(@ao@ao)", g_variant_new_objv(nullptr, 0), g_variant_new_objv(nullptr, 0)));
        }
    } else if ((member == "CreateItem" || member == "SetSecret") && body != nullptr) {
        // CreateItem passes the properties first and the secret second, while SetSecret passes the
        // secret alone.
        GVariant* secret = g_variant_get_child_value(body, member == "CreateItem" ? 1 : 0);
        const std::string value = secretOf(secret);
        g_variant_unref(secret);
        std::string quoted = "cannot store " + value + " beside";
        {
            const std::lock_guard lock(state.mutex);
            for (const auto* values : {&state.stored, &state.handed}) {
                for (const std::string& other : *values) {
                    quoted += " " + other;
                }
            }
            // Added after the text is built, so a value is named as the new one and not among its
            // neighbours. With "old" stored, handing over "x" gives "cannot store x beside old",
            // and then "y" gives "cannot store y beside old x".
            state.handed.push_back(value);
        }
        refuse(connection, message, kRefused, quoted);
    } else if (member == "Close") {
        answerWith(connection, message, nullptr);
    } else {
        refuse(connection, message, kRefused, "not here");
    }
    g_object_unref(message);
    return nullptr;
}

constexpr char kPrompterInterface[] = "org.gnome.keyring.internal.Prompter";
constexpr char kPrompterCallback[] = "org.gnome.keyring.internal.Prompter.Callback";

// Calls the keyring's callback object with a prompt's answer: "" once the prompter is ready, "no"
// for a prompt the user cancelled.
void answerPrompt(GDBusConnection* connection, GDBusMessage* call, const char* callback, const char* reply) {
    // The callback object lives in the process that made the call, so the message goes to that
    // call's sender. It is marked as needing no reply, since nothing here would read one.
    GDBusMessage* ready =
        g_dbus_message_new_method_call(g_dbus_message_get_sender(call), callback, kPrompterCallback, "PromptReady");
    g_dbus_message_set_body(
        ready, g_variant_new("(s@a{sv}s)", reply, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), ""));
    g_dbus_message_set_flags(ready, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_dbus_connection_send_message(connection, ready, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(ready);
}

// Runs on GDBus's worker thread. Each call is answered first, then its callback follows, in the
// order the keyring's prompt client expects. A prompter that unlocks does so from a thread of its
// own (the worker thread must not wait on the bus), then answers.
GDBusMessage* answerEveryPrompt(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
        g_strcmp0(g_dbus_message_get_interface(message), kPrompterInterface) != 0) {
        return message;
    }
    // Copies the shared_ptr, so that the thread started below keeps the state alive even after the
    // filter and its data are gone.
    const std::shared_ptr<PrompterState> state = *static_cast<std::shared_ptr<PrompterState>*>(data);
    GDBusMessage* done = g_dbus_message_new_method_reply(message);
    g_dbus_connection_send_message(connection, done, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(done);
    const char* member = g_dbus_message_get_member(message);
    GVariant* body = g_dbus_message_get_body(message);
    std::string callback;
    // The first argument is the path of the callback object. Without it there is nobody to tell,
    // so the call gets only its plain reply.
    if (body != nullptr && g_variant_n_children(body) > 0) {
        GVariant* first = g_variant_get_child_value(body, 0);
        callback = g_variant_get_string(first, nullptr);
        g_variant_unref(first);
    }
    if (!callback.empty() && g_strcmp0(member, "BeginPrompting") == 0) {
        answerPrompt(connection, message, callback.c_str(), "");
    } else if (!callback.empty() && g_strcmp0(member, "PerformPrompt") == 0) {
        // Counted when the prompt is requested and not when it is answered. `dismissed` and
        // `answered` both read this number.
        ++state->performed;
        if (state->unlockWith == nullptr) {
            answerPrompt(connection, message, callback.c_str(), "no");
        } else {
            // The thread outlives this call, which releases the message below, so it needs its own
            // references to the message and the connection. It drops both after sending the
            // answer.
            g_object_ref(connection);
            g_object_ref(message);
            std::thread([state, connection, message, callback] {
                state->unlockWith->unlockDefaultCollection();
                answerPrompt(connection, message, callback.c_str(), state->reply.c_str());
                g_object_unref(message);
                g_object_unref(connection);
            }).detach();
        }
    }
    g_object_unref(message);
    return nullptr;
}

} // namespace

// The filters hold their state too, so a call still running when the test ends finds it alive.
template <class State> void* sharedState(const std::shared_ptr<State>& state) {
    // Puts another shared_ptr to the same state on the heap, because GDBus carries only a plain
    // pointer. It must be paired with `freeSharedState` for the same type, which deletes that
    // pointer and with it one share of the state.
    return new std::shared_ptr<State>(state);
}

template <class State> void freeSharedState(void* data) {
    delete static_cast<std::shared_ptr<State>*>(data);
}

EchoingSecretService::EchoingSecretService(const PrivateKeyringBus& bus, std::vector<std::string> stored)
    : state_([&] {
        auto state = std::make_shared<State>();
        state->stored = std::move(stored);
        return state;
    }())
    , standIn_(bus, kSecrets, &echoEveryRefusal, sharedState(state_), &freeSharedState<State>) {}

// Affects searches that arrive from now on; until then a search succeeds and finds nothing.
void EchoingSecretService::refuseSearches() {
    const std::lock_guard lock(state_->mutex);
    state_->refuseSearches = true;
}

std::vector<std::string> EchoingSecretService::handed() const {
    const std::lock_guard lock(state_->mutex);
    return state_->handed;
}

namespace {

// Runs on GDBus's worker thread: every call is kept and never answered.
GDBusMessage* answerNothing(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message;
    }
    // The caller gets neither a reply nor an error and waits until its own time limit. The counter
    // is atomic, because the test reads it from another thread.
    ++(**static_cast<std::shared_ptr<SilentSecretService::State>*>(data)).unanswered;
    g_object_unref(message);
    return nullptr;
}

constexpr char kHeldCollection[] = "/org/freedesktop/secrets/collection/held";
constexpr char kHeldPrompt[] = "/org/freedesktop/secrets/prompt/held";
constexpr char kPromptInterface[] = "org.freedesktop.Secret.Prompt";

std::string heldItem(const std::string& name) {
    return std::string(kHeldCollection) + "/" + name;
}

// The item's name ("a", "b", "c") from an account attribute "tallywick.<name>", or "".
std::string heldName(const std::string& account) {
    // The whole account name must match: "tallywick.b" gives "b", while "tallywick.d" and "b" give
    // an empty name, which a search treats as no match.
    for (const char* name : {"a", "b", "c"}) {
        if (account == std::string("tallywick.") + name) {
            return name;
        }
    }
    return {};
}

// Items a and b are reported as unlocked, and c as locked until the prompt is approved. The caller
// must hold the state's mutex, because `unlocked` is changed from another thread.
GVariant* heldItemProperties(const PromptHoldingSecretService::State& state, const std::string& name) {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", state.service.c_str());
    g_variant_builder_add(&attributes, "{ss}", "account", ("tallywick." + name).c_str());
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", "com.orvane.tallywick.GenericPassword");
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "Locked", g_variant_new_boolean(name == "c" && !state.unlocked));
    g_variant_builder_add(&properties, "{sv}", "Attributes", g_variant_builder_end(&attributes));
    g_variant_builder_add(&properties, "{sv}", "Label", g_variant_new_string(("Tallywick: tallywick." + name).c_str()));
    g_variant_builder_add(&properties, "{sv}", "Created", g_variant_new_uint64(0));
    g_variant_builder_add(&properties, "{sv}", "Modified", g_variant_new_uint64(0));
    return g_variant_builder_end(&properties);
}

GVariant* heldServiceProperties() {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    const gchar* collections[] = {kHeldCollection, nullptr};
    g_variant_builder_add(&properties, "{sv}", "Collections", g_variant_new_objv(collections, -1));
    return g_variant_builder_end(&properties);
}

// The value follows from the name, so item a holds "value-a". The session path is returned as the
// caller sent it, because a secret has to name the session it belongs to.
void handSecret(GDBusConnection* connection, GDBusMessage* call, const std::string& name) {
    GVariant* body = g_dbus_message_get_body(call);
    const gchar* session = "/";
    if (body != nullptr) {
        g_variant_get(body, "(&o)", &session);
    }
    const std::string value = "value-" + name;
    answerWith(connection, call,
               g_variant_new("((o@ay@ays))", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                             g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, value.data(), value.size(), 1),
                             "text/plain"));
}

// Once a and b have been read during the prompt (or a while has passed without), waits `hold` more
// and approves the prompt, unlocking c.
void approveLater(GDBusConnection* connection, std::shared_ptr<PromptHoldingSecretService::State> state) {
    // Takes over the reference to `connection` that the caller added and releases it after the
    // signal. Runs on its own thread, because the worker thread has to stay free to receive the
    // reads being waited for.
    std::thread([connection, state] {
        {
            // Waiting releases the mutex, so `holdOnePrompt` can go on counting reads. After 10
            // seconds the prompt is approved anyway, so a client that reads nothing during the
            // prompt is not stuck forever.
            std::unique_lock lock(state->mutex);
            state->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state->handedDuringPrompt >= 2; });
        }
        std::this_thread::sleep_for(state->hold);
        {
            // The item is unlocked before the signal goes out; a client that reads c as soon as it
            // hears of the approval would otherwise still be refused. `openFor` covers the time
            // from the Prompt call to this point, including the extra hold.
            const std::lock_guard lock(state->mutex);
            state->unlocked = true;
            state->openFor = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   *state->openedAt);
        }
        const std::string item = heldItem("c");
        const gchar* unlocked[] = {item.c_str(), nullptr};
        // FALSE means that the prompt was not dismissed, and the variant lists the unlocked
        // objects. With no destination given, the signal goes to every connection that listens for
        // it.
        g_dbus_connection_emit_signal(connection, nullptr, kHeldPrompt, kPromptInterface, "Completed",
                                      g_variant_new("(bv)", FALSE, g_variant_new_objv(unlocked, -1)), nullptr);
        g_object_unref(connection);
    }).detach();
}

// Plays a keyring with items a and b open and c locked behind a prompt. Reads of a and b that come
// before the prompt are kept back and answered once it opens. `approveLater` ends the prompt after
// two such reads, and only then can c be read. A client that blocked its other reads while a
// prompt is open would therefore show up in the counts and times kept in the state.
GDBusMessage* holdOnePrompt(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message;
    }
    const std::shared_ptr<PromptHoldingSecretService::State> state =
        *static_cast<std::shared_ptr<PromptHoldingSecretService::State>*>(data);
    const std::string member = g_dbus_message_get_member(message) ? g_dbus_message_get_member(message) : "";
    const std::string path = g_dbus_message_get_path(message) ? g_dbus_message_get_path(message) : "";
    GVariant* body = g_dbus_message_get_body(message);
    const std::string itemPrefix = std::string(kHeldCollection) + "/";
    const std::string item = path.starts_with(itemPrefix) ? path.substr(itemPrefix.size()) : "";
    constexpr char kRefused[] = "org.example.Keyring.Error.Refused";
    // Held for the rest of the call, so each request sees and changes the state as one step.
    // Sending only queues a message and does not wait for the other side, so doing it under the
    // lock is fine.
    std::unique_lock lock(state->mutex);
    if (member == "GetAll" || member == "Get") {
        // An item path gives that item's properties, the prompt path an empty set, and any other
        // path, the collection's included, those of the service.
        GVariant* all =
            g_variant_ref_sink(!item.empty()         ? heldItemProperties(*state, item)
                               : path == kHeldPrompt ? g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)
                                                     : heldServiceProperties());
        answerProperties(connection, message, member, body, all);
        g_variant_unref(all);
    } else if (member == "OpenSession" && body != nullptr) {
        const gchar* algorithm = nullptr;
        g_variant_get(body, "(&sv)", &algorithm, nullptr);
        if (g_strcmp0(algorithm, "plain") == 0) {
            ++state->sessionsOpened;
            answerWith(connection, message,
                       g_variant_new("(vo)", g_variant_new_string(""), "/org/freedesktop/secrets/session/held"));
        } else {
            refuse(connection, message, "org.freedesktop.DBus.Error.NotSupported", "plain sessions only");
        }
    } else if (member == "ReadAlias") {
        answerWith(connection, message, g_variant_new("(o)", kHeldCollection));
    } else if (member == "SearchItems" && body != nullptr) {
        GVariant* attributes = g_variant_get_child_value(body, 0);
        const gchar* account = nullptr;
        std::string name;
        if (g_variant_lookup(attributes, "account", "&s", &account)) {
            // `account` points into `attributes`, so the name is worked out before these are
            // released.
            name = heldName(account);
        }
        g_variant_unref(attributes);
        const std::string found = heldItem(name);
        const gchar* one[] = {found.c_str(), nullptr};
        const gchar* none[] = {nullptr};
        // The reply has one list for unlocked and one for locked matches. A search for
        // "tallywick.c" finds it in the second list before the approval and in the first after it;
        // an unknown account leaves both empty.
        const bool locked = name == "c" && !state->unlocked;
        answerWith(connection, message,
                   g_variant_new("(@ao@ao)", g_variant_new_objv(!name.empty() && !locked ? one : none, -1),
                                 g_variant_new_objv(!name.empty() && locked ? one : none, -1)));
    } else if (member == "Unlock") {
        // The path "/" stands for "no prompt needed". While c is still locked, the reply lists
        // nothing as unlocked and names the prompt, which the client then has to call itself.
        if (state->unlocked) {
            const std::string found = heldItem("c");
            const gchar* one[] = {found.c_str(), nullptr};
            answerWith(connection, message, g_variant_new("(@aoo)", g_variant_new_objv(one, -1), "/"));
        } else {
            answerWith(connection, message, g_variant_new("(@aoo)", g_variant_new_objv(nullptr, 0), kHeldPrompt));
        }
    } else if (member == "Prompt" && path == kHeldPrompt) {
        answerWith(connection, message, nullptr);
        // These fields are set before `approveLater` starts, since its thread computes the open
        // time from `openedAt`.
        state->promptOpen = true;
        state->openedAt = std::chrono::steady_clock::now();
        // The reads that came first are answered now, while the prompt is open.
        for (GDBusMessage* waiting : state->waiting) {
            // Only reads of a and b are ever put in this list, so a path that does not end in "/a"
            // is b's.
            handSecret(connection, waiting, g_str_has_suffix(g_dbus_message_get_path(waiting), "/a") ? "a" : "b");
            ++state->handedDuringPrompt;
            // Releases the reference that was kept when the message was put aside.
            g_object_unref(waiting);
        }
        state->waiting.clear();
        state->changed.notify_all();
        approveLater(G_DBUS_CONNECTION(g_object_ref(connection)), state);
    } else if (member == "GetSecret" && (item == "a" || item == "b")) {
        if (!state->promptOpen || state->unlocked) {
            // Held until the prompt is open (or handed at once after it, which counts for nothing).
            if (!state->promptOpen) {
                // The list takes over the message, so this path returns without the unref at the
                // end of the function. The caller stays without an answer until the Prompt call
                // arrives.
                state->waiting.push_back(message);
                return nullptr;
            }
            handSecret(connection, message, item);
        } else {
            // The prompt is open and not yet approved, so this read counts, and the waiting thread
            // is woken to check whether two have been reached.
            handSecret(connection, message, item);
            ++state->handedDuringPrompt;
            state->changed.notify_all();
        }
    } else if (member == "GetSecret" && item == "c") {
        if (state->unlocked) {
            handSecret(connection, message, item);
        } else {
            refuse(connection, message, "org.freedesktop.Secret.Error.IsLocked", "locked");
        }
    } else if (member == "Close" || member == "Dismiss") {
        if (member == "Close") {
            ++state->sessionsClosed;
        }
        // A caller that asked for no reply must not get one, but its Close is still counted above.
        if ((g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) == 0) {
            answerWith(connection, message, nullptr);
        }
    } else {
        refuse(connection, message, kRefused, "not here");
    }
    g_object_unref(message);
    return nullptr;
}

} // namespace

namespace {

// Runs on GDBus's worker thread: each call goes on from a thread of its own, which waits for the
// keyring's answer, holds it for the delay and hands it back as the answer to the caller.
GDBusMessage* forwardEveryCall(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message;
    }
    const std::shared_ptr<ForwardingSecretService::State> state =
        *static_cast<std::shared_ptr<ForwardingSecretService::State>*>(data);
    // Counted on arrival, before the keyring behind has answered, so calls that later fail or stay
    // unanswered are included.
    ++state->callsForwarded;
    if (g_strcmp0(g_dbus_message_get_member(message), "OpenSession") == 0) {
        ++state->sessionsOpened;
    }
    // Only the connection needs an extra reference. The message is handed to the thread, which
    // releases it at its end, so this function returns null without an unref.
    g_object_ref(connection);
    std::thread([state, connection, message] {
        // A message belongs to one exchange on one bus, so the call is rebuilt for the other bus
        // with the same path, interface, member and body. The object paths in it stay valid,
        // because they come from the keyring behind in the first place.
        GDBusMessage* onward =
            g_dbus_message_new_method_call(kSecrets, g_dbus_message_get_path(message),
                                           g_dbus_message_get_interface(message), g_dbus_message_get_member(message));
        if (GVariant* body = g_dbus_message_get_body(message)) {
            g_dbus_message_set_body(onward, body);
        }
        const bool answered = (g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) == 0;
        // With no reply wanted, the call is only passed on: there is nothing to delay or hand
        // back.
        if (!answered) {
            g_dbus_message_set_flags(onward, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
            g_dbus_connection_send_message(state->back, onward, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        } else {
            GDBusMessage* reply = g_dbus_connection_send_message_with_reply_sync(
                state->back, onward, G_DBUS_SEND_MESSAGE_FLAGS_NONE, 10000, nullptr, nullptr, nullptr);
            // The delay comes after the keyring has done its work, so the change is already made
            // while the caller still waits for the answer.
            std::this_thread::sleep_for(state->delay);
            GDBusMessage* back = nullptr;
            if (g_strcmp0(g_dbus_message_get_member(message), state->unanswered.c_str()) == 0) {
                // Done behind, never answered in front.
            } else if (reply == nullptr) {
                back = g_dbus_message_new_method_error_literal(message, "org.freedesktop.DBus.Error.NoReply",
                                                               "the keyring behind gave no answer");
            } else if (g_dbus_message_get_message_type(reply) == G_DBUS_MESSAGE_TYPE_ERROR) {
                // An error from the keyring arrives as an ordinary message, not as a null reply.
                // Its name and text are passed on, so the caller can tell the cause as if it had
                // asked directly. An error without a body gets an empty text.
                GVariant* body = g_dbus_message_get_body(reply);
                const gchar* text = "";
                if (body != nullptr && g_variant_n_children(body) > 0) {
                    g_variant_get_child(body, 0, "&s", &text);
                }
                back = g_dbus_message_new_method_error_literal(message, g_dbus_message_get_error_name(reply), text);
            } else {
                back = g_dbus_message_new_method_reply(message);
                if (GVariant* body = g_dbus_message_get_body(reply)) {
                    g_dbus_message_set_body(back, body);
                }
            }
            if (back != nullptr) {
                g_dbus_connection_send_message(connection, back, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
                g_object_unref(back);
            }
            if (reply != nullptr) {
                g_object_unref(reply);
            }
        }
        g_object_unref(onward);
        g_object_unref(message);
        g_object_unref(connection);
    }).detach();
    return nullptr;
}

} // namespace

ForwardingSecretService::ForwardingSecretService(const PrivateKeyringBus& front, const PrivateKeyringBus& back,
                                                 std::chrono::milliseconds delay, std::string unanswered)
    : state_([&] {
        auto state = std::make_shared<State>();
        // Calls go out over the connection of `back` itself, which closes when that bus is
        // destroyed, so `back` has to outlive the calls still being forwarded.
        state->back = back.connection();
        state->delay = delay;
        state->unanswered = std::move(unanswered);
        return state;
    }())
    , standIn_(front, kSecrets, &forwardEveryCall, sharedState(state_), &freeSharedState<State>) {}

int ForwardingSecretService::sessionsOpened() const {
    return state_->sessionsOpened.load();
}

int ForwardingSecretService::callsForwarded() const {
    return state_->callsForwarded.load();
}

SilentSecretService::SilentSecretService(const PrivateKeyringBus& bus)
    : standIn_(bus, kSecrets, &answerNothing, sharedState(state_), &freeSharedState<State>) {}

int SilentSecretService::unanswered() const {
    return state_->unanswered.load();
}

// `service` becomes the service attribute that the items report. `hold` is the extra time the
// prompt stays open after the reads of a and b have been answered.
PromptHoldingSecretService::PromptHoldingSecretService(const PrivateKeyringBus& bus, std::string service,
                                                       std::chrono::milliseconds hold)
    : state_([&] {
        auto state = std::make_shared<State>();
        state->service = std::move(service);
        state->hold = hold;
        return state;
    }())
    , standIn_(bus, kSecrets, &holdOnePrompt, sharedState(state_), &freeSharedState<State>) {}

// Empty until the prompt has been approved, so a missing value means that no prompt was completed.
std::optional<std::chrono::milliseconds> PromptHoldingSecretService::promptOpenFor() const {
    const std::lock_guard lock(state_->mutex);
    return state_->openFor;
}

// Counts reads of a and b answered between the Prompt call and its approval, including those kept
// back earlier. Reads after the approval are left out.
int PromptHoldingSecretService::handedDuringPrompt() const {
    const std::lock_guard lock(state_->mutex);
    return state_->handedDuringPrompt;
}

int PromptHoldingSecretService::sessionsOpened() const {
    const std::lock_guard lock(state_->mutex);
    return state_->sessionsOpened;
}

int PromptHoldingSecretService::sessionsClosed() const {
    const std::lock_guard lock(state_->mutex);
    return state_->sessionsClosed;
}

DismissingPrompter::DismissingPrompter(const PrivateKeyringBus& bus)
    : standIn_(bus, "org.gnome.keyring.SystemPrompter", &answerEveryPrompt, sharedState(state_),
               &freeSharedState<PrompterState>) {}

int DismissingPrompter::dismissed() const {
    return state_->performed.load();
}

// `bus` is kept by address and used from the prompt's own thread, so it must outlive the prompts
// answered here. `reply` is what the keyring hears after the collection has been unlocked.
UnlockingPrompter::UnlockingPrompter(const PrivateKeyringBus& bus, std::string reply)
    : state_([&] {
        auto state = std::make_shared<PrompterState>();
        state->unlockWith = &bus;
        state->reply = std::move(reply);
        return state;
    }())
    , standIn_(bus, "org.gnome.keyring.SystemPrompter", &answerEveryPrompt, sharedState(state_),
               &freeSharedState<PrompterState>) {}

int UnlockingPrompter::answered() const {
    return state_->performed.load();
}

KeyringProbe::KeyringProbe(const std::string& busAddress, const std::string& service, const std::string& folder,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
    int input[2];
    int output[2];
    // Close-on-exec keeps these ends out of other children. A second probe that inherited the
    // write end of this one's input would hold it open, and closing it in `finish` would then give
    // no end of file.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> argv{TW_KEYRING_PROBE, service};
    if (!folder.empty()) {
        argv.push_back(folder);
    }
    std::vector<std::pair<std::string, std::string>> variables = environment;
    // The bus address is added last, as a replacement for the inherited one, so the probe talks to
    // the private bus and not to the user's session.
    variables.emplace_back("DBUS_SESSION_BUS_ADDRESS", busAddress);
    pid_ = spawn(std::move(argv), environmentWith(variables), input[0], output[1], "");
    // The child has its own copies by now. Keeping `output[1]` open here would hide the probe's
    // exit, since `readLine` would then see no end of file.
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
}

// Does nothing after an explicit `finish`, which resets the pid.
KeyringProbe::~KeyringProbe() {
    if (pid_ > 0) {
        (void)finish();
    }
}

// Sends one command line and waits up to 30 seconds for one line back. Commands and answers are
// matched by their order alone. A closed input, an incomplete write, a timeout and an exited probe
// all give "<no answer>".
std::string KeyringProbe::ask(const std::string& command) {
    const std::string line = command + "\n";
    if (input_ < 0 || write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return "<no answer>";
    }
    return readLine(output_, pending_, std::chrono::seconds(30)).value_or("<no answer>");
}

// Closes the probe's input, waits for it to exit and returns its exit code, or -1 if a signal
// ended it. Meant to be called once: it sets the pid to -1, which waitpid would take as any child
// of this process.
int KeyringProbe::finish() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // With WNOHANG a result of 0 means that the probe is still running. After 30 seconds it is
    // killed, and the blocking wait then collects it, so a hanging probe shows as -1.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    // The output is closed only after the probe has ended, so it can still write while it shuts
    // down.
    if (output_ >= 0) {
        close(output_);
        output_ = -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tw::test
