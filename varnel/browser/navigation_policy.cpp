/*
 * Sorts an address by its scheme into one to load, one to hand outside or one to refuse. Web
 * addresses must also pass webUri and the blocked hosts, which the constructor stores in lower
 * case. For other schemes the narrow exceptions are tested before the lists, and whatever matches
 * none of them is blocked.
 */
#include "varnel/browser/navigation_policy.h"

#include "foundation/url.h"

#include <array>

namespace varnel::browser {
namespace {

bool isWebScheme(const QString& scheme) { return scheme == u"http" || scheme == u"https"; }

// Internal pages, local files and script or inline documents are never opened on a page's request.
constexpr std::array<std::u16string_view, 5> kBlockedSchemes = {u"varnel", u"file", u"javascript", u"data",
                                                                u"about"};
constexpr std::array<std::u16string_view, 5> kExternalSchemes = {u"mailto", u"tel", u"sms", u"intent",
                                                                 u"market"};

template <std::size_t N>
bool isListed(const std::array<std::u16string_view, N>& list, const QString& scheme) {
  for (std::u16string_view entry : list) {
    // The match is exact and case-sensitive; it relies on QUrl giving schemes in lower case.
    if (QStringView(entry.data(), static_cast<qsizetype>(entry.size())) == scheme) return true;
  }
  return false;
}

}  // namespace

QString toString(NavigationDisposition disposition) {
  switch (disposition) {
    case NavigationDisposition::allow:
      return QStringLiteral("NavigationDisposition.allow");
    case NavigationDisposition::block:
      return QStringLiteral("NavigationDisposition.block");
    case NavigationDisposition::external:
      return QStringLiteral("NavigationDisposition.external");
  }
  // Reached only by a value that is none of the enumerators, which reads as the strictest answer.
  return QStringLiteral("NavigationDisposition.block");
}

NavigationPolicy::NavigationPolicy(QSet<QString> blockedHosts) {
  for (const QString& host : blockedHosts) blockedHosts_.insert(host.toLower());
}

const NavigationPolicy& NavigationPolicy::standard() {
  // Built on the first call and shared by the later ones.
  static const NavigationPolicy policy;
  return policy;
}

std::optional<QUrl> NavigationPolicy::webUri(const QString& text) { return foundation::webUrl(text); }

NavigationDisposition NavigationPolicy::decide(const QString& url) const {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  if (!parsed) return NavigationDisposition::block;
  const QString scheme = parsed->scheme();
  if (isWebScheme(scheme)) {
    const std::optional<QUrl> web = webUri(url);
    if (!web || isBlockedHost(foundation::urlHost(*web))) return NavigationDisposition::block;
    return NavigationDisposition::allow;
  }
  // This must come before the list of blocked schemes, which holds "about": "about:blank" is
  // allowed while "about:config" is blocked.
  if (url == u"about:blank") return NavigationDisposition::allow;
  if (scheme == u"blob") return NavigationDisposition::allow;
  if (isListed(kBlockedSchemes, scheme)) return NavigationDisposition::block;
  if (isListed(kExternalSchemes, scheme)) return NavigationDisposition::external;
  return NavigationDisposition::block;
}

bool NavigationPolicy::isBlockedHost(const QString& host) const {
  for (const QString& blocked : blockedHosts_) {
    // The added dot keeps the match on whole labels: "example.com" covers "m.example.com" but not
    // "notexample.com".
    if (host == blocked || host.endsWith(QLatin1Char('.') + blocked)) return true;
  }
  return false;
}

}  // namespace varnel::browser
