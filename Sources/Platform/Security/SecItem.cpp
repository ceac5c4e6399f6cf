// Keychain items on libsecret.
//
// One Secret Service, and with it one session on the keyring, serves the whole process: the keyring
// keeps every session until its client leaves, so a session per call would cost the keyring's
// memory for as long as it runs. The service is opened on first use and again only once the
// keyring's bus name changed hands (the keyring ended or started again, and the session with it) or
// the bus connection closed.
//
// Every call runs libsecret's asynchronous steps on a main context of its calling thread and waits
// on them there, so the call sees each answer of the keyring come in. The answer bound is a timer on
// that context which every answer starts again: a keyring that answers each round trip, however
// slowly, is waited on; one that leaves a round trip unanswered for the bound ends the call, through
// its cancellable. While the keyring shows the user a prompt the timer stands still: that wait is the
// user's. Prompts reach the call through the service's prompt methods, overridden in a service type
// of our own, which find the call on the cancellable they are handed.
#include "Security/SecItem.hpp"

#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace tw {

namespace {

constexpr char kSchemaName[] = "com.orvane.tallywick.GenericPassword";
constexpr char kSecretsName[] = "org.freedesktop.secrets";

std::atomic<int64_t> gAnswerBoundMs{SecItem::kAnswerBound.count()};

struct GObjectUnref {
    void operator()(gpointer object) const noexcept {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
template <class T> using GRef = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct HashTableUnref {
    void operator()(GHashTable* table) const noexcept { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const noexcept { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// A list of SecretItem references as the search functions return it.
class ItemList {
public:
    explicit ItemList(GList* list) noexcept
        : list_(list) {}
    ~ItemList() { g_list_free_full(list_, g_object_unref); }
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    bool empty() const noexcept { return list_ == nullptr; }
    SecretItem* first() const noexcept { return SECRET_ITEM(list_->data); }
    GList* get() const noexcept { return list_; }

private:
    GList* list_;
};

SecretSchema makeSchema(SecretSchemaFlags flags) {
    SecretSchema schema{};
    schema.name = kSchemaName;
    schema.flags = flags;
    schema.attributes[0].name = "service";
    schema.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    schema.attributes[1].name = "account";
    schema.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return schema;
}

// The schema our items are created with: they carry its name.
const SecretSchema* creationSchema() {
    static const SecretSchema own = makeSchema(SECRET_SCHEMA_NONE);
    return &own;
}

// The schema every search runs with: the attribute names alone, never the schema name. Another
// program's items carry a schema name of their own; and a keyring loaded locked from disk does not
// match the schema name of its locked items at all, so a search by it would take a stored key for a
// missing one.
const SecretSchema* searchSchema() {
    static const SecretSchema anyName = makeSchema(SECRET_SCHEMA_DONT_MATCH_NAME);
    return &anyName;
}

// The table borrows the query's strings; it must not outlive the query.
AttributesPtr attributesFor(const SecItem::Query& query) {
    AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(query.service.c_str()));
    if (query.account) {
        g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(query.account->c_str()));
    }
    return table;
}

using Failure = SecItem::Failure;

constexpr char kCallKey[] = "tallywick-keyring-call";

class Call;

// The bound's timer: a source that is ready at a time the call sets, and never otherwise.
struct BoundTimer {
    GSource source;
    Call* call;
};

gboolean boundRanOut(GSource* source, GSourceFunc, gpointer);

GSourceFuncs kBoundTimerFuncs{nullptr, nullptr, &boundRanOut, nullptr, nullptr, nullptr};

// The main context a thread's calls wait on. Kept for the thread, so what a call's steps leave queued
// on it (the keyring's late signals, GDBus's deferred clean-ups) runs at the thread's next call
// instead of piling up in contexts nobody runs.
class ThreadContext {
public:
    ThreadContext()
        : context_(g_main_context_new()) {}
    ~ThreadContext() { g_main_context_unref(context_); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    GMainContext* get() const noexcept { return context_; }

private:
    GMainContext* context_;
};

GMainContext* threadContext() {
    thread_local const ThreadContext context;
    return context.get();
}

// Runs what is queued on a context without waiting, when no other thread is running it.
void drain(GMainContext* context) {
    if (g_main_context_acquire(context)) {
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_release(context);
    }
}

// One call to the keyring: where its failure goes, its cancellable, and its bound. Lives on the
// calling thread's stack and is used only from that thread, prompts included: every step's
// callbacks run on the context the call waits on.
class Call {
public:
    explicit Call(Failure* failure)
        : why(failure)
        , context_(threadContext())
        , cancellable_(g_cancellable_new())
        , boundMicros_(std::chrono::duration_cast<std::chrono::microseconds>(SecItem::answerBound()).count()) {
        g_object_set_data(G_OBJECT(cancellable_), kCallKey, this);
        g_main_context_push_thread_default(context_);
    }

    ~Call() {
        drain(context_);
        g_main_context_pop_thread_default(context_);
        g_object_set_data(G_OBJECT(cancellable_), kCallKey, nullptr);
        g_object_unref(cancellable_);
    }

    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    GCancellable* cancellable() const noexcept { return cancellable_; }
    bool expired() const noexcept { return expired_; }
    bool prompted() const noexcept { return prompted_; }

    // Starts one asynchronous step with `start(callback, data)` and runs the thread-default context
    // until it finishes; gives its result. Every answer the context brings in starts the bound again.
    template <class Start> GRef<GAsyncResult> await(Start&& start) {
        GMainContext* context = g_main_context_get_thread_default();
        GSource* timer = g_source_new(&kBoundTimerFuncs, sizeof(BoundTimer));
        reinterpret_cast<BoundTimer*>(timer)->call = this;
        g_source_attach(timer, context);
        timer_ = timer;
        rearm();
        GAsyncResult* result = nullptr;
        start(&keepResult, &result);
        // An iteration that dispatched nothing was only woken (setting the timer wakes the context).
        while (result == nullptr) {
            if (g_main_context_iteration(context, TRUE)) {
                rearm();
            }
        }
        timer_ = nullptr;
        g_source_destroy(timer);
        g_source_unref(timer);
        return GRef<GAsyncResult>(result);
    }

    void promptBegins() {
        ++prompts_;
        prompted_ = true;
        rearm();
    }

    void promptEnds() {
        --prompts_;
        rearm();
    }

    void ranOut() {
        expired_ = true;
        rearm();
        g_cancellable_cancel(cancellable_);
    }

    // The call a cancellable belongs to, if any.
    static Call* of(GCancellable* cancellable) {
        return cancellable != nullptr ? static_cast<Call*>(g_object_get_data(G_OBJECT(cancellable), kCallKey))
                                      : nullptr;
    }

    Failure* why;

private:
    static void keepResult(GObject*, GAsyncResult* result, gpointer data) {
        *static_cast<GAsyncResult**>(data) = G_ASYNC_RESULT(g_object_ref(result));
    }

    // The bound runs from now, unless a prompt is showing or it already ran out.
    void rearm() {
        if (timer_ != nullptr) {
            g_source_set_ready_time(timer_, prompts_ > 0 || expired_ ? -1 : g_get_monotonic_time() + boundMicros_);
        }
    }

    GMainContext* const context_;
    GCancellable* const cancellable_;
    const gint64 boundMicros_;
    GSource* timer_ = nullptr;
    int prompts_ = 0;
    bool prompted_ = false;
    bool expired_ = false;
};

gboolean boundRanOut(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<BoundTimer*>(source)->call->ranOut();
    return G_SOURCE_CONTINUE;
}

// The service type whose prompts stop the bound of the call they belong to.
SecretServiceClass* gParentService = nullptr;

GVariant* promptSync(SecretService* self, SecretPrompt* prompt, GCancellable* cancellable,
                     const GVariantType* returnType, GError** error) {
    Call* call = Call::of(cancellable);
    if (call != nullptr) {
        call->promptBegins();
    }
    GVariant* result = gParentService->prompt_sync(self, prompt, cancellable, returnType, error);
    if (call != nullptr) {
        call->promptEnds();
    }
    return result;
}

struct PromptWait {
    GAsyncReadyCallback callback;
    gpointer data;
    Call* call;
};

void promptDone(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<PromptWait> wait(static_cast<PromptWait*>(data));
    if (wait->call != nullptr) {
        wait->call->promptEnds();
    }
    if (wait->callback != nullptr) {
        wait->callback(source, result, wait->data);
    }
}

// The call waits for its steps, so it outlives the prompt.
void promptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType* returnType, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer data) {
    Call* call = Call::of(cancellable);
    if (call != nullptr) {
        call->promptBegins();
    }
    gParentService->prompt_async(self, prompt, returnType, cancellable, &promptDone,
                                 new PromptWait{callback, data, call});
}

void initServiceClass(gpointer klass, gpointer) {
    gParentService = static_cast<SecretServiceClass*>(g_type_class_peek_parent(klass));
    auto* service = static_cast<SecretServiceClass*>(klass);
    service->prompt_sync = &promptSync;
    service->prompt_async = &promptAsync;
}

GType watchedServiceType() {
    static const GType type = [] {
        GTypeQuery query{};
        g_type_query(SECRET_TYPE_SERVICE, &query);
        return g_type_register_static_simple(SECRET_TYPE_SERVICE, "TallywickWatchedSecretService", query.class_size,
                                             &initServiceClass, query.instance_size, nullptr,
                                             static_cast<GTypeFlags>(0));
    }();
    return type;
}

// Records why a call failed, when the caller asked, and gives the status to answer.
OSStatus failed(OSStatus status, Failure* why, Failure::Kind kind, std::string message = {}) {
    if (why != nullptr) {
        why->kind = kind;
        why->message = std::move(message);
    }
    return status;
}

// The error's own text, without the D-Bus error name GDBus puts in front of a remote error.
std::string messageOf(const GError* error) {
    GError* copy = g_error_copy(error);
    g_dbus_error_strip_remote_error(copy);
    std::string text = copy->message != nullptr ? copy->message : "";
    g_error_free(copy);
    return text;
}

// Nothing answers for the Secret Service: no owner of its name and nothing the bus could start.
bool isNoService(const GError* error) {
    if (error->domain != G_DBUS_ERROR) {
        return false;
    }
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return true;
    default:
        return false;
    }
}

// The bus itself is out of reach: it refused the connection, is not there, or went away. (A remote
// error the bus relays for the service is not one of these: GDBus files unknown ones under
// G_IO_ERROR_DBUS_ERROR, and those are the service's own refusals.)
bool isNoBus(const GError* error) {
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CLOSED:
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_BROKEN_PIPE:
        case G_IO_ERROR_NOT_FOUND:
            return true;
        default:
            return false;
        }
    }
    if (error->domain != G_DBUS_ERROR) {
        return false;
    }
    switch (error->code) {
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_BAD_ADDRESS:
    case G_DBUS_ERROR_NO_NETWORK:
    case G_DBUS_ERROR_FILE_NOT_FOUND:
    case G_DBUS_ERROR_AUTH_FAILED:
        return true;
    default:
        return false;
    }
}

OSStatus statusFor(const GError* error, const Call& call) {
    Failure* why = call.why;
    // The bound's cancellation, not a prompt's: the service left a step unanswered.
    if (call.expired()) {
        return failed(errSecNotAvailable, why, Failure::Kind::timedOut);
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return failed(errSecUserCanceled, why, Failure::Kind::promptDismissed);
    }
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
        return failed(errSecInteractionNotAllowed, why, Failure::Kind::locked);
    }
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)) {
        return errSecItemNotFound;
    }
    if (isNoService(error)) {
        return failed(errSecNotAvailable, why, Failure::Kind::noService);
    }
    if (isNoBus(error)) {
        return failed(errSecNotAvailable, why, Failure::Kind::noBus);
    }
    // The service (or the bus on its behalf) answered with an error of its own.
    return failed(errSecNotAvailable, why, Failure::Kind::refused, messageOf(error));
}

