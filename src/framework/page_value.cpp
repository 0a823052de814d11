#include "framework/page_value.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "glib/glib_handle.hpp"

namespace framework {
namespace {

// Whether JSON would write the value as what it is: a well-formed text, or an
// array or a plain object without `toJSON`. Asked of the engine, since the C
// API lists inherited names among an object's own and stops a text at a lone
// surrogate without saying so.
constexpr const char* is_plain_source = R"((function (value) {
  if (typeof value === "string") return value.isWellFormed();
  const proto = Object.getPrototypeOf(value);
  const plain = Array.isArray(value) ? proto === Array.prototype : proto === Object.prototype || proto === null;
  return plain && !("toJSON" in value);
}))";

// Nesting past this is left to the text path.
constexpr int max_depth = 64;

class Walk {
public:
    explicit Walk(JSCContext* context)
        : m_is_plain(glib::GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(context, is_plain_source, -1))) {}

    std::optional<nlohmann::json> json_at(JSCValue* value, int depth) {
        if (depth > max_depth) return std::nullopt;
        if (jsc_value_is_null(value)) return nlohmann::json(nullptr);
        if (jsc_value_is_boolean(value)) return nlohmann::json(static_cast<bool>(jsc_value_to_boolean(value)));
        if (jsc_value_is_number(value)) return number_of(jsc_value_to_double(value));
        // undefined, functions and whatever else JSON has no word for
        if (jsc_value_is_function(value) || !(jsc_value_is_string(value) || jsc_value_is_object(value))) {
            return std::nullopt;
        }
        if (!is_plain(value)) return std::nullopt;
        if (jsc_value_is_string(value)) return text_of(value);
        if (jsc_value_is_array(value)) return array_of(value, depth);
        return object_of(value, depth);
    }

private:
    bool is_plain(JSCValue* value) {
        if (!m_is_plain || !jsc_value_is_function(m_is_plain.get())) return false;
        auto answer = glib::GObjectPtr<JSCValue>::adopt(
            jsc_value_function_call(m_is_plain.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
        return answer && jsc_value_is_boolean(answer.get()) && jsc_value_to_boolean(answer.get());
    }

    static std::optional<nlohmann::json> text_of(JSCValue* value) {
        // As bytes: a text may hold NUL characters.
        glib::GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
        if (!bytes) return std::nullopt;
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        return nlohmann::json(std::string(data ? data : "", size));
    }

    /// A number as its JSON text reads: integers (written with plain digits
    /// below 1e21) as unsigned or signed, the rest as floating point. The JSON
    /// reader takes -2^63 as floating point too.
    static std::optional<nlohmann::json> number_of(double number) {
        if (!std::isfinite(number)) return std::nullopt;
        if (number == std::floor(number) && std::fabs(number) < 1e21) {
            if (number >= 0 && number < 18446744073709551616.0) {
                return nlohmann::json(static_cast<std::uint64_t>(number));
            }
            if (number < 0 && number > -9223372036854775808.0) {
                return nlohmann::json(static_cast<std::int64_t>(number));
            }
        }
        return nlohmann::json(number);
    }

    std::optional<nlohmann::json> array_of(JSCValue* value, int depth) {
        auto length = glib::GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(value, "length"));
        if (!length || !jsc_value_is_number(length.get())) return std::nullopt;
        const auto count = static_cast<guint>(jsc_value_to_double(length.get()));
        auto array = nlohmann::json::array();
        for (guint i = 0; i < count; ++i) {
            auto item = glib::GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, i));
            auto json = item ? json_at(item.get(), depth + 1) : std::nullopt;
            if (!json) return std::nullopt;
            array.push_back(std::move(*json));
        }
        return array;
    }

    std::optional<nlohmann::json> object_of(JSCValue* value, int depth) {
        auto object = nlohmann::json::object();
        glib::GHandle<char*, g_strfreev> names(jsc_value_object_enumerate_properties(value));
        for (char** name = names.get(); name && *name; ++name) {
            auto member = glib::GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(value, *name));
            auto json = member ? json_at(member.get(), depth + 1) : std::nullopt;
            if (!json) return std::nullopt;
            object[*name] = std::move(*json);
        }
        return object;
    }

    glib::GObjectPtr<JSCValue> m_is_plain;
};

}  // namespace

std::optional<nlohmann::json> json_of_page_value(JSCValue* value) {
    if (!value) return std::nullopt;
    return Walk(jsc_value_get_context(value)).json_at(value, 0);
}

}  // namespace framework
