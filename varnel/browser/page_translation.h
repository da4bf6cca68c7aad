#pragma once

#include "foundation/provider_container.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace varnel::browser {

// Pages are translated by the public translation service's own page: the tab loads
// "<service>/translate?sl=auto&tl=<language>&u=<page>", and the service fetches the public page itself.
// The app never fetches the service; it only decides which addresses may be handed to it.
class PageTranslation {
 public:
  // The language a translation goes into unless another is asked for.
  static inline const QString kHindi = QStringLiteral("hi");
  static inline const QString kRefused = QStringLiteral(
      "Use a public page link without sign-in or sensitive parameters for Google translation.");

  // Two or three letters, optionally "-" and two to four more ("hi", "pt-BR", "zh-Hant").
  static bool validTarget(const QString& code);
  // The untranslated page behind a tab's address: the "u" of a tab already showing a translation, else
  // the address itself. Nothing when that page may not go to the service: not a web address, not an
  // address automations may fetch, or holding user information or query keys the redactor drops.
  static std::optional<QUrl> pageUrlFor(const QString& tabUrl, const QUrl& service);
  static QUrl translationUrl(const QUrl& service, const QString& target, const QUrl& page);
  // Whether the tab's address shows the service's translation: it contains the service's host.
  static bool isTranslated(const QString& tabUrl, const QUrl& service);
  // The translation bar's name for a target language: Hindi in its own script beside its English name,
  // any other by its name in the settings' list.
  static QString targetLabel(const QString& code);
};

// The translation service's origin: https://translate.google.com unless overridden (tests serve it from
// a local server).
extern const foundation::Provider<QUrl> translationServiceProvider;

}  // namespace varnel::browser