// The status of a failed call on one item that a search has just found. Another thread or program
// may delete the item in between; the service then answers that no such object exists, and the item
// is as missing as one the search never found.
bool isItemGone(const GError* error) {
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE)) {
        return true;
    }
    // The Secret Service's own word for it ("No such secret item at path …").
    const std::unique_ptr<gchar, decltype(&g_free)> remote(g_dbus_error_get_remote_error(error), &g_free);
    return remote && std::string_view(remote.get()) == "org.freedesktop.Secret.Error.NoSuchObject";
}

OSStatus itemStatusFor(const GError* error, const Call& call) {
    return isItemGone(error) && !call.expired() ? errSecItemNotFound : statusFor(error, call);
}

// A write whose value the service was handed but which ended before the service said it was stored.
OSStatus unconfirmedOr(OSStatus status, const Call& call) {
    return call.expired() ? failed(errSecNotAvailable, call.why, Failure::Kind::unconfirmed) : status;
}

// How many times the keyring's bus name changed hands since the program started.
std::atomic<uint64_t> gOwnerChanges{0};

void ownerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer) {
    gOwnerChanges.fetch_add(1);
}

// The process's one Secret Service. Opened by the first call that needs it, while every other call
// that needs it then waits for that open and shares its outcome; a failed open is not kept, so the
// next call tries again.
class SharedService {
public:
    SharedService()
        : context_(g_main_context_new()) {}
    SharedService(const SharedService&) = delete;
    SharedService& operator=(const SharedService&) = delete;

