#include "foundation/start_address.h"

#include "foundation/typed_address.h"
#include "foundation/url.h"

#include <QFileInfo>

namespace foundation {

std::optional<QString> startAddress(const QString& argument) {
  if (argument.size() > kMaxStartAddressLength || argument.trimmed().isEmpty()) return std::nullopt;
  if (leadingScheme(argument).isEmpty() && QFileInfo::exists(argument)) return argument;
  const std::optional<QString> typed = typedAddress(argument);
  const std::optional<QUrl> web = typed ? webUrl(*typed) : std::nullopt;
  return web ? normalizedUrlText(*web) : argument;
}

QString notOpenedSentence(const QString& text) {
  const QString scheme = leadingScheme(text.trimmed());
  return scheme == u"http" || scheme == u"https" ? kInvalidWebAddress : kWebAddressesOnly;
}

}  // namespace foundation
