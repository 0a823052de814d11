#pragma once
// A page message read straight from its JavaScript value, without its JSON
// text: a large text argument (a kept list of megabytes) then costs one copy
// instead of being escaped into JSON and parsed back on the main thread.

#include <optional>

#include <jsc/jsc.h>
#include <nlohmann/json.hpp>

namespace framework {

/// The value as the JSON text of `jsc_value_to_json` would parse, for values
/// made of plain objects, arrays, well-formed texts, finite numbers, booleans
/// and null. Nullopt for anything else (undefined, a function, an object of a
/// class or with `toJSON`, a hole, a non-finite number, a text with a lone
/// surrogate), whose JSON text may say something else: the caller goes
/// through the text then.
std::optional<nlohmann::json> json_of_page_value(JSCValue* value);

}  // namespace framework
