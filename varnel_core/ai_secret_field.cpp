/*
 * Stores a field as a JSON object with its kind alone and reads it back; a kind outside the
 * header's constants is kept as it is.
 */
#include "varnel_core/ai_secret_field.h"

#include "varnel_core/json_fields.h"

namespace varnel {

foundation::Json AiSecretField::toMap() const {
  foundation::Json map = foundation::Json::object();
  map["kind"] = json_fields::text(kind);
  return map;
}

std::optional<AiSecretField> AiSecretField::fromMap(const foundation::Json& map) {
  const QString kind = json_fields::anyText(map, "kind").value_or(QString());
  if (kind.isEmpty()) return std::nullopt;
  return AiSecretField{kind};
}

}  // namespace varnel