    GRef<SecretService> acquire(OSStatus& status, Call& call) {
        std::unique_lock lock(mutex_);
        // The service's own bus subscriptions (its name's owner among them) deliver on its context.
        // Run under the lock and never during an open, which runs that context itself.
        if (!opening_) {
            drain(context_);
        }
        for (;;) {
            if (service_ && !staleLocked()) {
                status = errSecSuccess;
                return GRef<SecretService>(static_cast<SecretService*>(g_object_ref(service_.get())));
            }
            if (!opening_) {
                break;
            }
            const uint64_t attempt = attempts_;
            opened_.wait(lock, [&] { return !opening_; });
            if (attempts_ != attempt && !service_) {
                if (call.why != nullptr) {
                    *call.why = lastFailure_;
                }
                status = errSecNotAvailable;
                return {};
            }
        }
        service_.reset();
        opening_ = true;
        lock.unlock();

        Failure failure;
        Failure* const caller = call.why;
        call.why = &failure;
        uint64_t generation = 0;
        GRef<SecretService> opened = open(status, call, generation);
        call.why = caller;
        if (caller != nullptr && !opened) {
            *caller = failure;
        }

        lock.lock();
        opening_ = false;
        ++attempts_;
        lastFailure_ = failure;
        if (opened) {
            service_.reset(static_cast<SecretService*>(g_object_ref(opened.get())));
            generation_ = generation;
        }
        lock.unlock();
        opened_.notify_all();
        return opened;
    }

