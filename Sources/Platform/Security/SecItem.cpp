// Keychain items on libsecret. Every call talks to the Secret Service synchronously on the calling
// thread; GDBus is safe to use from several threads at once, so no lock is taken here.
//
// GDBus waits 25 s for a method reply, and a call makes several, so a service that owns its name but
// never answers would hold a call for minutes. Each call therefore carries its own cancellable and a
// watcher that cancels it once the answer bound has passed. A prompt is the exception: while the
// keyring shows one, the wait is the user's, and the watcher stands still until the prompt ends.
// Prompts reach the watcher through the service's prompt methods, overridden in a service type of
// our own, which find the call's watcher on the cancellable they are handed.
#include "Security/SecItem.hpp"

// For the session's path, which the call needs to close the session it opened.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tw {

namespace {

constexpr char kSchemaName[] = "com.orvane.tallywick.GenericPassword";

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

const SecretSchema* schemaFor(const SecItem::Query& query) {
    static const SecretSchema own = makeSchema(SECRET_SCHEMA_NONE);
    // Same attribute names, any schema name: another program's items carry its own.
    static const SecretSchema foreign = makeSchema(SECRET_SCHEMA_DONT_MATCH_NAME);
    return query.foreign ? &foreign : &own;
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

constexpr char kWatcherKey[] = "tallywick-call-watcher";

// Cancels one call's cancellable once the answer bound has passed outside prompts. Every wait of the
// call on the service counts, so a call that asks several questions shares one bound among them; a
// prompt's end starts a fresh bound for the steps after it.
class CallWatcher {
public:
    explicit CallWatcher(std::chrono::milliseconds bound)
        : bound_(bound)
        , cancellable_(g_cancellable_new())
        , due_(std::chrono::steady_clock::now() + bound) {
        g_object_set_data(G_OBJECT(cancellable_), kWatcherKey, this);
        try {
            thread_ = std::thread([this] { watch(); });
        } catch (const std::system_error&) {
            // No thread to spare: the call still runs, only without its bound.
        }
    }

    ~CallWatcher() {
        {
            const std::lock_guard guard(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
        g_object_set_data(G_OBJECT(cancellable_), kWatcherKey, nullptr);
        g_object_unref(cancellable_);
    }

    CallWatcher(const CallWatcher&) = delete;
    CallWatcher& operator=(const CallWatcher&) = delete;

    GCancellable* cancellable() const noexcept { return cancellable_; }
    bool expired() const noexcept { return expired_.load(); }

    void promptBegins() {
        {
            const std::lock_guard guard(mutex_);
            ++prompts_;
        }
        changed_.notify_all();
    }

    void promptEnds() {
        {
            const std::lock_guard guard(mutex_);
            --prompts_;
            due_ = std::chrono::steady_clock::now() + bound_;
        }
        changed_.notify_all();
    }

    // The watcher of the call a cancellable belongs to, if any.
    static CallWatcher* of(GCancellable* cancellable) {
        return cancellable != nullptr ? static_cast<CallWatcher*>(g_object_get_data(G_OBJECT(cancellable), kWatcherKey))
                                      : nullptr;
    }

private:
    void watch() {
        std::unique_lock guard(mutex_);
        while (!ended_) {
            if (prompts_ > 0) {
                changed_.wait(guard);
                continue;
            }
            const auto due = due_;
            if (std::chrono::steady_clock::now() >= due) {
                expired_.store(true);
                guard.unlock();
                g_cancellable_cancel(cancellable_);
                return;
            }
            changed_.wait_until(guard, due);
        }
    }

    const std::chrono::milliseconds bound_;
    GCancellable* const cancellable_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point due_;
    int prompts_ = 0;
    bool ended_ = false;
    std::atomic<bool> expired_{false};
    std::thread thread_;
};

// What one call carries through its steps: where its failure goes and its watcher.
struct Call {
    explicit Call(Failure* failure)
        : why(failure)
        , watcher(SecItem::answerBound()) {}

    GCancellable* cancellable() const noexcept { return watcher.cancellable(); }

    Failure* why;
    CallWatcher watcher;
};

// The service type whose prompts stop the watcher of the call they belong to.
SecretServiceClass* gParentService = nullptr;

GVariant* promptSync(SecretService* self, SecretPrompt* prompt, GCancellable* cancellable,
                     const GVariantType* returnType, GError** error) {
    CallWatcher* watcher = CallWatcher::of(cancellable);
    if (watcher != nullptr) {
        watcher->promptBegins();
    }
    GVariant* result = gParentService->prompt_sync(self, prompt, cancellable, returnType, error);
    if (watcher != nullptr) {
        watcher->promptEnds();
    }
    return result;
}

struct PromptWait {
    GAsyncReadyCallback callback;
    gpointer data;
    CallWatcher* watcher;
};

void promptDone(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<PromptWait> wait(static_cast<PromptWait*>(data));
    if (wait->watcher != nullptr) {
        wait->watcher->promptEnds();
    }
    if (wait->callback != nullptr) {
        wait->callback(source, result, wait->data);
    }
}

// The call is synchronous, so its watcher outlives the prompt.
void promptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType* returnType, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer data) {
    CallWatcher* watcher = CallWatcher::of(cancellable);
    if (watcher != nullptr) {
        watcher->promptBegins();
    }
    gParentService->prompt_async(self, prompt, returnType, cancellable, &promptDone,
                                 new PromptWait{callback, data, watcher});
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

OSStatus statusFor(const GError* error, Call& call) {
    Failure* why = call.why;
    // The watcher's cancellation, not a prompt's: the service did not answer in time.
    if (call.watcher.expired()) {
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
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE);
}

OSStatus itemStatusFor(const GError* error, Call& call) {
    return isItemGone(error) && !call.watcher.expired() ? errSecItemNotFound : statusFor(error, call);
}

// Each call opens a service of its own, and with it a session on the keyring, which the keyring keeps
// until it is closed or the connection ends; so the call closes its session when it is done. The
// close expects no reply, so a keyring that never answers holds nothing up.
struct ServiceClose {
    void operator()(SecretService* service) const noexcept {
        if (service == nullptr) {
            return;
        }
        if (const gchar* session = secret_service_get_session_dbus_path(service)) {
            GDBusProxy* proxy = G_DBUS_PROXY(service);
            GDBusConnection* connection = g_dbus_proxy_get_connection(proxy);
            g_dbus_connection_call(connection, g_dbus_proxy_get_name(proxy), session, "org.freedesktop.Secret.Session",
                                   "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr,
                                   nullptr);
            // Written out now: the close waits on nobody, only on our own side of the bus.
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
        }
        g_object_unref(service);
    }
};
using ServicePtr = std::unique_ptr<SecretService, ServiceClose>;

// A service of its own for every call, so the prompts it runs belong to this call's watcher.
ServicePtr connect(OSStatus& status, Call& call) {
    Failure* why = call.why;
    // The bus first, so a bus out of reach is told apart from a bus without a keyring on it.
    GError* raw = nullptr;
    const GRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, call.cancellable(), &raw));
    ErrorPtr error(raw);
    if (call.watcher.expired()) {
        status = failed(errSecNotAvailable, why, Failure::Kind::timedOut);
        return {};
    }
    if (!bus || error || g_dbus_connection_is_closed(bus.get())) {
        status = failed(errSecNotAvailable, why, Failure::Kind::noBus, error ? messageOf(error.get()) : "");
        return {};
    }
    raw = nullptr;
    ServicePtr service(
        secret_service_open_sync(watchedServiceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, call.cancellable(), &raw));
    error.reset(raw);
    if (error || !service) {
        // Whatever went wrong, there is no service to talk to: one status, the failure says why.
        if (error) {
            (void)statusFor(error.get(), call);
        }
        status = errSecNotAvailable;
        if (why != nullptr && why->kind != Failure::Kind::noBus && why->kind != Failure::Kind::refused &&
            why->kind != Failure::Kind::timedOut) {
            why->kind = Failure::Kind::noService;
        }
        return {};
    }
    status = errSecSuccess;
    return service;
}

// Unlocks one item or collection, through the keyring's own prompt, when the query allows a prompt.
OSStatus unlock(SecretService* service, gpointer object, const SecItem::Query& query, Call& call) {
    if (query.noAuthenticationUI) {
        return failed(errSecInteractionNotAllowed, call.why, Failure::Kind::locked);
    }
    GList objects{};
    objects.data = object;
    GError* raw = nullptr;
    GList* unlockedRaw = nullptr;
    const gint count = secret_service_unlock_sync(service, &objects, call.cancellable(), &unlockedRaw, &raw);
    ItemList unlocked(unlockedRaw);
    ErrorPtr error(raw);
    if (error) {
        return SECRET_IS_ITEM(object) ? itemStatusFor(error.get(), call) : statusFor(error.get(), call);
    }
    // The prompt was dismissed: nothing was unlocked and nothing went wrong.
    return count > 0 ? errSecSuccess : failed(errSecUserCanceled, call.why, Failure::Kind::promptDismissed);
}

OSStatus search(SecretService* service, const SecItem::Query& query, SecretSearchFlags flags,
                std::unique_ptr<ItemList>& out, Call& call) {
    const AttributesPtr attributes = attributesFor(query);
    // The search lists the matching items, then loads each one; an item deleted in between fails the
    // whole search. Searching again finds the items still there. A service that keeps failing so is
    // not one this layer can work with.
    constexpr int attempts = 8;
    for (int attempt = 1;; ++attempt) {
        GError* raw = nullptr;
        GList* found =
            secret_service_search_sync(service, schemaFor(query), attributes.get(), flags, call.cancellable(), &raw);
        out = std::make_unique<ItemList>(found);
        ErrorPtr error(raw);
        if (!error) {
            return out->empty() ? errSecItemNotFound : errSecSuccess;
        }
        if (!isItemGone(error.get()) || attempt == attempts || call.watcher.expired()) {
            return statusFor(error.get(), call);
        }
    }
}

// Whether the default alias names a collection now; false when the service cannot say.
bool hasDefaultCollection(SecretService* service, Call& call) {
    GError* raw = nullptr;
    const GRef<SecretCollection> collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, call.cancellable(), &raw));
    const ErrorPtr error(raw);
    return !error && collection;
}

