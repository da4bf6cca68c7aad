/*
 * Turns the arguments of a start into a web address, a sentence of refusal, or neither. Count and
 * length are checked first, then readTypedText sorts the argument and webUrl has the last word on
 * what reads as an address. The first check that fails returns its sentence, and nothing is kept
 * between calls.
 */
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
  switch (typed.kind) {
    case TypedTextKind::path:
    case TypedTextKind::pathAndWords:
      return refused(kWebAddressesOnly);
    case TypedTextKind::invalidAddress:
      return refused(kInvalidWebAddress);
    case TypedTextKind::addressOrWords:
      return refused(kAddressOrSearch);
    case TypedTextKind::empty:
    case TypedTextKind::words:
    case TypedTextKind::address:
      break;
  }
  // Words end here, and so does an argument of nothing but invisible characters such as U+200B,
  // which trimmed() keeps but readTypedText drops.
  if (typed.kind != TypedTextKind::address) return refused(notOpenedSentence(argument));
  // The address as read, as the address field judges it: "localhost:0/" is an http address no tab loads.
  const std::optional<QUrl> web = webUrl(typed.address);
  if (!web) return refused(notOpenedSentence(typed.address));
  const QString address = normalizedUrlText(*web);
  // Measured again because escaping lengthens text: "é" becomes the six characters "%C3%A9".
  if (address.size() > kMaxStartAddressLength) return refused(kAddressTooLong);
  return {address, std::nullopt};
}

QString notOpenedSentence(const QString& text) {
  const QString scheme = leadingScheme(text.trimmed());
  return scheme == u"http" || scheme == u"https" ? kInvalidWebAddress : kWebAddressesOnly;
}

}  // namespace foundation