    // Drops the service once a call learned that the keyring behind it is gone.
    void forget(SecretService* service) {
        const std::lock_guard lock(mutex_);
        if (service_.get() == service) {
            service_.reset();
        }
    }

private:
    bool staleLocked() const {
        return generation_ != gOwnerChanges.load() ||
               g_dbus_connection_is_closed(g_dbus_proxy_get_connection(G_DBUS_PROXY(service_.get())));
    }

    // Opens the bus and the service with a session on the keyring. Runs on the service's own
    // context, so the subscriptions the service makes for its lifetime deliver where later calls
    // look, not on the context of the thread that happened to open it.
    GRef<SecretService> open(OSStatus& status, Call& call, uint64_t& generation) {
        g_main_context_push_thread_default(context_);
        // The bus first, so a bus out of reach is told apart from a bus without a keyring on it.
        GError* raw = nullptr;
        const GRef<GAsyncResult> gotBus = call.await([&](GAsyncReadyCallback done, gpointer data) {
            g_bus_get(G_BUS_TYPE_SESSION, call.cancellable(), done, data);
        });
        const GRef<GDBusConnection> bus(g_bus_get_finish(gotBus.get(), &raw));
        ErrorPtr error(raw);
        GRef<SecretService> service;
        if (call.expired()) {
            status = failed(errSecNotAvailable, call.why, Failure::Kind::timedOut);
        } else if (!bus || error || g_dbus_connection_is_closed(bus.get())) {
            status = failed(errSecNotAvailable, call.why, Failure::Kind::noBus, error ? messageOf(error.get()) : "");
        } else {
            watchOwner(bus.get());
            generation = gOwnerChanges.load();
            const GRef<GAsyncResult> gotService = call.await([&](GAsyncReadyCallback done, gpointer data) {
                secret_service_open(watchedServiceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, call.cancellable(),
                                    done, data);
            });
            raw = nullptr;
            service.reset(secret_service_open_finish(gotService.get(), &raw));
            error.reset(raw);
            if (error || !service) {
                service.reset();
                // Whatever went wrong, there is no service to talk to: one status, the failure says why.
                if (error) {
                    (void)statusFor(error.get(), call);
                }
                Failure* why = call.why;
                if (why != nullptr && why->kind != Failure::Kind::noBus && why->kind != Failure::Kind::refused &&
                    why->kind != Failure::Kind::timedOut) {
                    why->kind = Failure::Kind::noService;
                }
                status = errSecNotAvailable;
            } else {
                status = errSecSuccess;
            }
        }
        g_main_context_pop_thread_default(context_);
        return service;
    }

