/*
 * Stores the question a task waits on as JSON and reads it back. Optional parts are written only
 * when they hold something, and fromMap reads a missing part as absent or empty.
 */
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
  if (!secretFields.isEmpty()) {
    foundation::Json fields = foundation::Json::array();
    for (const AiSecretField& field : secretFields) fields.push_back(field.toMap());
    map["secretFields"] = std::move(fields);
  }
  return map;
}

std::optional<AiTaskInput> AiTaskInput::fromMap(const foundation::Json& map) {
  // Trimming comes before the check, so a question of spaces alone yields nothing.
  const QString question = json_fields::anyText(map, "question").value_or(QString()).trimmed();
  if (question.isEmpty()) return std::nullopt;
  AiTaskInput input{aiTaskInputKindFromName(json_fields::anyText(map, "kind").value_or(QString())), question,
                    json_fields::anyText(map, "siteUrl")};
  // An array under secretFields wins even when it is empty; the single secretField is looked at
  // only when there is no such array.
  if (const auto fields = map.find("secretFields"); fields != map.end() && fields->is_array()) {
    for (const foundation::Json& item : *fields) {
      // An entry without a kind is skipped and the others keep their order.
      if (auto field = AiSecretField::fromMap(item)) input.secretFields.append(std::move(*field));
    }
  } else if (const std::optional<QString> kind = json_fields::anyText(map, "secretField")) {
    // Written by earlier versions: the kind of the page's one field.
    input.secretFields.append(AiSecretField{*kind});
  }
  return input;
}

}  // namespace varnel
