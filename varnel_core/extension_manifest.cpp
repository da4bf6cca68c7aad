/*
 * Writes an extension manifest as JSON, reads one back and tells whether its script holds anything
 * to run. Permissions are stored as text ids translated by ExtensionPermissionInfo, so the order
 * of the enum does not matter to stored manifests. An id unknown to that table is lost for good
 * once the manifest is read and written again.
 */
#include "varnel_core/extension_manifest.h"

#include "varnel_core/json_fields.h"

namespace varnel {

namespace jf = json_fields;

bool ExtensionManifest::hasRuntimeBehaviour() const {
  // The presence test must come first, since dereferencing an empty optional is undefined. A
  // script of spaces and newlines trims to nothing and counts as no behaviour.
  return contentScript && !contentScript->trimmed().isEmpty();
}

nlohmann::ordered_json ExtensionManifest::toJson() const {
  QStringList permissionIds;
  for (const ExtensionPermission permission : permissions) {
    permissionIds.append(ExtensionPermissionInfo::of(permission).id);
  }
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = jf::text(id);
  json["name"] = jf::text(name);
  json["version"] = jf::text(version);
  json["description"] = jf::text(description);
  json["author"] = jf::text(author);
  json["icon"] = jf::nullableText(icon);
  json["permissions"] = jf::textList(permissionIds);
  json["hostPermissions"] = jf::textList(hostPermissions);
  json["contentScript"] = jf::nullableText(contentScript);
  json["builtIn"] = builtIn;
  return json;
}

ExtensionManifest ExtensionManifest::fromJson(const nlohmann::ordered_json& json) {
  foundation::requireObjectValue(json);
  QList<ExtensionPermission> permissions;
  for (const QString& permissionId : jf::textListOr(json, "permissions")) {
    // With the ids "storage" and "tabs", just storage is kept, as fromId finds no row for "tabs".
    // Repeated ids are not merged here, so the list can hold a permission twice.
    if (const auto permission = ExtensionPermissionInfo::fromId(permissionId))
      permissions.append(*permission);
  }
  return ExtensionManifest{
      .id = jf::requiredText(json, "id"),
      .name = jf::textOr(json, "name", QStringLiteral("Untitled extension")),
      .version = jf::textOr(json, "version", QStringLiteral("1.0.0")),
      .description = jf::textOr(json, "description", QString()),
      .author = jf::textOr(json, "author", QStringLiteral("Unknown")),
      .icon = jf::optionalText(json, "icon"),
      .permissions = permissions,
      .hostPermissions = jf::textListOr(json, "hostPermissions"),
      .contentScript = jf::optionalText(json, "contentScript"),
      .builtIn = jf::boolOr(json, "builtIn", false),
  };
}

}  // namespace varnel
