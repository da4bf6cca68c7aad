/*
 * Updates the stored caption regions and the frame scale from one message of the app.
 */
#include "host/frame_regions.h"

#include <cmath>

namespace host {

bool applyRegions(const engine::EncodableValue& argument, FrameRegions& regions, double& scale) {
  const engine::EncodableMap* map = argument.asMap();
  if (map == nullptr) {
    return false;
  }
  if (const engine::EncodableValue* given = map->find(QStringLiteral("scale"))) {
    // A value that is no number falls back to the current scale; a number out of range, such as
    // 10.0, leaves it unchanged too.
    const double candidate = given->toNumber().value_or(scale);
    if (std::isfinite(candidate) && candidate >= kMinFrameScale && candidate <= kMaxFrameScale) {
      scale = candidate;
    }
  }
  // Cleared before the key is looked up, so no old drag area survives. A malformed element stays
  // in the list as an empty rect, which matches no point.
  regions.drag.clear();
  if (const engine::EncodableValue* drag = map->find(QStringLiteral("drag")); drag && drag->asList()) {
    for (const engine::EncodableValue& element : *drag->asList()) {
      regions.drag.push_back(parseFrameRect(&element));
    }
  }
  regions.minimize = parseFrameRect(map->find(QStringLiteral("minimize")));
  regions.maximize = parseFrameRect(map->find(QStringLiteral("maximize")));
  regions.close = parseFrameRect(map->find(QStringLiteral("close")));
  return true;
}

}  // namespace host
