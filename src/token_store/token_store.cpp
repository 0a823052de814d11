#include "token_store/token_store.hpp"

#include <libsecret/secret.h>

#include <cstring>

#include "framework/core/glib_handle.hpp"
#include "identity/app_identity.hpp"

namespace token_store {
namespace {

using framework::GErrorSlot;

// NUL-terminated for libsecret's attribute lists.
const std::string application_identifier(identity::identifier);
const std::string schema_name = std::string(identity::identifier) + ".AccessToken";

// Items are matched by the two attributes alone (DONT_MATCH_NAME), so an item
// stays reachable whatever schema name another client wrote it with.
const SecretSchema token_schema = {
    schema_name.c_str(),
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"api_url", SECRET_SCHEMA_ATTRIBUTE_STRING},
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

// secret_password_free overwrites the secret before freeing it.
using PasswordPtr = framework::GHandle<gchar, secret_password_free>;

/// The URL as the NUL-terminated attribute libsecret takes. A NUL inside it
/// would cut the attribute short and name another URL's item.
std::expected<std::string, std::string> url_attribute(std::string_view api_url) {
    if (api_url.find('\0') != std::string_view::npos) {
        return std::unexpected(std::string("The API URL must not contain a NUL character"));
    }
    return std::string(api_url);
}

/// The error text for a failed call. The message comes from D-Bus or the
/// secret service and should never hold the secret; it is scrubbed all the
/// same, since it reaches the page and the screen.
std::string failure(const char* action, const GErrorSlot& error, std::string_view token = {}) {
    std::string message = error.message();
    if (!token.empty()) {
        constexpr std::string_view hidden = "[token]";
        for (auto at = message.find(token); at != std::string::npos; at = message.find(token, at + hidden.size())) {
            message.replace(at, token.size(), hidden);
        }
    }
    return std::string("Could not ") + action + " the desktop's secret store: " + message;
}

}  // namespace

std::expected<void, std::string> store_token(std::string_view api_url, std::string_view token) {
    const auto url = url_attribute(api_url);
    if (!url) return std::unexpected(url.error());
    const std::string label = std::string(identity::product_name) + " access token for " + *url;
    // The token may not hold a NUL byte: it would cut the secret short.
    if (token.find('\0') != std::string_view::npos) {
        return std::unexpected(std::string("The access token must not contain a NUL character"));
    }
    std::string secret(token);
    GErrorSlot error;
    const gboolean stored = secret_password_store_sync(
        &token_schema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, error.out(), "application",
        application_identifier.c_str(), "api_url", url->c_str(), nullptr);
    // Don't leave a copy of the token in freed memory.
    explicit_bzero(secret.data(), secret.size());
    if (!stored) return std::unexpected(failure("store the access token in", error, token));
    return {};
}

std::expected<std::optional<std::string>, std::string> load_token(std::string_view api_url) {
    const auto url = url_attribute(api_url);
    if (!url) return std::unexpected(url.error());
    GErrorSlot error;
    PasswordPtr password(secret_password_lookup_sync(&token_schema, nullptr, error.out(), "application",
                                                     application_identifier.c_str(), "api_url", url->c_str(), nullptr));
    if (error) return std::unexpected(failure("read the access token from", error));
    if (!password) return std::optional<std::string>();
    return std::optional<std::string>(password.get());
}

std::expected<void, std::string> delete_token(std::string_view api_url) {
    const auto url = url_attribute(api_url);
    if (!url) return std::unexpected(url.error());
    GErrorSlot error;
    // FALSE without an error means there was nothing to remove.
    secret_password_clear_sync(&token_schema, nullptr, error.out(), "application", application_identifier.c_str(),
                               "api_url", url->c_str(), nullptr);
    if (error) return std::unexpected(failure("remove the access token from", error));
    return {};
}

}  // namespace token_store
