/*
 * Turns a dock position into its key name, its capitalised menu label or its qualified text, the
 * last two both built from positionName.
 */
#include "varnel/devtools/devtools_position.h"

namespace varnel::devtools {

QString positionName(DevToolsPosition position) {
  switch (position) {
    case DevToolsPosition::bottom:
      return QStringLiteral("bottom");
    case DevToolsPosition::right:
      return QStringLiteral("right");
    case DevToolsPosition::left:
      return QStringLiteral("left");
  }
  // Reached only by a value outside the three enumerators.
  return {};
}

QString positionLabel(DevToolsPosition position) {
  const QString name = positionName(position);
  return name.left(1).toUpper() + name.mid(1);
}

QString positionText(DevToolsPosition position) {
  return QStringLiteral("DevToolsPosition.") + positionName(position);
}

}  // namespace varnel::devtools
