#pragma once

#include "foundation/time.h"
#include "varnel_core/extension_manifest.h"

#include <QList>

namespace varnel::app {

// The extensions that ship with the browser. Their manifests come from here only, never from storage.
struct BuiltInExtensions {
  static inline const QString kNightTintId = QStringLiteral("varnel.night-tint");
  static inline const QString kHighlightLinksId = QStringLiteral("varnel.highlight-links");
  static inline const QString kAutoplayGuardId = QStringLiteral("varnel.autoplay-guard");

  // Night Tint, Highlight Links and Autoplay Guard, in that order.
  static const QList<ExtensionManifest>& manifests();
  // When every built-in counts as installed: 2025-01-01 00:00:00 UTC.
  static foundation::Time epoch();
};

}  // namespace varnel::app
