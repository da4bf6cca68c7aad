#include "varnel_core/ai_task_input.h"

#include "varnel_core/json_fields.h"

namespace varnel {

QString aiTaskInputKindName(AiTaskInputKind kind) {
  return kind == AiTaskInputKind::login ? QStringLiteral("login") : QStringLiteral("clarification");
}

AiTaskInputKind aiTaskInputKindFromName(QStringView name) {
  return name == u"login" ? AiTaskInputKind::login : AiTaskInputKind::clarification;
}

foundation::Json AiTaskInput::toMap() const {
  foundation::Json map = foundation::Json::object();
  map["kind"] = json_fields::text(aiTaskInputKindName(kind));
  map["question"] = json_fields::text(question);
  if (siteUrl) map["siteUrl"] = json_fields::text(*siteUrl);
  if (secretField) map["secretField"] = json_fields::text(*secretField);
  return map;
}

std::optional<AiTaskInput> AiTaskInput::fromMap(const foundation::Json& map) {
  const QString question = json_fields::anyText(map, "question").value_or(QString()).trimmed();
  if (question.isEmpty()) return std::nullopt;
  return AiTaskInput{aiTaskInputKindFromName(json_fields::anyText(map, "kind").value_or(QString())), question,
                     json_fields::anyText(map, "siteUrl"), json_fields::anyText(map, "secretField")};
}

}  // namespace varnel
