#include "varnel/browser/omnibox_classifier.h"

#include "foundation/typed_address.h"

namespace varnel::browser {

std::optional<QString> OmniboxClassifier::tryAsUrl(const QString& input) {
  return foundation::typedAddress(input);
}

OmniboxInput OmniboxClassifier::classify(const QString& input) {
  const QString text = input.trimmed();
  if (text.isEmpty()) return {};
  if (const std::optional<QString> url = tryAsUrl(text)) {
    return {OmniboxInputKind::url, *url, QString()};
  }
  return {OmniboxInputKind::search, QString(), text};
}

}  // namespace varnel::browser
