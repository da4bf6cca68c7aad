/*
 * Shortens text by code units, reserving one for the ellipsis: a limit of 300 keeps 299, or 298 if
 * a pair would split.
 */
#include "foundation/display_text.h"

namespace foundation {

QString cutForDisplay(const QString& text, qsizetype maxLength) {
  if (text.size() <= maxLength) return text;
  qsizetype kept = qMax<qsizetype>(maxLength - 1, 0);
  if (kept > 0 && text.at(kept - 1).isHighSurrogate()) --kept;
  return text.left(kept) + QChar(0x2026);
}

}  // namespace foundation
