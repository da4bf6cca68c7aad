#include "varnel/security/privacy_redactor.h"

#include "foundation/json.h"
#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/security/luhn.h"
#include "varnel/security/secret_shapes.h"

#include <QSet>

#include <algorithm>
#include <optional>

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
          kPartStart + QStringLiteral("(?:pin|token)") + kPartEnd +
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
  static const QSet<QString> dropped{
      QStringLiteral("code"),      QStringLiteral("state"),     QStringLiteral("session"),
      QStringLiteral("sessionid"), QStringLiteral("signature"), QStringLiteral("sig"),
      QStringLiteral("key"),       QStringLiteral("ticket"),    QStringLiteral("auth"),
      QStringLiteral("email"),     QStringLiteral("sid"),       QStringLiteral("jwt"),
      QStringLiteral("csrf"),      QStringLiteral("xsrf")};
  // Reset, magic sign-in and presigned links carry their secret under keys like these
  // ("reset_token", "X-Amz-Signature", "X-Amz-Credential").
  static const QStringList droppedParts{QStringLiteral("token"), QStringLiteral("signature"),
                                        QStringLiteral("credential")};
  const QString lower = key.toLower();
  return dropped.contains(lower) ||
         std::any_of(droppedParts.begin(), droppedParts.end(),
                     [&lower](const QString& part) { return lower.contains(part); });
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

// Bearer credentials, provider secret API keys ("sk-...") and compact JSON Web Tokens, whose header
// always begins with the base64url form of '{"'.
const Regex& tokens() {
  static const Regex pattern(QStringLiteral("\\bbearer\\s+[a-z0-9._~+/-]+=*|\\bsk-[a-z0-9_-]{12,}|"
                                            "\\beyJ[a-z0-9_-]*\\.[a-z0-9_-]+\\.[a-z0-9_-]+"),
                             u"gi");
  return pattern;
}

QString tokenReplacement(const RegexMatch&) { return QStringLiteral("[REDACTED]"); }

const Regex& quotedPairs() {
  static const Regex pattern(
      QStringLiteral("([\"'])([^\"'\\r\\n]{1,80})\\1\\s*:\\s*"
                     "(?:\"(?:[^\"\\\\]|\\\\[\\s\\S])*\"|'(?:[^'\\\\]|\\\\[\\s\\S])*'|[^,\\s}\\]]*)"),
      u"gi");
  return pattern;
}

QString quotedPairReplacement(const RegexMatch& match) {
  if (!PrivacyRedactor::isSensitiveKey(match.captured(2))) {
    return match.captured();
  }
  const QString quote = match.captured(1);
  return quote + match.captured(2) + quote + QStringLiteral(":\"[REDACTED]\"");
}

// A secret's name, then its value: quoted, or a run up to white space, "," or ";". Texts that carry JSON
// (the planner's files, a JSON string inside them) hold the value inside a string: a quote, with or without
// backslashes before it, that stands before white space, ",", ":", "}", "]" or the end closes that string,
// so it neither opens a quoted value nor belongs to the run, and the document stays whole.
const Regex& secretPhrases() {
  static const Regex pattern(
      QStringLiteral("\\b(password|passwd|passcode|secret|api[_-]?key|access[_-]?token|refresh[_-]?token|otp|"
                     "cvv|cvc|pin|aadhaa?r|card\\s*number|bank\\s*account)\\s*(?:is\\s+|hai\\s+|[=:]\\s*)"
                     "(?:(\\\\*)\"(?![\\s,:}\\]]|$)([^\"\\r\\n]*?)\\2\"|"
                     "((?:(?!\\\\*\"(?:[\\s,:}\\]]|$))[^\\s,;])+))"),
      u"gi");
  return pattern;
}

// Whether what follows a secret's name is shaped like a secret: anything but a plain word of letters, a
// word of eight letters or more (as long as a password is), or digits written in words or kana. "The OTP is
// not coming" and "otp hai nahi aaya" go on as sentences; "OTP: 554433", "password is hunter2" and
// "password: Sommerwind" give one.
bool isSecretValue(const QString& value) {
  if (value.size() >= 8) return true;
  const bool plainWord =
      std::all_of(value.begin(), value.end(), [](QChar c) { return c.isLetter() || c.isMark(); });
  return !plainWord || SecretShapes::found(value, true);
}

QString secretPhraseReplacement(const RegexMatch& match) {
  const QString value = match.matched(3) ? match.captured(3) : match.captured(4);
  if (!isSecretValue(value)) return match.captured();
  return match.captured(1) + QStringLiteral("=[REDACTED]");
}

// An address ends before white space, "<", ">", ")" or a quote; in a JSON text also before the backslashes
// that escape a quote, which belong to the string around it.
QString redactUrls(const QString& text) {
  static const Regex address(QStringLiteral("https?://(?:(?!\\\\+\")[^\\s<>\")])*"), u"gi");
  return address.replace(text,
                         [](const RegexMatch& match) { return PrivacyRedactor::url(match.captured()); });
}

const Regex& paymentNumbers() {
  static const Regex pattern(QStringLiteral("\\b\\d(?:[ -]?\\d){12,18}\\b"), u"g");
  return pattern;
}

QString paymentNumberReplacement(const RegexMatch& match) {
  QString digits = match.captured();
  digits.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
  return Luhn::passes(digits) ? QStringLiteral("[REDACTED PAYMENT NUMBER]") : match.captured();
}

