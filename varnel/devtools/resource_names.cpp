/*
 * Derives labels, hosts, kinds and filter matches from resource addresses, and reads the page's
 * decoded answers about resources. The path and host helpers report text that does not parse as
 * nullopt, and the two naming functions then fall back to the address as given. Kind and filter
 * tests work on the plain text instead, so they give an answer for unparsable input too.
 */
#include "varnel/devtools/resource_names.h"

#include "foundation/url.h"
#include "varnel/devtools/js_result.h"

namespace varnel::devtools {

std::optional<QStringList> urlPathSegments(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  if (!parsed) return std::nullopt;
  // The path is taken fully encoded and decoded only after the split, so an escaped slash stays
  // inside its segment: "/a%2Fb/c" gives "a/b" and "c", not three segments.
  QString path = parsed->path(QUrl::FullyEncoded);
  if (path.isEmpty()) return QStringList();
  // Just the leading slash is dropped. "/a/" becomes "a" and an empty segment, and "/" becomes one
  // empty segment, which is why callers also test the last segment for emptiness.
  if (path.startsWith(u'/')) path.remove(0, 1);
  QStringList segments = path.split(u'/');
  for (QString& segment : segments) segment = foundation::decodeUriComponent(segment);
  return segments;
}

std::optional<QString> urlHostOf(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  if (!parsed) return std::nullopt;
  return foundation::urlHost(*parsed);
}

QString sourceShortName(const QString& url) {
  const std::optional<QStringList> segments = urlPathSegments(url);
  if (!segments) return url;
  if (!segments->isEmpty() && !segments->last().isEmpty()) return segments->last();
  const QString host = urlHostOf(url).value_or(QString());
  return host.isEmpty() ? url : host;
}

ResourceKind sourceKindFor(const QString& url) {
  const QString lower = url.toLower();
  // The second test catches a script with a query, such as "app.js?v=2", which the ending alone
  // would miss. Text that matches none of the tests counts as a document.
  if (lower.endsWith(QStringLiteral(".js")) || lower.contains(QStringLiteral(".js?")))
    return ResourceKind::script;
  if (lower.endsWith(QStringLiteral(".css")) || lower.contains(QStringLiteral(".css?")))
    return ResourceKind::styleSheet;
  for (const char* ending : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg"}) {
    if (lower.endsWith(QLatin1String(ending))) return ResourceKind::image;
  }
  return ResourceKind::document;
}

QStringList resourceListFrom(const foundation::Json& decoded) {
  QStringList resources;
  if (!decoded.is_array()) return resources;
  for (const foundation::Json& item : decoded) {
    QString text = jsText(item);
    if (!text.isEmpty()) resources.append(std::move(text));
  }
  return resources;
}

QString unreadableSourceText(const foundation::Json& decoded) {
  const foundation::Json& error = jsMember(decoded, "error");
  return QStringLiteral("This source could not be read from the page.\n") + jsText(error) +
         QStringLiteral(
             "\n\nThis is usually the same-origin policy blocking a cross-origin fetch. The browser "
             "engine refuses to hand the bytes to page script.");
}

QString networkDisplayName(const QString& url) {
  const std::optional<QStringList> segments = urlPathSegments(url);
  if (segments && !segments->isEmpty() && !segments->last().isEmpty()) return segments->last();
  return url;
}

bool networkUrlMatches(const QString& url, const QString& filter) {
  return filter.isEmpty() || url.toLower().contains(filter.toLower());
}

}  // namespace varnel::devtools
