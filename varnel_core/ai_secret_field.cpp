#include "varnel_core/ai_secret_field.h"

#include "varnel_core/json_fields.h"

namespace varnel {

foundation::Json AiSecretField::toMap() const {
  foundation::Json map = foundation::Json::object();
  map["kind"] = json_fields::text(kind);
  if (!label.isEmpty()) map["label"] = json_fields::text(label);
  return map;
}

std::optional<AiSecretField> AiSecretField::fromMap(const foundation::Json& map) {
  const QString kind = json_fields::anyText(map, "kind").value_or(QString());
  if (kind.isEmpty()) return std::nullopt;
  return AiSecretField{kind, json_fields::anyText(map, "label").value_or(QString())};
}

}  // namespace varnel
