#include "foundation/start_address.h"

#include "foundation/typed_address.h"
#include "foundation/url.h"

namespace foundation {

namespace {

StartReading refused(const QString& sentence) { return {std::nullopt, sentence}; }

}  // namespace

StartReading readStartArguments(const QStringList& arguments) {
  if (arguments.isEmpty() || (arguments.size() == 1 && arguments.front().trimmed().isEmpty())) return {};
  if (arguments.size() > 1) return refused(kOneAddressAtATime);
  const QString& argument = arguments.front();
  if (argument.size() > kMaxStartAddressLength) return refused(kAddressTooLong);
  const TypedText typed = readTypedText(argument);
  if (typed.kind == TypedTextKind::path) return refused(kWebAddressesOnly);
  const std::optional<QUrl> web = typed.kind == TypedTextKind::address ? webUrl(typed.address) : std::nullopt;
  if (!web) return refused(notOpenedSentence(argument));
  const QString address = normalizedUrlText(*web);
  if (address.size() > kMaxStartAddressLength) return refused(kAddressTooLong);
  return {address, std::nullopt};
}

QString notOpenedSentence(const QString& text) {
  const QString scheme = leadingScheme(text.trimmed());
  return scheme == u"http" || scheme == u"https" ? kInvalidWebAddress : kWebAddressesOnly;
}

}  // namespace foundation