    // Counts the changes of the keyring's owner on this connection, subscribed once per connection.
    void watchOwner(GDBusConnection* bus) {
        if (watched_.get() == bus) {
            return;
        }
        watched_.reset(static_cast<GDBusConnection*>(g_object_ref(bus)));
        g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                           "/org/freedesktop/DBus", kSecretsName, G_DBUS_SIGNAL_FLAGS_NONE,
                                           &ownerChanged, nullptr, nullptr);
    }

    GMainContext* const context_;
    std::mutex mutex_;
    std::condition_variable opened_;
    GRef<SecretService> service_;
    uint64_t generation_ = 0;
    bool opening_ = false;
    uint64_t attempts_ = 0;
    Failure lastFailure_;
    GRef<GDBusConnection> watched_; // only the opening thread touches it
};

// Never destroyed: calls on threads still running at exit may use it.
SharedService& sharedService() {
    static SharedService* const service = new SharedService();
    return *service;
}

// The shared service for one call, dropped for every later call once the call learns that the
// keyring behind it went away.
class Session {
public:
    Session(OSStatus& status, Call& call)
        : call_(call)
        , service_(sharedService().acquire(status, call)) {}
    ~Session() {
        if (service_ && call_.why != nullptr &&
            (call_.why->kind == Failure::Kind::noService || call_.why->kind == Failure::Kind::noBus)) {
            sharedService().forget(service_.get());
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    explicit operator bool() const noexcept { return static_cast<bool>(service_); }
    SecretService* get() const noexcept { return service_.get(); }

private:
    Call& call_;
    GRef<SecretService> service_;
};

// Whether an item or collection is locked now, asked of the keyring rather than of the proxy's copy.
// A prompt that ended without unlocking may have been overtaken: the user unlocked the keyring some
// other way (in the desktop's keyring manager, say) and closed the prompt. Locked when the keyring
// cannot say.
bool stillLocked(gpointer object, Call& call) {
    GDBusProxy* proxy = G_DBUS_PROXY(object);
    const char* interface =
        SECRET_IS_ITEM(object) ? "org.freedesktop.Secret.Item" : "org.freedesktop.Secret.Collection";
    const GRef<GAsyncResult> result = call.await([&](GAsyncReadyCallback done, gpointer data) {
        g_dbus_connection_call(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
                               g_dbus_proxy_get_object_path(proxy), "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", interface, "Locked"), G_VARIANT_TYPE("(v)"),
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, call.cancellable(), done, data);
    });
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(g_dbus_proxy_get_connection(proxy), result.get(), &raw);
    const ErrorPtr error(raw);
    if (reply == nullptr) {
        return true;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool locked = !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

// Unlocks one item or collection, through the keyring's own prompt, when the query allows a prompt.
OSStatus unlock(SecretService* service, gpointer object, const SecItem::Query& query, Call& call) {
    if (query.noAuthenticationUI) {
        return failed(errSecInteractionNotAllowed, call.why, Failure::Kind::locked);
    }
    GList objects{};
    objects.data = object;
    const GRef<GAsyncResult> result = call.await([&](GAsyncReadyCallback done, gpointer data) {
        secret_service_unlock(service, &objects, call.cancellable(), done, data);
    });
    GError* raw = nullptr;
    GList* unlockedRaw = nullptr;
    const gint count = secret_service_unlock_finish(service, result.get(), &unlockedRaw, &raw);
    const ItemList unlocked(unlockedRaw);
    const ErrorPtr error(raw);
    if (error) {
        return SECRET_IS_ITEM(object) ? itemStatusFor(error.get(), call) : statusFor(error.get(), call);
    }
    if (count > 0 || !stillLocked(object, call)) {
        return errSecSuccess;
    }
    // The prompt was dismissed, or could not be shown: nothing was unlocked and nothing went wrong.
    return failed(errSecUserCanceled, call.why, Failure::Kind::promptDismissed);
}

// Our own items among the found: another program's item may share the attribute names and values,
// and an unlocked item shows its schema name. A locked item loaded from disk shows only a generic
// one, so it cannot be told apart, and it stays.
GList* withoutOtherSchemas(GList* items) {
    GList* node = items;
    while (node != nullptr) {
        GList* next = node->next;
        auto* item = SECRET_ITEM(node->data);
        gchar* schema = secret_item_get_locked(item) ? nullptr : secret_item_get_schema_name(item);
        const bool other = schema != nullptr && g_strcmp0(schema, kSchemaName) != 0;
        g_free(schema);
        if (other) {
            g_object_unref(node->data);
            items = g_list_delete_link(items, node);
        }
        node = next;
    }
    return items;
}

OSStatus search(SecretService* service, const SecItem::Query& query, SecretSearchFlags flags,
                std::unique_ptr<ItemList>& out, Call& call) {
    const AttributesPtr attributes = attributesFor(query);
    // All of them for our own, so another program's item cannot stand in front of ours.
    if (!query.foreign) {
        flags = static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_ALL);
    }
    // The search lists the matching items, then loads each one; an item deleted in between fails the
    // whole search. Searching again finds the items still there. A service that keeps failing so is
    // not one this layer can work with.
    constexpr int attempts = 8;
    for (int attempt = 1;; ++attempt) {
        const GRef<GAsyncResult> result = call.await([&](GAsyncReadyCallback done, gpointer data) {
            secret_service_search(service, searchSchema(), attributes.get(), flags, call.cancellable(), done, data);
        });
        GError* raw = nullptr;
        GList* found = secret_service_search_finish(service, result.get(), &raw);
        if (!query.foreign) {
            found = withoutOtherSchemas(found);
        }
        out = std::make_unique<ItemList>(found);
        const ErrorPtr error(raw);
        if (!error) {
            return out->empty() ? errSecItemNotFound : errSecSuccess;
        }
        if (!isItemGone(error.get()) || attempt == attempts || call.expired()) {
            return statusFor(error.get(), call);
        }
    }
}

// Unlocks the item when it is locked.
OSStatus unlocked(SecretService* service, SecretItem* item, const SecItem::Query& query, Call& call) {
    return secret_item_get_locked(item) ? unlock(service, item, query, call) : errSecSuccess;
}

// Deletes one item; one already gone counts as deleted.
OSStatus deleteItem(SecretItem* item, Call& call) {
    const GRef<GAsyncResult> result = call.await(
        [&](GAsyncReadyCallback done, gpointer data) { secret_item_delete(item, call.cancellable(), done, data); });
    GError* raw = nullptr;
    secret_item_delete_finish(item, result.get(), &raw);
    const ErrorPtr error(raw);
    if (!error) {
        return errSecSuccess;
    }
    const OSStatus status = itemStatusFor(error.get(), call);
    return status == errSecItemNotFound ? errSecSuccess : status;
}

// The default collection, or none when the alias names none yet (`status` errSecSuccess either way).
GRef<SecretCollection> defaultCollection(SecretService* service, OSStatus& status, Call& call) {
    const GRef<GAsyncResult> result = call.await([&](GAsyncReadyCallback done, gpointer data) {
        secret_collection_for_alias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, call.cancellable(),
                                    done, data);
    });
    GError* raw = nullptr;
    GRef<SecretCollection> collection(secret_collection_for_alias_finish(result.get(), &raw));
    const ErrorPtr error(raw);
    status = error ? statusFor(error.get(), call) : errSecSuccess;
    return collection;
}

ValuePtr valueFrom(std::span<const uint8_t> bytes) {
    return ValuePtr(secret_value_new(reinterpret_cast<const gchar*>(bytes.data()), static_cast<gssize>(bytes.size()),
                                     "text/plain"));
}

// Records on the failure whether the call showed a prompt, whatever its status.
struct PromptNote {
    ~PromptNote() {
        if (failure != nullptr) {
            failure->prompted = call.prompted();
        }
    }
    const Call& call;
    Failure* failure;
};

// No keyring exists yet: the service creates one, through its own prompt, and stores the item in it.
OSStatus storeCreatingKeyring(SecretService* service, const SecItem::Query& query, const char* label,
                              SecretValue* secret, Call& call) {
    if (query.noAuthenticationUI) {
        return failed(errSecInteractionNotAllowed, call.why, Failure::Kind::locked);
    }
    const AttributesPtr attributes = attributesFor(query);
    const GRef<GAsyncResult> result = call.await([&](GAsyncReadyCallback done, gpointer data) {
        secret_service_store(service, creationSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label, secret,
                             call.cancellable(), done, data);
    });
    GError* raw = nullptr;
    secret_service_store_finish(service, result.get(), &raw);
    const ErrorPtr error(raw);
    if (!error) {
        return errSecSuccess;
    }
    if (call.expired()) {
        return failed(errSecNotAvailable, call.why, Failure::Kind::unconfirmed);
    }
    Failure why;
    Failure* const caller = call.why;
    call.why = &why;
    OSStatus stored = statusFor(error.get(), call);
    // A creation prompt that was dismissed, or that the service could not show, surfaces as an error
    // about the collection it meant to create ("Object does not exist at path …"). What the user needs
    // to hear is that no keyring exists yet, not the service's words.
    bool noKeyringYet = false;
    if (why.kind != Failure::Kind::noService && why.kind != Failure::Kind::noBus) {
        Failure ignored;
        call.why = &ignored;
        OSStatus looked = errSecSuccess;
        noKeyringYet = !defaultCollection(service, looked, call) && looked == errSecSuccess;
    }
    call.why = caller;
    if (call.expired()) {
        // The look at the default collection is what ran out of time.
        why = Failure{Failure::Kind::timedOut, {}};
        stored = errSecNotAvailable;
    } else if (noKeyringYet) {
        return failed(errSecUserCanceled, caller, Failure::Kind::creationDismissed);
    }
    if (caller != nullptr) {
        *caller = std::move(why);
    }
    return stored;
}

} // namespace

