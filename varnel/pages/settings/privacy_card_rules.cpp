/*
 * Turns ad-block state into a status line and the typed exceptions into a host list, without
 * keeping any state.
 */
#include "varnel/pages/settings/privacy_card_rules.h"

#include "varnel/browser/ad_block_service.h"

namespace varnel::pages {

QString PrivacyCardRules::adBlockStatusSubtitle(std::optional<qint64> version,
                                                std::optional<foundation::Time> updatedAt,
                                                const QTimeZone& zone) {
  if (!version) return QStringLiteral("Bundled filter version unavailable");
  QString text = QStringLiteral("Rule version ") + QString::number(*version);
  if (updatedAt) {
    // "2024-05-01T13:45:10.123" becomes "2024-05-01 13:45:10": the T gives way to a space and
    // everything from the first dot on is cut.
    const QString wall = updatedAt->toLocal().toIso8601(zone).replace(QLatin1Char('T'), QLatin1Char(' '));
    text += QStringLiteral(" · List updated ") + wall.left(wall.indexOf(QLatin1Char('.')));
  }
  return text;
}

std::optional<QStringList> PrivacyCardRules::parseExceptions(const QString& text) {
  QStringList hosts;
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString host = piece.trimmed().toLower();
    // Empty pieces are skipped, so "a.com,,B.org," gives a.com and b.org, and blank text gives an
    // empty list rather than none. Duplicates are kept.
    if (host.isEmpty()) continue;
    if (!browser::AdBlockService::isValidHost(host)) return std::nullopt;
    hosts << host;
  }
  return hosts;
}

}  // namespace varnel::pages
