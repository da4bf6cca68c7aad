#include "foundation/start_address.h"

#include "foundation/typed_address.h"
#include "foundation/url.h"

#include <QDir>
#include <QFileInfo>

namespace foundation {

namespace {

StartReading refused(const QString& sentence) { return {std::nullopt, sentence}; }

bool namesFileOrFolder(const QString& argument) {
  return leadingScheme(argument).isEmpty() && (QFileInfo::exists(argument) || namesLocalPath(argument));
}

}  // namespace

StartReading readStartArguments(const QStringList& arguments) {
  if (arguments.isEmpty() || (arguments.size() == 1 && arguments.front().trimmed().isEmpty())) return {};
  if (arguments.size() > 1) return refused(kOneAddressAtATime);
  const QString& argument = arguments.front();
  if (argument.size() > kMaxStartAddressLength) return refused(kAddressTooLong);
  if (namesFileOrFolder(argument)) return refused(kWebAddressesOnly);
  const std::optional<QString> typed = typedAddress(argument);
  const std::optional<QUrl> web = typed ? webUrl(*typed) : std::nullopt;
  if (!web) return refused(notOpenedSentence(argument));
  const QString address = normalizedUrlText(*web);
  if (address.size() > kMaxStartAddressLength) return refused(kAddressTooLong);
  return {address, std::nullopt};
}

bool namesLocalPath(const QString& text) {
  const QString path = text.trimmed();
  if (path == u"~" || path.startsWith(u"~/")) return QFileInfo::exists(QDir::homePath() + path.mid(1));
  const bool isPath = path.startsWith(u'/') || path.startsWith(u"./") || path.startsWith(u"../");
  return isPath && QFileInfo::exists(path);
}

QString notOpenedSentence(const QString& text) {
  const QString scheme = leadingScheme(text.trimmed());
  return scheme == u"http" || scheme == u"https" ? kInvalidWebAddress : kWebAddressesOnly;
}

}  // namespace foundation
