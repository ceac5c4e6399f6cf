// Keychain items on libsecret. Every call talks to the Secret Service synchronously on the calling
// thread; GDBus is safe to use from several threads at once, so no lock is taken here.
#include "Security/SecItem.hpp"

#include <libsecret/secret.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace tw {

namespace {

constexpr char kSchemaName[] = "com.orvane.tallywick.GenericPassword";

std::atomic<bool> gInteractionAllowed{true};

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

OSStatus statusFor(const GError* error, Failure* why) {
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

OSStatus itemStatusFor(const GError* error, Failure* why) {
    return isItemGone(error) ? errSecItemNotFound : statusFor(error, why);
}

GRef<SecretService> connect(OSStatus& status, Failure* why) {
    // The bus first, so a bus out of reach is told apart from a bus without a keyring on it.
    GError* raw = nullptr;
    const GRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!bus || error || g_dbus_connection_is_closed(bus.get())) {
        status = failed(errSecNotAvailable, why, Failure::Kind::noBus, error ? messageOf(error.get()) : "");
        return {};
    }
    raw = nullptr;
    GRef<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    error.reset(raw);
    if (error || !service) {
        // Whatever went wrong, there is no service to talk to: one status, the failure says why.
        if (error) {
            (void)statusFor(error.get(), why);
        }
        status = errSecNotAvailable;
        if (why != nullptr && why->kind != Failure::Kind::noBus && why->kind != Failure::Kind::refused) {
            why->kind = Failure::Kind::noService;
        }
        return {};
    }
    status = errSecSuccess;
    return service;
}

bool interactionAllowedFor(const SecItem::Query& query) {
    return gInteractionAllowed.load() && !query.noAuthenticationUI;
}

// Unlocks one item or collection, through the keyring's own prompt, when the rules allow a prompt.
OSStatus unlock(SecretService* service, gpointer object, const SecItem::Query& query, Failure* why) {
    if (!interactionAllowedFor(query)) {
        return failed(errSecInteractionNotAllowed, why, Failure::Kind::locked);
    }
    GList objects{};
    objects.data = object;
    GError* raw = nullptr;
    GList* unlockedRaw = nullptr;
    const gint count = secret_service_unlock_sync(service, &objects, nullptr, &unlockedRaw, &raw);
    ItemList unlocked(unlockedRaw);
    ErrorPtr error(raw);
    if (error) {
        return SECRET_IS_ITEM(object) ? itemStatusFor(error.get(), why) : statusFor(error.get(), why);
    }
    // The prompt was dismissed: nothing was unlocked and nothing went wrong.
    return count > 0 ? errSecSuccess : failed(errSecUserCanceled, why, Failure::Kind::promptDismissed);
}

OSStatus search(SecretService* service, const SecItem::Query& query, SecretSearchFlags flags,
                std::unique_ptr<ItemList>& out, Failure* why) {
    const AttributesPtr attributes = attributesFor(query);
    // The search lists the matching items, then loads each one; an item deleted in between fails the
    // whole search. Searching again finds the items still there. A service that keeps failing so is
    // not one this layer can work with.
    constexpr int attempts = 8;
    for (int attempt = 1;; ++attempt) {
        GError* raw = nullptr;
        GList* found = secret_service_search_sync(service, schemaFor(query), attributes.get(), flags, nullptr, &raw);
        out = std::make_unique<ItemList>(found);
        ErrorPtr error(raw);
        if (!error) {
            return out->empty() ? errSecItemNotFound : errSecSuccess;
        }
        if (!isItemGone(error.get()) || attempt == attempts) {
            return statusFor(error.get(), why);
        }
    }
}

// Whether the default alias names a collection now; false when the service cannot say.
bool hasDefaultCollection(SecretService* service) {
    GError* raw = nullptr;
    const GRef<SecretCollection> collection(
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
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
    OSStatus status = errSecSuccess;
    const GRef<SecretService> service = connect(status, failure);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_NONE, items, failure);
    if (status != errSecSuccess || what == Return::attributes) {
        return status;
    }
    SecretItem* item = items->first();
    if (secret_item_get_locked(item)) {
        status = unlock(service.get(), item, query, failure);
        if (status != errSecSuccess) {
            return status;
        }
    }
    GError* raw = nullptr;
    const gboolean loaded = secret_item_load_secret_sync(item, nullptr, &raw);
    ErrorPtr error(raw);
    if (error || !loaded) {
        return error ? itemStatusFor(error.get(), failure) : failed(errSecNotAvailable, failure, Failure::Kind::none);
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
    OSStatus status = errSecSuccess;
    const GRef<SecretService> service = connect(status, failure);
    if (!service) {
        return status;
    }
    const AttributesPtr attributes = attributesFor(query);
    const ValuePtr secret = valueFrom(value);
    const std::string labelText(label);

    GError* raw = nullptr;
    const GRef<SecretCollection> collection(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                                             SECRET_COLLECTION_NONE, nullptr, &raw));
    ErrorPtr error(raw);
    if (error) {
        return statusFor(error.get(), failure);
    }
    if (!collection) {
        // No default collection yet: let the service create it, which is its own prompt.
        if (!interactionAllowedFor(query)) {
            return failed(errSecInteractionNotAllowed, failure, Failure::Kind::locked);
        }
        raw = nullptr;
        secret_service_store_sync(service.get(), schemaFor(query), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                  labelText.c_str(), secret.get(), nullptr, &raw);
        error.reset(raw);
        if (!error) {
            return errSecSuccess;
        }
        Failure why;
        const OSStatus stored = statusFor(error.get(), &why);
        // A creation prompt that was dismissed, or that the service could not show, surfaces as an
        // error about the collection it meant to create ("Object does not exist at path …"). What
        // the user needs to hear is that no keyring exists yet, not the service's words.
        if (why.kind != Failure::Kind::noService && why.kind != Failure::Kind::noBus &&
            !hasDefaultCollection(service.get())) {
            return failed(errSecUserCanceled, failure, Failure::Kind::creationDismissed);
        }
        if (failure != nullptr) {
            *failure = std::move(why);
        }
        return stored;
    }
    if (secret_collection_get_locked(collection.get())) {
        status = unlock(service.get(), collection.get(), query, failure);
        if (status != errSecSuccess) {
            return status;
        }
    }
    raw = nullptr;
    const GRef<SecretItem> created(secret_item_create_sync(collection.get(), schemaFor(query), attributes.get(),
                                                           labelText.c_str(), secret.get(), SECRET_ITEM_CREATE_NONE,
                                                           nullptr, &raw));
    error.reset(raw);
    if (error) {
        return statusFor(error.get(), failure);
    }
    return created ? errSecSuccess : failed(errSecNotAvailable, failure, Failure::Kind::none);
}

OSStatus SecItem::update(const Query& query, std::span<const uint8_t> value, Failure* failure) {
    OSStatus status = errSecSuccess;
    const GRef<SecretService> service = connect(status, failure);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_NONE, items, failure);
    if (status != errSecSuccess) {
        return status;
    }
    SecretItem* item = items->first();
    if (secret_item_get_locked(item)) {
        status = unlock(service.get(), item, query, failure);
        if (status != errSecSuccess) {
            return status;
        }
    }
    const ValuePtr secret = valueFrom(value);
    GError* raw = nullptr;
    const gboolean stored = secret_item_set_secret_sync(item, secret.get(), nullptr, &raw);
    ErrorPtr error(raw);
    if (error) {
        return itemStatusFor(error.get(), failure);
    }
    return stored ? errSecSuccess : failed(errSecNotAvailable, failure, Failure::Kind::none);
}