OSStatus SecItem::copyMatching(const Query& query, Return what, std::optional<std::vector<uint8_t>>* data,
                               Failure* failure) {
    if (data != nullptr) {
        data->reset();
    }
    Call call(failure);
    const PromptNote note{call, failure};
    OSStatus status = errSecSuccess;
    const Session service(status, call);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_NONE, items, call);
    if (status != errSecSuccess || what == Return::attributes) {
        return status;
    }
    SecretItem* item = items->first();
    status = unlocked(service.get(), item, query, call);
    if (status != errSecSuccess) {
        return status;
    }
    const GRef<GAsyncResult> result = call.await([&](GAsyncReadyCallback done, gpointer userData) {
        secret_item_load_secret(item, call.cancellable(), done, userData);
    });
    GError* raw = nullptr;
    const gboolean loaded = secret_item_load_secret_finish(item, result.get(), &raw);
    const ErrorPtr error(raw);
    if (error || !loaded) {
        return error ? itemStatusFor(error.get(), call) : failed(errSecNotAvailable, failure, Failure::Kind::none);
    }
    const ValuePtr value(secret_item_get_secret(item));
    if (value && data != nullptr) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        const auto* begin = reinterpret_cast<const uint8_t*>(bytes);
        data->emplace(begin, begin + length);
    }
    return errSecSuccess;
}