ValuePtr valueFrom(std::span<const uint8_t> bytes) {
    return ValuePtr(secret_value_new(reinterpret_cast<const gchar*>(bytes.data()), static_cast<gssize>(bytes.size()),
                                     "text/plain"));
}

} // namespace

OSStatus SecItem::copyMatching(const Query& query, Return what, std::optional<std::vector<uint8_t>>* data,
                               Failure* failure) {
    if (data != nullptr) {
        data->reset();
    }
    Call call(failure);
    OSStatus status = errSecSuccess;
    const ServicePtr service = connect(status, call);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_NONE, items, call);
    if (status != errSecSuccess || what == Return::attributes) {
        return status;
    }
    SecretItem* item = items->first();
    if (secret_item_get_locked(item)) {
        status = unlock(service.get(), item, query, call);
        if (status != errSecSuccess) {
            return status;
        }
    }
    GError* raw = nullptr;
    const gboolean loaded = secret_item_load_secret_sync(item, call.cancellable(), &raw);
    ErrorPtr error(raw);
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
    OSStatus status = errSecSuccess;
    const ServicePtr service = connect(status, call);
    if (!service) {
        return status;
    }
    const AttributesPtr attributes = attributesFor(query);
    const ValuePtr secret = valueFrom(value);
    const std::string labelText(label);

    GError* raw = nullptr;
    const GRef<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, call.cancellable(), &raw));
    ErrorPtr error(raw);
    if (error) {
        return statusFor(error.get(), call);
    }
    if (!collection) {
        // No default collection yet: let the service create it, which is its own prompt.
        if (query.noAuthenticationUI) {
            return failed(errSecInteractionNotAllowed, failure, Failure::Kind::locked);
        }
        raw = nullptr;
        secret_service_store_sync(service.get(), schemaFor(query), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                  labelText.c_str(), secret.get(), call.cancellable(), &raw);
        error.reset(raw);
        if (!error) {
            return errSecSuccess;
        }
        Failure why;
        call.why = &why;
        OSStatus stored = statusFor(error.get(), call);
        call.why = failure;
        // A creation prompt that was dismissed, or that the service could not show, surfaces as an
        // error about the collection it meant to create ("Object does not exist at path …"). What
        // the user needs to hear is that no keyring exists yet, not the service's words.
        if (why.kind != Failure::Kind::noService && why.kind != Failure::Kind::noBus &&
            why.kind != Failure::Kind::timedOut && !hasDefaultCollection(service.get(), call) &&
            !call.watcher.expired()) {
            return failed(errSecUserCanceled, failure, Failure::Kind::creationDismissed);
        }
        if (call.watcher.expired()) {
            // The look at the default collection is what ran out of time.
            why = Failure{Failure::Kind::timedOut, {}};
            stored = errSecNotAvailable;
        }
        if (failure != nullptr) {
            *failure = std::move(why);
        }
        return stored;
    }
    if (secret_collection_get_locked(collection.get())) {
        status = unlock(service.get(), collection.get(), query, call);
        if (status != errSecSuccess) {
            return status;
        }
    }
    raw = nullptr;
    const GRef<SecretItem> created(secret_item_create_sync(collection.get(), schemaFor(query), attributes.get(),
                                                           labelText.c_str(), secret.get(), SECRET_ITEM_CREATE_NONE,
                                                           call.cancellable(), &raw));
    error.reset(raw);
    if (error) {
        return statusFor(error.get(), call);
    }
    return created ? errSecSuccess : failed(errSecNotAvailable, failure, Failure::Kind::none);
}

