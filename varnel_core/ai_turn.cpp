/*
 * Copies a conversation turn with changes and converts it to and from JSON. Sources go through the
 * two list functions at the end, and task progress through its own conversion. Empty sources,
 * absent progress and a true carriesPage are left out of the JSON, and fromMap restores them from
 * the missing keys.
 */
#include "varnel_core/ai_turn.h"

#include "varnel_core/json_fields.h"

namespace varnel {

AiTurn AiTurn::copyWith(const AiTurnChanges& changes) const {
  AiTurn copy = *this;
  if (changes.content) copy.content = *changes.content;
  if (changes.sources) copy.sources = *changes.sources;
  // An absent change keeps the present progress, so a copy can replace it but not remove it.
  if (changes.taskProgress) copy.taskProgress = changes.taskProgress;
  return copy;
}

foundation::Json AiTurn::toMap() const {
  foundation::Json map = foundation::Json::object();
  map["role"] = json_fields::text(role);
  map["content"] = json_fields::text(content);
  if (!sources.isEmpty()) map["sources"] = aiSourcesToJson(sources);
  if (taskProgress) map["taskProgress"] = taskProgress->toMap();
  if (!carriesPage) map["carriesPage"] = false;
  return map;
}

std::optional<AiTurn> AiTurn::fromMap(const foundation::Json& map) {
  const std::optional<QString> role = json_fields::anyText(map, "role");
  // Only a missing role rejects the record; missing content becomes empty text.
  if (!role) return std::nullopt;
  AiTurn turn;
  turn.role = *role;
  turn.content = json_fields::anyText(map, "content").value_or(QString());
  if (const auto sources = map.find("sources"); sources != map.end())
    turn.sources = aiSourcesFromJson(*sources);
  if (const auto progress = map.find("taskProgress"); progress != map.end() && progress->is_object()) {
    turn.taskProgress = AiTaskProgress::fromMap(*progress);
  }
  const auto page = map.find("carriesPage");
  // Just a stored false gives false: a missing key or a value of another type counts as true.
  turn.carriesPage = page == map.end() || !page->is_boolean() || page->get<bool>();
  return turn;
}

QList<AiSourceRef> aiSourcesFromJson(const foundation::Json& list) {
  QList<AiSourceRef> sources;
  if (!list.is_array()) return sources;
  for (const foundation::Json& item : list) {
    // An entry without a url is dropped, so the result may be shorter than the stored list.
    if (auto source = AiSourceRef::fromMap(item)) sources.append(std::move(*source));
  }
  return sources;
}

foundation::Json aiSourcesToJson(const QList<AiSourceRef>& sources) {
  foundation::Json list = foundation::Json::array();
  for (const AiSourceRef& source : sources) list.push_back(source.toMap());
  return list;
}

}  // namespace varnel