OSStatus SecItem::add(const Query& query, std::string_view label, std::span<const uint8_t> value, Failure* failure) {
    Call call(failure);
    const PromptNote note{call, failure};
    OSStatus status = errSecSuccess;
    const Session service(status, call);
    if (!service) {
        return status;
    }
    const ValuePtr secret = valueFrom(value);
    const std::string labelText(label);
    const GRef<SecretCollection> collection = defaultCollection(service.get(), status, call);
    if (status != errSecSuccess) {
        return status;
    }
    if (!collection) {
        return storeCreatingKeyring(service.get(), query, labelText.c_str(), secret.get(), call);
    }
    if (secret_collection_get_locked(collection.get())) {
        status = unlock(service.get(), collection.get(), query, call);
        if (status != errSecSuccess) {
            return status;
        }
    }
    // Replacing: should an item with these attributes have come in since the caller looked, the
    // account still ends with one.
    const AttributesPtr attributes = attributesFor(query);
    // The item a replacing create finds may be deleted by another thread or program before the
    // service writes over it; it answers that no such item exists, and a second try creates anew.
    for (int attempt = 1;; ++attempt) {
        const GRef<GAsyncResult> result = call.await([&](GAsyncReadyCallback done, gpointer data) {
            secret_item_create(collection.get(), creationSchema(), attributes.get(), labelText.c_str(), secret.get(),
                               SECRET_ITEM_CREATE_REPLACE, call.cancellable(), done, data);
        });
        GError* raw = nullptr;
        const GRef<SecretItem> created(secret_item_create_finish(result.get(), &raw));
        const ErrorPtr error(raw);
        if (error && isItemGone(error.get()) && !call.expired() && attempt < 3) {
            continue;
        }
        if (error) {
            return unconfirmedOr(statusFor(error.get(), call), call);
        }
        return created ? errSecSuccess : failed(errSecNotAvailable, failure, Failure::Kind::none);
    }
}

