/*
 * Packs an attachment into a JSON object, passing both strings through jsonString and storing the
 * size as a number.
 */
#include "varnel/browser/widgets/assistant/assistant_attachment.h"

namespace varnel::browser {

foundation::Json AssistantAttachment::toMap() const {
  foundation::Json map = foundation::Json::object();
  map["name"] = foundation::jsonString(name);
  map["size"] = size;
  map["content"] = foundation::jsonString(content);
  return map;
}

}  // namespace varnel::browser
