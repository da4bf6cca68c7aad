#pragma once

#include "varnel_core/extension_permission.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace varnel {

// What a page-script extension is: identity, texts, permissions and the script it carries.
struct ExtensionManifest {
  QString id{};
  QString name{};
  QString version{};
  QString description{};
  QString author{};
  // A short text shown as the icon (an emoji).
  std::optional<QString> icon{};
  QList<ExtensionPermission> permissions{};
  // The sites it applies to; "*" stands for every site.
  QStringList hostPermissions{};
  std::optional<QString> contentScript{};
  // Shipped with the browser. Only manifests built in code may carry true: the store clears it on
  // every extension it reads back.
  bool builtIn = false;

  // The extension does something: its script is not blank.
  bool hasRuntimeBehaviour() const;

  nlohmann::ordered_json toJson() const;
  // Missing texts take their defaults and unknown permission ids are dropped; a missing id or a
  // value of the wrong JSON type fails with FormatError.
  static ExtensionManifest fromJson(const nlohmann::ordered_json& json);
};

}  // namespace varnel
