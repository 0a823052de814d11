#include "token_store/token_store.hpp"

// The D-Bus path calls (creating an item without replacing one) are in
// libsecret's unstable part, stable in practice since 0.18.
#define SECRET_WITH_UNSTABLE 1
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "glib/glib_handle.hpp"
#include "identity/app_identity.hpp"

namespace token_store {
namespace {


// NUL-terminated for libsecret's attribute lists.
const std::string application_identifier(identity::identifier);
// token_schema keeps a pointer into this string, so it must be defined before the schema and never
// change.
const std::string schema_name = std::string(identity::identifier) + ".AccessToken";

// Items are matched by their attributes alone (DONT_MATCH_NAME), so an item
// stays reachable whatever schema name another client wrote it with. Only a
// further account's item carries "account".
const SecretSchema token_schema = {
    schema_name.c_str(),
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"api_url", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

/// The error text for a failed call. The message comes from D-Bus or the
/// secret service and should never hold the secret; it is scrubbed all the
/// same, since it reaches the page and the screen.
std::string failure_text(const char* action, std::string message, std::string_view token = {}) {
    // An empty token would match at every position, and the loop below would insert its
    // replacement without end.
    if (!token.empty()) {
        constexpr std::string_view hidden = "[token]";
        // The search resumes behind the replacement. With the token "token", the text "token"
        // becomes "[token]" and the search goes on at 7; starting again at 0 would find the word
        // inside the replacement forever.
        for (auto at = message.find(token); at != std::string::npos; at = message.find(token, at + hidden.size())) {
            message.replace(at, token.size(), hidden);
        }
    }
    return std::string("Could not ") + action + " the desktop's secret store: " + message;
}

/// The error's message, or what it means in plain words where D-Bus says it
/// in its own: no program owns the Secret Service's name on the bus.
std::string error_message(const glib::GErrorSlot& error) {
    if (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND)) {
        return "it is not running";
    }
    return error.message();
}

std::string failure(const char* action, const glib::GErrorSlot& error, std::string_view token = {}) {
    return failure_text(action, error_message(error), token);
}

using AttributesPtr = glib::GHandle<GHashTable, g_hash_table_unref>;
using SecretValuePtr = glib::GHandle<SecretValue, secret_value_unref>;

/// Owns the items of a search and drops them together.
class ItemList {
public:
    explicit ItemList(GList* items) : m_items(items) {}
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    // Drops the list's reference to each item along with the list, so an item that is to outlive
    // the search needs a reference of its own.
    ~ItemList() { g_list_free_full(m_items, g_object_unref); }
    GList* get() const { return m_items; }

private:
    GList* m_items;
};

std::string item_label(std::string_view url) {
    return std::string(identity::product_name) + " access token for " + std::string(url);
}

/// A new item with the first account's two attributes in the default
/// collection, made as secret_password_store does but never replacing an
/// item: that would take any item holding the two attributes.
std::expected<void, std::string> create_first_account_item(const std::string& url, SecretValue* value) {
    glib::GErrorSlot error;
    auto service = glib::GObjectPtr<SecretService>::adopt(
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
    if (!service) return std::unexpected(error_message(error));

    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "application", application_identifier.c_str());
    g_variant_builder_add(&attributes, "{ss}", "api_url", url.c_str());
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", schema_name.c_str());
    const std::string label = item_label(url);
    AttributesPtr properties(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr,
                                                   reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                        g_variant_ref_sink(g_variant_new_string(label.c_str())));
    g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
                        g_variant_ref_sink(g_variant_builder_end(&attributes)));

    const std::string default_collection = std::string("/org/freedesktop/secrets/aliases/") + SECRET_COLLECTION_DEFAULT;
    glib::GCharPtr path(secret_service_create_item_dbus_path_sync(
        service.get(), default_collection.c_str(), properties.get(), value, SECRET_ITEM_CREATE_NONE, nullptr,
        error.out()));
    if (path) return {};
    if (!g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)) return std::unexpected(error_message(error));

