/*
 * Stores an installed extension as one flat JSON object, with the manifest's keys and the
 * installation's own side by side.
 */
#include "varnel_core/varnel_extension.h"

#include "varnel_core/json_fields.h"

namespace varnel {

namespace jf = json_fields;

VarnelExtension VarnelExtension::copyWith(const VarnelExtensionChanges& changes) const {
  VarnelExtension copy = *this;
  copy.enabled = changes.enabled.value_or(enabled);
  return copy;
}

nlohmann::ordered_json VarnelExtension::toFullJson() const {
  // Starts from the manifest's object, so a manifest key named "enabled" or "installedAt" would be
  // overwritten below.
  nlohmann::ordered_json json = manifest.toJson();
  json["enabled"] = enabled;
  json["installedAt"] = jf::time(installedAt);
  return json;
}

VarnelExtension VarnelExtension::fromFullJson(const nlohmann::ordered_json& json) {
  return VarnelExtension{
      .manifest = ExtensionManifest::fromJson(json),
      .enabled = jf::boolOr(json, "enabled", false),
      .installedAt = jf::anyTime(json, "installedAt").value_or(foundation::Time::now()),
  };
}

}  // namespace varnel