// The rules whose secrets could be cut in two by the length limit; a replacement equal to the match
// means the match holds no secret.
struct SecretRule {
  const Regex& (*pattern)();
  QString (*replacement)(const RegexMatch&);
};

constexpr SecretRule kCuttableSecrets[] = {
    {tokens, tokenReplacement},
    {quotedPairs, quotedPairReplacement},
    {secretPhrases, secretPhraseReplacement},
    {paymentNumbers, paymentNumberReplacement},
};

// How far around the cut a secret that crosses it is looked for: more than any token, key or card
// number, so a crossing secret is seen whole.
constexpr qsizetype kCutWindow = 8192;

struct Crossing {
  qsizetype start;
  QString replacement;
};

// The earliest secret that starts before the cut and ends after it, found in the uncut text.
std::optional<Crossing> secretAcrossCut(const QString& text, qsizetype limit) {
  qsizetype from = qMax<qsizetype>(0, limit - kCutWindow);
  // Start after white space where there is some, so that word boundaries at the window's edge are real.
  for (qsizetype i = from; from > 0 && i < limit; ++i) {
    if (text.at(i).isSpace()) {
      from = i + 1;
      break;
    }
  }
  const QString window = text.mid(from, qMin(text.size(), limit + kCutWindow) - from);
  const qsizetype cut = limit - from;
  std::optional<Crossing> earliest;
  for (const SecretRule& rule : kCuttableSecrets) {
    for (const RegexMatch& match : rule.pattern().matchAll(window)) {
      if (match.start() >= cut || (earliest && match.start() >= earliest->start - from)) {
        break;
      }
      if (match.end() <= cut) {
        continue;
      }
      QString replacement = rule.replacement(match);
      if (replacement != match.captured()) {
        earliest = Crossing{from + match.start(), std::move(replacement)};
      }
      break;
    }
  }
  return earliest;
}

QString redactEverything(QString text) {
  text = redactPrivateKeys(text);
  text = tokens().replace(text, tokenReplacement);
  text = quotedPairs().replace(text, quotedPairReplacement);
  text = secretPhrases().replace(text, secretPhraseReplacement);
  text = redactUrls(text);
  return paymentNumbers().replace(text, paymentNumberReplacement);
}

// A text the user chose to send as typed, in the form it stands in the text, and the mark of private-use
// characters, which no rule matches, that stands for it while the rest is redacted.
struct KeptText {
  QString written;
  QString mark;
};

// Each kept text as written and as JSON writes it inside a string (the planner's files carry the user's
// answers so), longest first, so that a kept text inside another does not split it.
QList<KeptText> keptForms(const QStringList& kept) {
  QStringList forms;
  for (const QString& text : kept) {
    if (text.isEmpty()) continue;
    const QString json = foundation::dumpJson(foundation::jsonString(text));
    for (const QString& form : {text, json.mid(1, json.size() - 2)}) {
      if (!forms.contains(form)) forms.append(form);
    }
  }
  std::sort(forms.begin(), forms.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QList<KeptText> marks;
  for (qsizetype i = 0; i < forms.size(); ++i) {
    marks.append({forms.at(i), QString(QChar(0xE000)) + QChar(static_cast<char16_t>(0xE100 + i % 0x1000)) +
                                   QChar(static_cast<char16_t>(0xE100 + i / 0x1000)) + QChar(0xE000)});
  }
  return marks;
}

QString redactAll(QString text, const QList<KeptText>& kept) {
  if (kept.isEmpty()) return redactEverything(std::move(text));
  for (const KeptText& form : kept) text.replace(form.written, form.mark);
  text = redactEverything(std::move(text));
  for (auto form = kept.crbegin(); form != kept.crend(); ++form) text.replace(form->mark, form->written);
  return text;
}

QString redactText(const QString& text, qsizetype limit, const QList<KeptText>& kept) {
  if (text.size() <= limit) {
    return redactAll(text, kept);
  }
  limit = qMax<qsizetype>(limit, 0);
  // Cutting first would send the start of a secret that runs past the limit: end with its replacement.
  if (const std::optional<Crossing> crossing = secretAcrossCut(text, limit)) {
    return redactAll(text.left(crossing->start), kept) + crossing->replacement;
  }
  return redactAll(text.left(limit), kept);
}

nlohmann::ordered_json redactValue(const nlohmann::ordered_json& value, const QString& key,
                                   const QList<KeptText>& kept) {
  if (PrivacyRedactor::isSensitiveKey(key)) {
    return "[REDACTED]";
  }
  if (value.is_object()) {
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    for (const auto& [name, item] : value.items()) {
      result[name] = redactValue(item, QString::fromStdString(name), kept);
    }
    return result;
  }
  if (value.is_array()) {
    nlohmann::ordered_json result = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < value.size() && i < 100; ++i) {
      result.push_back(redactValue(value[i], {}, kept));
    }
    return result;
  }
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>());
    return (isUrlKey(key) ? PrivacyRedactor::url(text)
                          : redactText(text, PrivacyRedactor::kDefaultLimit, kept))
        .toStdString();
  }
  return value;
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

QString PrivacyRedactor::text(const QString& text, qsizetype limit, const QStringList& kept) {
  return redactText(text, limit, keptForms(kept));
}

nlohmann::ordered_json PrivacyRedactor::value(const nlohmann::ordered_json& value, const QString& key,
                                              const QStringList& kept) {
  return redactValue(value, key, keptForms(kept));
}

}  // namespace varnel::security
