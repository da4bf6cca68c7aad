#include "varnel/browser/search_engine.h"

#include "foundation/url.h"

namespace varnel::browser {

QUrl SearchEngine::buildSearchUri(const QString& query) const {
  const QString encoded = foundation::encodeUriComponent(query);
  QString text = urlTemplate;
  text.replace(QStringLiteral("%s"), encoded);
  text.replace(QStringLiteral("{query}"), encoded);
  // The templates are fixed https addresses and the encoded query holds only URI-safe characters.
  return foundation::parseUrl(text).value();
}

}  // namespace varnel::browser