OSStatus SecItem::deleteItems(const Query& query, Failure* failure) {
    OSStatus status = errSecSuccess;
    const GRef<SecretService> service = connect(status, failure);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_ALL, items, failure);
    if (status != errSecSuccess) {
        return status;
    }
    // An item that someone else deleted since the search is gone, which is all this call wants.
    for (GList* node = items->get(); node != nullptr; node = node->next) {
        SecretItem* item = SECRET_ITEM(node->data);
        if (secret_item_get_locked(item)) {
            status = unlock(service.get(), item, query, failure);
            if (status == errSecItemNotFound) {
                continue;
            }
            if (status != errSecSuccess) {
                return status;
            }
        }
        GError* raw = nullptr;
        secret_item_delete_sync(item, nullptr, &raw);
        const ErrorPtr error(raw);
        if (error && !isItemGone(error.get())) {
            const OSStatus deleted = statusFor(error.get(), failure);
            if (deleted != errSecItemNotFound) {
                return deleted;
            }
        }
    }
    return errSecSuccess;
}

void SecItem::setUserInteractionAllowed(bool allowed) noexcept {
    gInteractionAllowed.store(allowed);
}

bool SecItem::userInteractionAllowed() noexcept {
    return gInteractionAllowed.load();
}

const std::string& SecItem::schemaName() {
    static const std::string name = kSchemaName;
    return name;
}

} // namespace tw