OSStatus SecItem::update(const Query& query, std::span<const uint8_t> value, Failure* failure) {
    Call call(failure);
    OSStatus status = errSecSuccess;
    const ServicePtr service = connect(status, call);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_NONE, items, call);
    if (status != errSecSuccess) {
        return status;
    }
    SecretItem* item = items->first();
    if (secret_item_get_locked(item)) {
        status = unlock(service.get(), item, query, call);
        if (status != errSecSuccess) {
            return status;
        }
    }
    const ValuePtr secret = valueFrom(value);
    GError* raw = nullptr;
    const gboolean stored = secret_item_set_secret_sync(item, secret.get(), call.cancellable(), &raw);
    ErrorPtr error(raw);
    if (error) {
        return itemStatusFor(error.get(), call);
    }
    return stored ? errSecSuccess : failed(errSecNotAvailable, failure, Failure::Kind::none);
}

OSStatus SecItem::deleteItems(const Query& query, Failure* failure) {
    Call call(failure);
    OSStatus status = errSecSuccess;
    const ServicePtr service = connect(status, call);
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
        if (secret_item_get_locked(item)) {
            status = unlock(service.get(), item, query, call);
            if (status == errSecItemNotFound) {
                continue;
            }
            if (status != errSecSuccess) {
                return status;
            }
        }
        GError* raw = nullptr;
        secret_item_delete_sync(item, call.cancellable(), &raw);
        const ErrorPtr error(raw);
        if (error && (!isItemGone(error.get()) || call.watcher.expired())) {
            const OSStatus deleted = statusFor(error.get(), call);
            if (deleted != errSecItemNotFound) {
                return deleted;
            }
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