    // A keyring without a default collection yet: make it, as the store call would.
    glib::GErrorSlot creating;
    AttributesPtr collection_properties(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr,
                                                              reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    g_hash_table_insert(collection_properties.get(), const_cast<char*>("org.freedesktop.Secret.Collection.Label"),
                        g_variant_ref_sink(g_variant_new_string("Default keyring")));
    glib::GCharPtr collection(secret_service_create_collection_dbus_path_sync(
        service.get(), collection_properties.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE, nullptr,
        creating.out()));
    if (!collection) return std::unexpected(creating.message());
    glib::GErrorSlot retrying;
    path.reset(secret_service_create_item_dbus_path_sync(service.get(), collection.get(), properties.get(), value,
                                                         SECRET_ITEM_CREATE_NONE, nullptr, retrying.out()));
    if (!path) return std::unexpected(retrying.message());
    return {};
}

/// The first account's items at `url`: those without an account attribute.
/// Searching unlocks the collection, which may show the desktop's prompt.
std::expected<std::vector<glib::GObjectPtr<SecretItem>>, std::string> first_account_items(
    const std::string& url, SecretSearchFlags flags, const char* action) {
    AttributesPtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("application"),
                        const_cast<char*>(application_identifier.c_str()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("api_url"), const_cast<char*>(url.c_str()));
    glib::GErrorSlot error;
    ItemList found(secret_service_search_sync(nullptr, &token_schema, attributes.get(),
                                              static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_ALL |
                                                                             SECRET_SEARCH_UNLOCK),
                                              nullptr, error.out()));
    if (error) return std::unexpected(failure(action, error));
    std::vector<glib::GObjectPtr<SecretItem>> items;
    for (GList* entry = found.get(); entry; entry = entry->next) {
        auto* item = SECRET_ITEM(entry->data);
        AttributesPtr held(secret_item_get_attributes(item));
        if (g_hash_table_contains(held.get(), "account")) continue;
        items.push_back(glib::GObjectPtr<SecretItem>::ref(item));
    }
    return items;
}

/// The secret of the first of `items` that gives one, nullopt when none is
/// there. Items the search's unlock left locked (the user refused the
/// desktop's prompt) give no secret, which must not read as no token.
std::expected<std::optional<std::string>, std::string> first_secret(
    const std::vector<glib::GObjectPtr<SecretItem>>& items) {
    bool locked = false;
    for (const auto& item : items) {
        SecretValuePtr value(secret_item_get_secret(item.get()));
        if (!value) {
            locked = locked || secret_item_get_locked(item.get());
            continue;
        }
        gsize length = 0;
        const gchar* secret = secret_value_get(value.get(), &length);
        return std::optional<std::string>(std::string(secret, length));
    }
    if (locked) return std::unexpected(failure_text("read the access token from", "the keyring stayed locked"));
    return std::optional<std::string>();
}

/// The URL as the NUL-terminated attribute libsecret takes. A NUL inside it
/// would cut the attribute short and name another URL's item.
std::expected<std::string, std::string> url_attribute(std::string_view api_url) {
    if (api_url.find('\0') != std::string_view::npos) {
        return std::unexpected(std::string("The API URL must not contain a NUL character"));
    }
    return std::string(api_url);
}

}  // namespace

std::expected<void, std::string> check_account_id(std::string_view account) {
    // The id goes into an attribute and the item's label as it stands. An id of 64 characters
    // passes, one of 65 or an empty one does not; the ranges are ASCII, whatever the locale.
    const bool valid = !account.empty() && account.size() <= 64 && std::all_of(account.begin(), account.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!valid) return std::unexpected(std::string("The account id must be 1 to 64 letters, digits, '_' or '-'"));
    return {};
}

std::expected<void, std::string> store_token(std::string_view api_url, std::string_view token) {
    const auto url = url_attribute(api_url);
    if (!url) return std::unexpected(url.error());
    // The token may not hold a NUL byte: it would cut the secret short.
    if (token.find('\0') != std::string_view::npos) {
        return std::unexpected(std::string("The access token must not contain a NUL character"));
    }
    // Not secret_password_store: its replacement would also take a further
    // account's item, which holds the same two attributes and more.
    auto items = first_account_items(*url, SECRET_SEARCH_NONE, "store the access token in");
    if (!items) return std::unexpected(items.error());
    SecretValuePtr value(secret_value_new(token.data(), static_cast<gssize>(token.size()), "text/plain"));
    glib::GErrorSlot error;
    if (!items->empty()) {
        if (!secret_item_set_secret_sync(items->front().get(), value.get(), nullptr, error.out()))
            return std::unexpected(failure("store the access token in", error, token));
        return {};
    }
    if (auto created = create_first_account_item(*url, value.get()); !created)
        return std::unexpected(failure_text("store the access token in", created.error(), token));
    return {};
}

