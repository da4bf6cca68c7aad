#pragma once

#include "foundation/time.h"

#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace varnel::pages {

// What the ad-block and pop-up cards compute from their services.
struct PrivacyCardRules {
  // "Rule version 7 · List updated 2024-05-01 13:45:10", in `zone`'s wall time.
  static QString adBlockStatusSubtitle(std::optional<qint64> version,
                                       std::optional<foundation::Time> updatedAt, const QTimeZone& zone);
  // The hosts of the exceptions text, lower-cased in their order; none when any is not a host name.
  static std::optional<QStringList> parseExceptions(const QString& text);
};

}  // namespace varnel::pages
