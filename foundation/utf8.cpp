/*
 * Decodes the bytes in one stateless pass, so a sequence cut off at the end counts as an error
 * too.
 */
#include "foundation/utf8.h"

#include <QStringDecoder>

namespace foundation {

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

}  // namespace foundation