OSStatus SecItem::update(const Query& query, std::span<const uint8_t> value, Failure* failure) {
    Call call(failure);
    const PromptNote note{call, failure};
    OSStatus status = errSecSuccess;
    const Session service(status, call);
    if (!service) {
        return status;
    }
    // Every match, locked or not: an account that ended up with two items keeps one.
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_ALL, items, call);
    if (status != errSecSuccess) {
        return status;
    }
    SecretItem* item = items->first();
    status = unlocked(service.get(), item, query, call);
    if (status != errSecSuccess) {
        return status;
    }
    const ValuePtr secret = valueFrom(value);
    const GRef<GAsyncResult> result = call.await([&](GAsyncReadyCallback done, gpointer data) {
        secret_item_set_secret(item, secret.get(), call.cancellable(), done, data);
    });
    GError* raw = nullptr;
    const gboolean stored = secret_item_set_secret_finish(item, result.get(), &raw);
    const ErrorPtr error(raw);
    if (error) {
        return unconfirmedOr(itemStatusFor(error.get(), call), call);
    }
    if (!stored) {
        return failed(errSecNotAvailable, failure, Failure::Kind::none);
    }
    // The value is stored; the other items are older copies. One that does not go now goes at the
    // next write or removal, and the write has done what it was asked either way.
    Failure ignored;
    call.why = &ignored;
    for (GList* node = items->get()->next; node != nullptr && !call.expired(); node = node->next) {
        SecretItem* copy = SECRET_ITEM(node->data);
        if (unlocked(service.get(), copy, query, call) == errSecSuccess) {
            (void)deleteItem(copy, call);
        }
    }
    call.why = failure;
    return errSecSuccess;
}

OSStatus SecItem::deleteItems(const Query& query, Failure* failure) {
    Call call(failure);
    const PromptNote note{call, failure};
    OSStatus status = errSecSuccess;
    const Session service(status, call);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_ALL, items, call);
    if (status != errSecSuccess) {
        return status;
    }
    // An item that someone else deleted since the search is gone, which is all this call wants.
    for (GList* node = items->get(); node != nullptr; node = node->next) {
        SecretItem* item = SECRET_ITEM(node->data);
        status = unlocked(service.get(), item, query, call);
        if (status == errSecItemNotFound) {
            continue;
        }
        if (status == errSecSuccess) {
            status = deleteItem(item, call);
        }
        if (status != errSecSuccess) {
            return status;
        }
    }
    return errSecSuccess;
}

void SecItem::setAnswerBound(std::chrono::milliseconds bound) noexcept {
    gAnswerBoundMs.store(bound.count());
}

std::chrono::milliseconds SecItem::answerBound() noexcept {
    return std::chrono::milliseconds(gAnswerBoundMs.load());
}

const std::string& SecItem::schemaName() {
    static const std::string name = kSchemaName;
    return name;
}

} // namespace tw
