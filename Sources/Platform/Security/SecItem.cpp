// Keychain items on libsecret. Every call talks to the Secret Service synchronously on the calling
// thread; GDBus is safe to use from several threads at once, so no lock is taken here.
#include "Security/SecItem.hpp"

#include <libsecret/secret.h>

#include <atomic>
#include <memory>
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

OSStatus statusFor(const GError* error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return errSecUserCanceled;
    }
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
        return errSecInteractionNotAllowed;
    }
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)) {
        return errSecItemNotFound;
    }
    // No service on the bus, no bus, a protocol or D-Bus failure.
    return errSecNotAvailable;
}

// The status of a failed call on one item that a search has just found. Another thread or program
// may delete the item in between; the service then answers that no such object exists, and the item
// is as missing as one the search never found.
OSStatus itemStatusFor(const GError* error) {
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE)) {
        return errSecItemNotFound;
    }
    return statusFor(error);
}

GRef<SecretService> connect(OSStatus& status) {
    GError* raw = nullptr;
    GRef<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    status = service ? errSecSuccess : errSecNotAvailable;
    if (error) {
        service.reset();
        status = errSecNotAvailable;
    }
    return service;
}

bool interactionAllowedFor(const SecItem::Query& query) {
    return gInteractionAllowed.load() && !query.noAuthenticationUI;
}

// Unlocks one item or collection, through the keyring's own prompt, when the rules allow a prompt.
OSStatus unlock(SecretService* service, gpointer object, const SecItem::Query& query) {
    if (!interactionAllowedFor(query)) {
        return errSecInteractionNotAllowed;
    }
    GList objects{};
    objects.data = object;
    GError* raw = nullptr;
    GList* unlockedRaw = nullptr;
    const gint count = secret_service_unlock_sync(service, &objects, nullptr, &unlockedRaw, &raw);
    ItemList unlocked(unlockedRaw);
    ErrorPtr error(raw);
    if (error) {
        return SECRET_IS_ITEM(object) ? itemStatusFor(error.get()) : statusFor(error.get());
    }
    // The prompt was dismissed: nothing was unlocked and nothing went wrong.
    return count > 0 ? errSecSuccess : errSecUserCanceled;
}

OSStatus search(SecretService* service, const SecItem::Query& query, SecretSearchFlags flags,
                std::unique_ptr<ItemList>& out) {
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
        if (itemStatusFor(error.get()) != errSecItemNotFound || attempt == attempts) {
            return statusFor(error.get());
        }
    }
}

ValuePtr valueFrom(std::span<const uint8_t> bytes) {
    return ValuePtr(secret_value_new(reinterpret_cast<const gchar*>(bytes.data()), static_cast<gssize>(bytes.size()),
                                     "text/plain"));
}

} // namespace

OSStatus SecItem::copyMatching(const Query& query, Return what, std::optional<std::vector<uint8_t>>* data) {
    if (data != nullptr) {
        data->reset();
    }
    OSStatus status = errSecSuccess;
    const GRef<SecretService> service = connect(status);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_NONE, items);
    if (status != errSecSuccess || what == Return::attributes) {
        return status;
    }
    SecretItem* item = items->first();
    if (secret_item_get_locked(item)) {
        status = unlock(service.get(), item, query);
        if (status != errSecSuccess) {
            return status;
        }
    }
    GError* raw = nullptr;
    const gboolean loaded = secret_item_load_secret_sync(item, nullptr, &raw);
    ErrorPtr error(raw);
    if (error || !loaded) {
        return error ? itemStatusFor(error.get()) : errSecNotAvailable;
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

OSStatus SecItem::add(const Query& query, std::string_view label, std::span<const uint8_t> value) {
    OSStatus status = errSecSuccess;
    const GRef<SecretService> service = connect(status);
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
        return statusFor(error.get());
    }
    if (!collection) {
        // No default collection yet: let the service create it, which is its own prompt.
        if (!interactionAllowedFor(query)) {
            return errSecInteractionNotAllowed;
        }
        raw = nullptr;
        secret_service_store_sync(service.get(), schemaFor(query), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                  labelText.c_str(), secret.get(), nullptr, &raw);
        error.reset(raw);
        return error ? statusFor(error.get()) : errSecSuccess;
    }
    if (secret_collection_get_locked(collection.get())) {
        status = unlock(service.get(), collection.get(), query);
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
        return statusFor(error.get());
    }
    return created ? errSecSuccess : errSecNotAvailable;
}

OSStatus SecItem::update(const Query& query, std::span<const uint8_t> value) {
    OSStatus status = errSecSuccess;
    const GRef<SecretService> service = connect(status);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_NONE, items);
    if (status != errSecSuccess) {
        return status;
    }
    SecretItem* item = items->first();
    if (secret_item_get_locked(item)) {
        status = unlock(service.get(), item, query);
        if (status != errSecSuccess) {
            return status;
        }
    }
    const ValuePtr secret = valueFrom(value);
    GError* raw = nullptr;
    const gboolean stored = secret_item_set_secret_sync(item, secret.get(), nullptr, &raw);
    ErrorPtr error(raw);
    if (error) {
        return itemStatusFor(error.get());
    }
    return stored ? errSecSuccess : errSecNotAvailable;
}

OSStatus SecItem::deleteItems(const Query& query) {
    OSStatus status = errSecSuccess;
    const GRef<SecretService> service = connect(status);
    if (!service) {
        return status;
    }
    std::unique_ptr<ItemList> items;
    status = search(service.get(), query, SECRET_SEARCH_ALL, items);
    if (status != errSecSuccess) {
        return status;
    }
    // An item that someone else deleted since the search is gone, which is all this call wants.
    for (GList* node = items->get(); node != nullptr; node = node->next) {
        SecretItem* item = SECRET_ITEM(node->data);
        if (secret_item_get_locked(item)) {
            status = unlock(service.get(), item, query);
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
        if (error && itemStatusFor(error.get()) != errSecItemNotFound) {
            return statusFor(error.get());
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
