#include "varnel_core/ai_secret_field.h"

#include "varnel_core/json_fields.h"

#include <limits>

namespace varnel {

foundation::Json AiSecretField::toMap() const {
  foundation::Json map = foundation::Json::object();
  map["kind"] = json_fields::text(kind);
  if (!label.isEmpty()) map["label"] = json_fields::text(label);
  if (maxLength > 0) map["maxLength"] = maxLength;
  return map;
}

std::optional<AiSecretField> AiSecretField::fromMap(const foundation::Json& map) {
  const QString kind = json_fields::anyText(map, "kind").value_or(QString());
  if (kind.isEmpty()) return std::nullopt;
  const qint64 maxLength = json_fields::integerOr(map, "maxLength", 0);
  return AiSecretField{
      kind, json_fields::anyText(map, "label").value_or(QString()),
      maxLength > 0 && maxLength <= std::numeric_limits<int>::max() ? static_cast<int>(maxLength) : 0};
}

}  // namespace varnel