std::expected<std::optional<std::string>, std::string> load_token(std::string_view api_url) {
    const auto url = url_attribute(api_url);
    if (!url) return std::unexpected(url.error());
    auto items = first_account_items(*url, SECRET_SEARCH_LOAD_SECRETS, "read the access token from");
    if (!items) return std::unexpected(items.error());
    return first_secret(*items);
}

std::expected<void, std::string> delete_token(std::string_view api_url) {
    const auto url = url_attribute(api_url);
    if (!url) return std::unexpected(url.error());
    auto items = first_account_items(*url, SECRET_SEARCH_NONE, "remove the access token from");
    if (!items) return std::unexpected(items.error());
    for (const auto& item : *items) {
        glib::GErrorSlot error;
        if (!secret_item_delete_sync(item.get(), nullptr, error.out()))
            return std::unexpected(failure("remove the access token from", error));
    }
    return {};
}

std::expected<void, std::string> store_account_token(std::string_view api_url, std::string_view account,
                                                     std::string_view token) {
    const auto url = url_attribute(api_url);
    if (!url) return std::unexpected(url.error());
    if (auto checked = check_account_id(account); !checked) return checked;
    if (token.find('\0') != std::string_view::npos) {
        return std::unexpected(std::string("The access token must not contain a NUL character"));
    }
    const std::string account_id(account);
    const std::string label = item_label(*url) + " (" + account_id + ")";
    std::string secret(token);
    glib::GErrorSlot error;
    // Three attributes: the replacement reaches only this account's item.
    const gboolean stored = secret_password_store_sync(
        &token_schema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, error.out(), "application",
        application_identifier.c_str(), "api_url", url->c_str(), "account", account_id.c_str(), nullptr);
    explicit_bzero(secret.data(), secret.size());
    if (!stored) return std::unexpected(failure("store the access token in", error, token));
    return {};
}

std::expected<std::optional<std::string>, std::string> load_account_token(std::string_view api_url,
                                                                          std::string_view account) {
    const auto url = url_attribute(api_url);
    if (!url) return std::unexpected(url.error());
    if (auto checked = check_account_id(account); !checked) return std::unexpected(checked.error());
    const std::string account_id(account);
    AttributesPtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("application"),
                        const_cast<char*>(application_identifier.c_str()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("api_url"), const_cast<char*>(url->c_str()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("account"), const_cast<char*>(account_id.c_str()));
    glib::GErrorSlot error;
    // As secret_password_lookup_sync searches, but telling a locked item from none.
    ItemList found(secret_service_search_sync(
        nullptr, &token_schema, attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_LOAD_SECRETS | SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr,
        error.out()));
    if (error) return std::unexpected(failure("read the access token from", error));
    std::vector<glib::GObjectPtr<SecretItem>> items;
    for (GList* entry = found.get(); entry; entry = entry->next) {
        items.push_back(glib::GObjectPtr<SecretItem>::ref(SECRET_ITEM(entry->data)));
    }
    return first_secret(items);
}

std::expected<void, std::string> delete_account_token(std::string_view api_url, std::string_view account) {
    const auto url = url_attribute(api_url);
    if (!url) return std::unexpected(url.error());
    if (auto checked = check_account_id(account); !checked) return checked;
    const std::string account_id(account);
    glib::GErrorSlot error;
    secret_password_clear_sync(&token_schema, nullptr, error.out(), "application", application_identifier.c_str(),
                               "api_url", url->c_str(), "account", account_id.c_str(), nullptr);
    if (error) return std::unexpected(failure("remove the access token from", error));
    return {};
}

}  // namespace token_store
