#include "varnel_design/kit/shown_address.h"

#include "foundation/readable_address.h"

#include <QFontMetrics>

namespace varnel::design {

std::function<bool(char32_t)> drawableIn(const QFont& font) {
  // The metrics ask the font's fallbacks too, for a character of a script the font itself lacks.
  return [metrics = QFontMetrics(font)](char32_t character) { return metrics.inFontUcs4(character); };
}

QString readableAddressIn(const QString& encoded, const QFont& font) {
  return foundation::readableAddress(encoded, drawableIn(font));
}

QString editableAddressIn(const QString& encoded, const QFont& font) {
  return foundation::editableAddress(encoded, drawableIn(font));
}

}  // namespace varnel::design
