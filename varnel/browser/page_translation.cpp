/*
 * Decides whether a tab's page may be handed to the translation service and builds the address
 * that does it. pageUrlFor finds the untranslated page and refuses it or lets it through;
 * translationUrl then wraps that page, and does no checks of its own. Both take the service's
 * address as an argument, so they follow an overridden provider.
 */
#include "varnel/browser/page_translation.h"

#include "foundation/url.h"
#include "varnel/app/translation_languages.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/automation_id.h"

namespace varnel::browser {

namespace {

// Compares against ASCII ranges, so letters of other scripts and accented ones fail.
bool lettersOnly(QStringView text, qsizetype least, qsizetype most) {
  if (text.size() < least || text.size() > most) return false;
  for (const QChar c : text) {
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
  }
  return true;
}

}  // namespace

const foundation::Provider<QUrl> translationServiceProvider(
    QStringLiteral("translationServiceProvider"),
    [](foundation::Ref&) { return QUrl(QStringLiteral("https://translate.google.com")); });

// Splits at the first dash only: "pt-BR" gives "pt" and "BR", while in "zh-Hant-TW" the rest,
// "Hant-TW", fails for its length and its second dash.
bool PageTranslation::validTarget(const QString& code) {
  const qsizetype dash = code.indexOf(u'-');
  if (dash < 0) return lettersOnly(code, 2, 3);
  return lettersOnly(QStringView(code).left(dash), 2, 3) &&
         lettersOnly(QStringView(code).mid(dash + 1), 2, 4);
}

std::optional<QUrl> PageTranslation::pageUrlFor(const QString& tabUrl, const QUrl& service) {
  std::optional<QString> pageText = tabUrl;
  if (const std::optional<QUrl> tab = NavigationPolicy::webUri(tabUrl);
      tab && foundation::urlHost(*tab) == foundation::urlHost(service)) {
    // Translating a translation would nest one service page in another, so the inner address is
    // used. A service page without "u" leaves nothing here and is refused below.
    pageText = foundation::queryValue(*tab, QStringLiteral("u"));
  }
  if (!pageText) return std::nullopt;
  const std::optional<QUrl> page = NavigationPolicy::webUri(*pageText);
  if (!page || !services::isAutomationUrl(*pageText)) return std::nullopt;
  // The service gets the address as the redactor would let it out, or not at all.
  QUrl withoutFragment = *page;
  // Dropped first, so that a fragment alone does not make the comparison below fail.
  withoutFragment.setFragment(QString());
  const QString plain = withoutFragment.toString(QUrl::FullyEncoded);
  // Both sides are compared fully encoded. If the redactor changed anything, the page is refused
  // rather than sent in its altered form.
  const std::optional<QUrl> redacted = foundation::parseUrl(security::PrivacyRedactor::url(plain));
  if (!redacted || redacted->toString(QUrl::FullyEncoded) != plain) return std::nullopt;
  return page;
}

QUrl PageTranslation::translationUrl(const QUrl& service, const QString& target, const QUrl& page) {
  QUrl url;
  url.setScheme(service.scheme());
  url.setHost(service.host());
  // The port is -1 when the service names none, which leaves it unset here too.
  url.setPort(service.port());
  url.setPath(QStringLiteral("/translate"));
  url.setQuery(foundation::buildQuery({{QStringLiteral("sl"), QStringLiteral("auto")},
                                       {QStringLiteral("tl"), target},
                                       {QStringLiteral("u"), page.toString(QUrl::FullyEncoded)}}),
               QUrl::StrictMode);
  return url;
}

bool PageTranslation::isTranslated(const QString& tabUrl, const QUrl& service) {
  const QString host = service.host();
  // Every string contains the empty string, so without the first test a service with no host would
  // make all tabs count as translated.
  return !host.isEmpty() && tabUrl.contains(host);
}

QString PageTranslation::targetLabel(const QString& code) {
  return code == kHindi ? QStringLiteral("हिंदी (Hindi)") : app::translationLanguageLabel(code);
}

}  // namespace varnel::browser
