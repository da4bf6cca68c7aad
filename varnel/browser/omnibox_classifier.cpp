/*
 * Translates the shared reading of typed text into the omnibox's own kinds, and fills url or query
 * only for the kinds that use them.
 */
#include "varnel/browser/omnibox_classifier.h"

#include "foundation/typed_address.h"

namespace varnel::browser {

std::optional<QString> OmniboxClassifier::tryAsUrl(const QString& input) {
  const foundation::TypedText typed = foundation::readTypedText(input);
  // Text that may be an address or words yields none here, although its reading carries an
  // address.
  if (typed.kind != foundation::TypedTextKind::address) return std::nullopt;
  return typed.address;
}

OmniboxInput OmniboxClassifier::classify(const QString& input) {
  const QString text = input.trimmed();
  const foundation::TypedText typed = foundation::readTypedText(text);
  switch (typed.kind) {
    case foundation::TypedTextKind::empty:
      return {};
    case foundation::TypedTextKind::address:
      return {OmniboxInputKind::url, typed.address, QString()};
    case foundation::TypedTextKind::path:
      return {OmniboxInputKind::path, QString(), QString()};
    case foundation::TypedTextKind::invalidAddress:
      return {OmniboxInputKind::invalidAddress, QString(), QString()};
    case foundation::TypedTextKind::addressOrWords:
      return {OmniboxInputKind::addressOrSearch, typed.address, text};
    case foundation::TypedTextKind::pathAndWords:
      return {OmniboxInputKind::pathOrSearch, QString(), text};
    // Words leave the switch for the search result below, so the function also returns one for a
    // value outside the enumerators.
    case foundation::TypedTextKind::words:
      break;
  }
  return {OmniboxInputKind::search, QString(), text};
}

}  // namespace varnel::browser
