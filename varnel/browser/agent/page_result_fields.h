#pragma once

#include "foundation/json.h"

#include <QString>

#include <optional>

namespace varnel::browser {

// Page scripts answer with maps the page may have bent: a field counts only with the expected type.

inline bool isTrueField(const foundation::Json& map, const char* key) {
  return map.is_object() && map.contains(key) && map[key].is_boolean() && map[key].get<bool>();
}

inline std::optional<QString> textField(const foundation::Json& map, const char* key) {
  if (!map.is_object() || !map.contains(key) || !map[key].is_string()) return std::nullopt;
  return foundation::toQString(map[key]);
}

}  // namespace varnel::browser
