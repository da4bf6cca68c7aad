/*
 * Reduces a typed pattern to a kind and a normalized host once, at construction, so that matching
 * is plain string comparison. That comparison is exact, so the host passed in must already be in
 * the same normalized form.
 */
#include "varnel/browser/extension_site_pattern.h"

#include "foundation/url.h"

namespace varnel::browser {

namespace {

// A host name made only of letters, digits, hyphens and dots, or an IPv4 address, in its ASCII form.
QString plainHost(const QString& text) {
  // Checked before normalizing: a port's colon, a query's question mark or a leftover star gives
  // an empty host.
  for (const QChar c : text) {
    const bool allowed = c.isLetterOrNumber() || c == u'-' || c == u'.';
    if (!allowed) return {};
  }
  return foundation::normalizeHost(text);
}

}  // namespace

ExtensionSitePattern::ExtensionSitePattern(const QString& pattern) {
  QString text = pattern.trimmed().toLower();
  if (text == u"*") {
    kind_ = Kind::everySite;
    return;
  }
  for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
    if (text.startsWith(scheme)) {
      text.remove(0, scheme.size());
      break;
    }
  }
  const qsizetype slash = text.indexOf(u'/');
  if (slash >= 0) text.truncate(slash);
  const bool subdomains = text.startsWith(QLatin1String("*."));
  if (subdomains) text.remove(0, 2);
  host_ = plainHost(text);
  // The kind is still nothing here, so a rejected pattern matches no page.
  if (host_.isEmpty()) return;
  kind_ = subdomains ? Kind::hostAndSubdomains : Kind::host;
}

bool ExtensionSitePattern::matches(const QString& host) const {
  switch (kind_) {
    case Kind::everySite:
      return true;
    case Kind::host:
      return host == host_;
    case Kind::hostAndSubdomains:
      // The added dot keeps the match on a label boundary: "*.example.com" takes "a.example.com"
      // but not "badexample.com".
      return host == host_ || host.endsWith(QLatin1Char('.') + host_);
    case Kind::nothing:
      return false;
  }
  return false;
}

std::optional<QString> ExtensionSitePattern::pageHost(const QString& url) {
  const std::optional<QUrl> parsed = foundation::webUrl(url);
  if (!parsed) return std::nullopt;
  return foundation::urlHost(*parsed);
}

}  // namespace varnel::browser
