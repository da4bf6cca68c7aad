#pragma once

#include "foundation/json.h"

#include <QString>

#include <optional>

namespace varnel::devtools {

// What a panel's script answered, as the evaluate operation gives it: the script's value as text,
// nothing when no tab could run it, or "Error: " and why running it failed.
using JsAnswer = std::optional<QString>;

// Unwraps the JSON text the panels' scripts answer with, through at most four layers of JSON string
// encoding: a map, a list, a string, a number or a boolean; null stands for nothing. Text that is not
// JSON comes back as the string it is. Never raises.
foundation::Json decodeJsResult(const JsAnswer& answer);

// Whether the answer reports a failure: it starts with "Error:" after leading white space.
bool isJsError(const JsAnswer& answer);

// The text form of a decoded value as the panels show it: a string as it is, null as an empty text,
// anything else as the script value text form.
QString jsText(const foundation::Json& value);

// The member of a map, or null for a missing key or a value that is no map.
const foundation::Json& jsMember(const foundation::Json& value, const char* key);

}  // namespace varnel::devtools
