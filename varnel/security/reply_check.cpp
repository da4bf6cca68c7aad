/*
 * Decides whether a typed reply must wait before it is sent. The checks go from the setting alone,
 * through the reply's wording and shape, to a trial redaction, and the first that says yes ends
 * them. No state is kept between calls, so what was asked earlier has to arrive in the setting.
 */
#include "varnel/security/reply_check.h"

#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/security/secret_shapes.h"
#include "varnel/security/secret_words.h"

#include <QUrl>

#include <algorithm>
#include <optional>

namespace varnel::security {

bool ReplyCheck::holds(const QString& reply, const ReplySetting& setting) {
  const bool asksForSecret = SecretWords::asksFor(setting.question) || setting.secretAskedBefore;
  if (setting.answersQuestion && (asksForSecret || setting.pageSecretField)) return true;
  // Wider than asksForSecret: a question that merely speaks of a secret makes the shape check
  // stricter, but does not hold an answer by itself.
  const bool secretSpoken =
      asksForSecret || setting.pageSecretField || SecretWords::speaksOf(setting.question);
  if (SecretShapes::found(reply, secretSpoken) || SecretWords::givesPassword(reply)) return true;
  if (isPasswordShaped(reply) && (asksForSecret || setting.pageSecretField || setting.pageUnseen))
    return true;
  // The redactor's result is compared with this text, not with the reply, so a link that merely
  // gets percent-encoded here does not count as redacted.
  const QString sent = withLinksAsSent(reply, false);
  return PrivacyRedactor::text(sent, sent.size()) != sent;
}

bool ReplyCheck::isPasswordShaped(const QString& reply) {
  const QString run = reply.trimmed();
  // Counted after trimming, in UTF-16 units: "hunter2 " has 7 and fails.
  return run.size() >= 8 && std::none_of(run.begin(), run.end(), [](QChar c) { return c.isSpace(); });
}

QString ReplyCheck::withLinksAsSent(const QString& text, bool shortened) {
  // The links the redactor finds, as it finds them.
  static const foundation::Regex link(QStringLiteral("https?://[^\\s<>\")]*"), u"gi");
  return link.replace(text, [shortened](const foundation::RegexMatch& match) {
    if (shortened) return PrivacyRedactor::url(match.captured());
    const std::optional<QUrl> parsed = foundation::parseUrl(match.captured());
    return parsed ? parsed->toString(QUrl::FullyEncoded) : QString();
  });
}

}  // namespace varnel::security
