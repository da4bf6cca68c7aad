#pragma once

#include "engine/encodable_value.h"

#include <nlohmann/json.hpp>

namespace engine {

// Conversions between codec values and JSON, for page messages and script results that arrive as JSON
// text. Integers and doubles stay apart both ways (1 and 1.0 are different values), and object keys keep
// their order.
//
// To JSON: bytes become a list of integers 0..255, as the original platform wrote byte lists; a map key
// that is not text throws std::invalid_argument, since JSON keys are text only; a double
// that is not finite becomes null, which is what JSON writers make of it anyway.
// From JSON: an unsigned integer beyond the signed 64-bit range becomes a double, JSON's binary values
// become bytes, and text that is not valid UTF-8 is read with U+FFFD in place of the broken sequences.
nlohmann::ordered_json toJson(const EncodableValue& value);
EncodableValue fromJson(const nlohmann::ordered_json& json);

}  // namespace engine
