#include "varnel/security/legal_recommendations.h"

#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/security/copyright_policy.h"

#include <array>

namespace varnel::security {

namespace {

// Reviewed list of official and openly licensed sources: stores, streaming and music services, software
// vendors and game stores, open-source projects and distributions, open libraries and repositories,
// then the general video site and the general archive.
constexpr std::array<const char*, 34> kOfficialDomains{
    "spotify.com",
    "apple.com",
    "netflix.com",
    "primevideo.com",
    "hotstar.com",
    "jiosaavn.com",
    "gaana.com",
    "amazon.com",
    "play.google.com",
    "microsoft.com",
    "adobe.com",
    "steampowered.com",
    "epicgames.com",
    "gog.com",
    "jetbrains.com",
    "github.com",
    "gitlab.com",
    "debian.org",
    "ubuntu.com",
    "fedoraproject.org",
    "mozilla.org",
    "libreoffice.org",
    "gimp.org",
    "blender.org",
    "videolan.org",
    "gutenberg.org",
    "openlibrary.org",
    "arxiv.org",
    "doaj.org",
    "openstax.org",
    "standardebooks.org",
    "wikisource.org",
    LegalRecommendations::kVideoSiteDomain,
    LegalRecommendations::kArchiveDomain,
};

// The added dot makes the match stop at a label border: "open.spotify.com" is on "spotify.com",
// while "notspotify.com" is not. The comparison is case-sensitive, so the host has to be in lower
// case like the table.
bool isOnDomain(const QString& host, const QString& domain) {
  return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

bool isOfficialHost(const QString& host) {
  for (const char* domain : kOfficialDomains) {
    if (isOnDomain(host, QString::fromLatin1(domain))) return true;
  }
  return false;
}

bool hostsAnything(const QString& host) {
  return isOnDomain(host, QString::fromLatin1(LegalRecommendations::kVideoSiteDomain)) ||
         isOnDomain(host, QString::fromLatin1(LegalRecommendations::kArchiveDomain));
}

bool isRecommended(const QString& title, const QString& address, const QString& snippet) {
  static const foundation::Regex openlyShared(
      QStringLiteral("official|public.domain|open.licen[cs]e|creative commons"), u"i");
  const QString text = title + QLatin1Char(' ') + snippet;
  if (!CopyrightPolicy::safeAlternative(address, text)) return false;
  // An address that does not parse leaves the host empty, which matches no domain, so the result
  // is dropped.
  const std::optional<QUrl> url = foundation::parseUrl(address);
  const QString host = url ? foundation::urlHost(*url) : QString();
  if (!isOfficialHost(host)) return false;
  return !hostsAnything(host) || openlyShared.test(text);
}

}  // namespace

QList<services::VarnelSearchResult> LegalRecommendations::select(
    const QList<services::VarnelSearchResult>& results) {
  QList<services::VarnelSearchResult> kept;
  for (const services::VarnelSearchResult& result : results) {
    // Checked before each append, so the list never grows past the limit and later results are not
    // tested.
    if (kept.size() == kMaxResults) break;
    if (isRecommended(result.title, result.url, result.snippet)) kept.append(result);
  }
  return kept;
}

}  // namespace varnel::security
