#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace varnel {

enum class ExtensionPermission { activeTab, allSites, storage };

// The stored id and the texts shown for each permission.
struct ExtensionPermissionInfo {
  ExtensionPermission permission{};
  QString id{};
  QString label{};
  QString description{};

  static ExtensionPermissionInfo of(ExtensionPermission permission);
  // The permission whose id equals the text exactly (case matters), or none.
  static std::optional<ExtensionPermission> fromId(QStringView id);
};

}  // namespace varnel
