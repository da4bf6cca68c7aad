/*
 * Keeps the id and display texts of the permissions in one table and looks rows up by value or by
 * id.
 */
#include "varnel_core/extension_permission.h"

#include <array>

namespace varnel {

namespace {

struct Row {
  ExtensionPermission permission;
  const char16_t* id;
  const char16_t* label;
  const char16_t* description;
};

// The ids are what stored manifests are matched against, so changing one makes fromId miss it in
// manifests already written. Labels and descriptions take no part in any lookup here.
constexpr std::array<Row, 3> kRows{{
    {ExtensionPermission::activeTab, u"activeTab", u"Active tab",
     u"Read and change the page you are currently viewing."},
    {ExtensionPermission::allSites, u"allSites", u"All sites",
     u"Run automatically on every website you open."},
    {ExtensionPermission::storage, u"storage", u"Storage", u"Save its own settings on this device."},
}};

}  // namespace

ExtensionPermissionInfo ExtensionPermissionInfo::of(ExtensionPermission permission) {
  for (const Row& row : kRows) {
    if (row.permission == permission) {
      return {row.permission, QString::fromUtf16(row.id), QString::fromUtf16(row.label),
              QString::fromUtf16(row.description)};
    }
  }
  // A value without a row is described as activeTab. This second call ends because activeTab has a
  // row; removing that row would make the recursion endless.
  return of(ExtensionPermission::activeTab);
}

std::optional<ExtensionPermission> ExtensionPermissionInfo::fromId(QStringView id) {
  for (const Row& row : kRows) {
    if (id == QStringView(row.id)) return row.permission;
  }
  return std::nullopt;
}

}  // namespace varnel
