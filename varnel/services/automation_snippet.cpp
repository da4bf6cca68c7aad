/*
 * Writes a snippet as a JSON object and reads it back under the same four keys, so a key renamed
 * on one side has to be renamed on the other. The id, name and text must be present to be read;
 * the source page may be absent.
 */
#include "varnel/services/automation_snippet.h"

#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

foundation::Json AutomationSnippet::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["name"] = ar::text(name);
  json["text"] = ar::text(text);
  json["sourceUrl"] = ar::nullableText(sourceUrl);
  return json;
}

AutomationSnippet AutomationSnippet::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  return AutomationSnippet{
      .id = ar::requiredText(json, "id"),
      .name = ar::requiredText(json, "name"),
      .text = ar::requiredText(json, "text"),
      .sourceUrl = ar::optionalText(json, "sourceUrl"),
  };
}

}  // namespace varnel::services
