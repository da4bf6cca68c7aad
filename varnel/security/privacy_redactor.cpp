#include "varnel/security/privacy_redactor.h"

#include "foundation/regex.h"
#include "foundation/url.h"

#include <QSet>

namespace varnel::security {

namespace {

using foundation::Regex;
using foundation::RegexMatch;

// A word "as a whole part" stands at either end of the text or between white space, "_" or "-".
const QString kPartStart = QStringLiteral("(?:^|(?<=[-\\s_]))");
const QString kPartEnd = QStringLiteral("(?=$|[-\\s_])");

const Regex& secretKey() {
  static const Regex pattern(
      QStringLiteral("password|passwd|passcode|secret|authorization|cookie|api[-_]?key|"
                     "(?:access|refresh|id)[-_]?token|otp|one[-_ ]?time[-_ ]?code|cvv|cvc|") +
          kPartStart + QStringLiteral("pin") + kPartEnd +
          QStringLiteral("|card[-_ ]?number|bank[-_ ]?account|pan[-_ ]?number|aadhaa?r"),
      u"i");
  return pattern;
}

const Regex& identityKey() {
  static const Regex pattern(
      QStringLiteral("session[-_]?token|national[-_ ]?id|social[-_ ]?security|passport|") + kPartStart +
          QStringLiteral("ssn") + kPartEnd + QStringLiteral("|driving[-_ ]?licen[cs]e"),
      u"i");
  return pattern;
}

bool isDroppedQueryKey(const QString& key) {
  static const QSet<QString> dropped{QStringLiteral("code"),      QStringLiteral("state"),
                                     QStringLiteral("session"),   QStringLiteral("sessionid"),
                                     QStringLiteral("signature"), QStringLiteral("sig"),
                                     QStringLiteral("key"),       QStringLiteral("ticket"),
                                     QStringLiteral("auth"),      QStringLiteral("email")};
  return dropped.contains(key.toLower());
}

bool isUrlKey(const QString& key) {
  static const QSet<QString> keys{QStringLiteral("url"), QStringLiteral("href"), QStringLiteral("pageUrl"),
                                  QStringLiteral("tab_url"), QStringLiteral("sourceUrl")};
  return keys.contains(key);
}

QString redactPrivateKeys(const QString& text) {
  static const Regex block(
      QStringLiteral("-----BEGIN [A-Z ]*PRIVATE KEY-----[\\s\\S]*?(?:-----END [A-Z ]*PRIVATE KEY-----|$)"),
      u"g");
  return block.replace(text, QStringLiteral("[REDACTED PRIVATE KEY]"));
}

QString redactTokens(const QString& text) {
  // Bearer credentials, provider secret API keys ("sk-...") and compact JSON Web Tokens, whose header
  // always begins with the base64url form of '{"'.
  static const Regex tokens(QStringLiteral("\\bbearer\\s+[a-z0-9._~+/-]+=*|\\bsk-[a-z0-9_-]{12,}|"
                                           "\\beyJ[a-z0-9_-]*\\.[a-z0-9_-]+\\.[a-z0-9_-]+"),
                            u"gi");
  return tokens.replace(text, QStringLiteral("[REDACTED]"));
}

QString redactQuotedPairs(const QString& text) {
  static const Regex pair(
      QStringLiteral("([\"'])([^\"'\\r\\n]{1,80})\\1\\s*:\\s*"
                     "(?:\"(?:[^\"\\\\]|\\\\[\\s\\S])*\"|'(?:[^'\\\\]|\\\\[\\s\\S])*'|[^,\\s}\\]]*)"),
      u"gi");
  return pair.replace(text, [](const RegexMatch& match) {
    if (!PrivacyRedactor::isSensitiveKey(match.captured(2))) {
      return match.captured();
    }
    const QString quote = match.captured(1);
    return quote + match.captured(2) + quote + QStringLiteral(":\"[REDACTED]\"");
  });
}

QString redactSecretPhrases(const QString& text) {
  static const Regex phrase(
      QStringLiteral("\\b(password|passwd|passcode|secret|api[_-]?key|access[_-]?token|refresh[_-]?token|otp|"
                     "cvv|cvc|pin|aadhaa?r|card\\s*number|bank\\s*account)\\s*(?:is\\s+|hai\\s+|[=:]\\s*)"
                     "(?:\"[^\"\\r\\n]*\"|[^\\s,;]+)"),
      u"gi");
  return phrase.replace(text, QStringLiteral("$1=[REDACTED]"));
}

QString redactUrls(const QString& text) {
  static const Regex address(QStringLiteral("https?://[^\\s<>\")]*"), u"gi");
  return address.replace(text,
                         [](const RegexMatch& match) { return PrivacyRedactor::url(match.captured()); });
}

bool passesLuhn(const QString& digits) {
  int sum = 0;
  bool doubled = false;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    int digit = digits.at(i).digitValue();
    if (doubled) {
      digit *= 2;
      if (digit > 9) {
        digit -= 9;
      }
    }
    sum += digit;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

QString redactPaymentNumbers(const QString& text) {
  static const Regex number(QStringLiteral("\\b\\d(?:[ -]?\\d){12,18}\\b"), u"g");
  return number.replace(text, [](const RegexMatch& match) {
    QString digits = match.captured();
    digits.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    return passesLuhn(digits) ? QStringLiteral("[REDACTED PAYMENT NUMBER]") : match.captured();
  });
}

}  // namespace

bool PrivacyRedactor::isSensitiveKey(const QString& text) {
  return secretKey().test(text) || identityKey().test(text);
}

QString PrivacyRedactor::url(const QString& text) {
  const std::optional<QUrl> parsed = foundation::parseUrl(text);
  if (!parsed || (parsed->scheme() != QLatin1String("http") && parsed->scheme() != QLatin1String("https"))) {
    return {};
  }
  foundation::QueryItems kept;
  for (const auto& [key, value] : foundation::queryItems(*parsed)) {
    if (!isSensitiveKey(key) && !isDroppedQueryKey(key)) {
      kept.append({key, value});
    }
  }
  QUrl cleaned = foundation::withQuery(*parsed, kept);
  cleaned.setUserInfo(QString());
  cleaned.setFragment(QString());
  return cleaned.toString(QUrl::FullyEncoded);
}

QString PrivacyRedactor::text(const QString& text, qsizetype limit) {
  QString result = text.size() > limit ? text.left(qMax<qsizetype>(limit, 0)) : text;
  result = redactPrivateKeys(result);
  result = redactTokens(result);
  result = redactQuotedPairs(result);
  result = redactSecretPhrases(result);
  result = redactUrls(result);
  return redactPaymentNumbers(result);
}

nlohmann::ordered_json PrivacyRedactor::value(const nlohmann::ordered_json& value, const QString& key) {
  if (isSensitiveKey(key)) {
    return "[REDACTED]";
  }
  if (value.is_object()) {
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    for (const auto& [name, item] : value.items()) {
      result[name] = PrivacyRedactor::value(item, QString::fromStdString(name));
    }
    return result;
  }
  if (value.is_array()) {
    nlohmann::ordered_json result = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < value.size() && i < 100; ++i) {
      result.push_back(PrivacyRedactor::value(value[i]));
    }
    return result;
  }
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>());
    return (isUrlKey(key) ? url(text) : PrivacyRedactor::text(text)).toStdString();
  }
  return value;
}

}  // namespace varnel::security
