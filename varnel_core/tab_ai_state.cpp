/*
 * Copies a tab's conversation with changes and converts it to and from JSON, reading so
 * forgivingly that damaged parts cost only themselves.
 */
#include "varnel_core/tab_ai_state.h"

#include "varnel_core/json_fields.h"

namespace varnel {

TabAiState TabAiState::copyWith(const TabAiStateChanges& changes) const {
  TabAiState copy = *this;
  // A given empty list clears the turns; only an empty optional keeps them.
  if (changes.turns) copy.turns = *changes.turns;
  if (changes.sources) copy.sources = *changes.sources;
  if (changes.phase) copy.phase = *changes.phase;
  if (changes.pageUrl) copy.pageUrl = *changes.pageUrl;
  if (changes.pageTitle) copy.pageTitle = *changes.pageTitle;
  if (changes.clearError) {
    copy.error.reset();
  } else if (changes.error) {
    copy.error = changes.error;
  }
  return copy;
}

foundation::Json TabAiState::toMap() const {
  foundation::Json map = foundation::Json::object();
  foundation::Json list = foundation::Json::array();
  for (const AiTurn& turn : turns) list.push_back(turn.toMap());
  map["turns"] = std::move(list);
  // Left out when empty; fromMap then finds no key and keeps the default empty list.
  if (!sources.isEmpty()) map["sources"] = aiSourcesToJson(sources);
  map["pageUrl"] = json_fields::text(pageUrl);
  map["pageTitle"] = json_fields::text(pageTitle);
  return map;
}

TabAiState TabAiState::fromMap(const foundation::Json& map) {
  TabAiState state;
  if (!map.is_object()) return state;
  if (const auto turns = map.find("turns"); turns != map.end() && turns->is_array()) {
    for (const foundation::Json& item : *turns) {
      // An item that gives no turn is dropped and the rest keep their order.
      if (auto turn = AiTurn::fromMap(item)) state.turns.append(std::move(*turn));
    }
  }
  if (const auto sources = map.find("sources"); sources != map.end())
    state.sources = aiSourcesFromJson(*sources);
  // anyText, not textOr, so a number gives an empty address instead of throwing.
  state.pageUrl = json_fields::anyText(map, "pageUrl").value_or(QString());
  state.pageTitle = json_fields::anyText(map, "pageTitle").value_or(QString());
  return state;
}

}  // namespace varnel
