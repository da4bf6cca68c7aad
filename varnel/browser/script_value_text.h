#pragma once

#include "foundation/json.h"

#include <QString>

namespace varnel::browser {

// The text form in which a page script's value reaches the developer tools and the agent: a string as
// it is, a number or boolean as usually written, a map as {key: value, ...} and a list as [item, ...]
// with their items in the same form (this is not JSON), and null as the four letters null.
QString scriptValueText(const foundation::Json& value);

// A number as that text form writes it: integers without a fraction, other numbers in their shortest
// form that reads back the same, whole fractions with ".0", exponents from 1e21 and below 1e-6.
QString scriptNumberText(double value);

// A script answer's field in that text form; empty when the field is missing or null.
QString scriptFieldText(const foundation::Json& object, const char* key);
// True only when a script answer's field is the boolean true.
bool scriptFlag(const foundation::Json& object, const char* key);

}  // namespace varnel::browser
