/*
 * Checks a restock reminder before it is used and spots answers that call for one, with fixed
 * phrases matched in any letter case.
 */
#include "varnel/agent/restock_reminder_request.h"

#include "foundation/regex.h"
#include "varnel/browser/navigation_policy.h"

namespace varnel::agent {

bool RestockReminderRequest::isValid() const {
  const bool knownInterval = intervalMinutes == 60 || intervalMinutes == 360 || intervalMinutes == 1440;
  // A title of spaces alone fails, yet the length limit counts the untrimmed title, so outer
  // spaces use up room too.
  return !title.trimmed().isEmpty() && title.size() <= kMaxTitleLength && isProductPageUrl(url) &&
         knownInterval;
}

bool RestockReminderRequest::isProductPageUrl(const QString& url) {
  return url.size() <= kMaxUrlLength && url == url.trimmed() &&
         browser::NavigationPolicy::webUri(url).has_value();
}

bool RestockReminderRequest::shouldOffer(const QString& answer) {
  static const foundation::Regex kOutOfStock(
      QStringLiteral("\\bout[ -]of[ -]stock\\b|\\bsold out\\b|\\btemporarily unavailable\\b"), u"i");
  return kOutOfStock.test(answer);
}

}  // namespace varnel::agent
