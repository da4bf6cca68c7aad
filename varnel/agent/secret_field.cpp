#include "varnel/agent/secret_field.h"

#include "foundation/regex.h"
#include "varnel/security/secret_words.h"
#include "varnel_core/json_fields.h"

#include <QStringList>

namespace varnel::agent {

namespace {

using foundation::Regex;

const Regex& cardWords() {
  static const Regex pattern(
      QStringLiteral("(card.?num|cc.?num|\\bcvv|\\bcvc|\\bcsc|security.?code|expir|\\bvisa\\b|mastercard|"
                     "\\bamex\\b|back of (?:the|your) card|\u0915\u093E\u0930\u094D\u0921|"
                     "\u0938\u0940\u0935\u0940\u0935\u0940)"),
      u"i");
  return pattern;
}

// A row of four to eight one-character boxes is where sites have a code typed, whatever the words
// around it.
bool isRowOfCodeBoxes(int boxes) { return boxes >= 4 && boxes <= 8; }

// A field for numbers: a code's field is often one, a postcode's or a phone's too, so only its words tell.
bool isNumeric(const QString& type, const QString& inputMode) {
  return type == u"number" || inputMode.trimmed().compare(u"numeric", Qt::CaseInsensitive) == 0;
}

// What a field of this type, input mode, autocomplete attribute and naming words is for, if a secret.
std::optional<QString> kindOf(const QString& type, const QString& inputMode, const QString& autocomplete,
                              const QString& words, int boxes) {
  if (type == u"password") return AiSecretField::kPassword;
  const QStringList tokens = autocomplete.toLower().simplified().split(u' ', Qt::SkipEmptyParts);
  if (tokens.contains(QStringLiteral("one-time-code"))) return AiSecretField::kCode;
  for (const QString& token : tokens) {
    if (token.startsWith(QStringLiteral("cc-"))) return AiSecretField::kCard;
  }
  const QString named = words + u' ' + autocomplete;
  if (cardWords().test(named)) return AiSecretField::kCard;
  if (security::SecretWords::namesCode(named) || isRowOfCodeBoxes(boxes)) return AiSecretField::kCode;
  // "Enter code" on a numeric field, but not "Postal code" or "PIN code (delivery)".
  if (isNumeric(type, inputMode) && security::SecretWords::asksFor(words)) return AiSecretField::kCode;
  // A field named for a password that does not hide what is typed ("Wachtwoord", "Passwort").
  if (security::SecretWords::named(named)) return AiSecretField::kPassword;
  return std::nullopt;
}

// Each entry findSecretFields listed that is a field for a secret or a place the browser cannot see into,
// with its kind: "other site" for such a place on a page for signing in or paying, none for any other.
template <typename Visit>
void forEachSecret(const foundation::Json& found, Visit visit) {
  if (!found.is_object() || !found.contains("fields") || !found["fields"].is_array()) return;
  using json_fields::anyText;
  const QString pageWords = anyText(found, "page").value_or(QString());
  const foundation::Json& listed = found["fields"];
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const foundation::Json& entry = listed[i];
    // The second and later boxes of a row are the first box's field.
    if (json_fields::boolOr(entry, "continuesRow", false)) continue;
    const QString words = anyText(entry, "words").value_or(QString());
    if (json_fields::boolOr(entry, "frame", false)) {
      visit(entry, SecretField::namesSignInOrPayment(words + u' ' + pageWords)
                       ? std::optional(AiSecretField::kOtherSite)
                       : std::nullopt);
      continue;
    }
    const int boxes = static_cast<int>(json_fields::integerOr(entry, "boxes", 0));
    const std::optional<QString> kind =
        kindOf(anyText(entry, "type").value_or(QString()), anyText(entry, "inputmode").value_or(QString()),
               anyText(entry, "autocomplete").value_or(QString()), words, boxes);
    if (kind) visit(entry, kind);
  }
}

}  // namespace

QList<AiSecretField> SecretField::allOf(const foundation::Json& found) {
  QList<AiSecretField> fields;
  forEachSecret(found, [&fields](const foundation::Json& entry, const std::optional<QString>& kind) {
    if (!kind) return;
    if (*kind == AiSecretField::kOtherSite || json_fields::boolOr(entry, "shown", false))
      fields.append(AiSecretField{*kind});
  });
  return fields;
}

AiPageSecrets SecretField::secretsOf(const foundation::Json& found) {
  if (!found.is_object() || !found.contains("fields") || !found["fields"].is_array())
    return AiPageSecrets::unknown();
  AiPageSecrets secrets;
  forEachSecret(found, [&secrets](const foundation::Json& entry, const std::optional<QString>& kind) {
    const bool unseen = json_fields::boolOr(entry, "frame", false);
    secrets.unseen = secrets.unseen || unseen;
    secrets.field = secrets.field || (kind && !unseen);
  });
  return secrets;
}

// Words of a page, or of a frame in it, for signing in or paying, in the languages the question check
// knows best, Hindi ("लॉग इन करें", "प्रवेश करें", "भुगतान") and Hinglish ("bhugtan") among them.
bool SecretField::namesSignInOrPayment(const QString& words) {
  static const Regex pattern(
      QStringLiteral(
          "sign.?in|log.?in|log.?on|\\bauth|checkout|check.?out|payment|\\bpay\\b|billing|\\bcard\\b|"
          "anmeld|zahlung|bezahl|\\bkasse|connexion|paiement|iniciar sesi|\\bpago|pagamento|accedi|"
          "inloggen|betal|logga in|\u0432\u043E\u0439\u0442\u0438|\u0432\u0445\u043E\u0434|"
          "\u043E\u043F\u043B\u0430\u0442|\u767B\u5F55|\u767B\u5165|\u652F\u4ED8|\u4ED8\u6B3E|"
          "\u30ED\u30B0\u30A4\u30F3|\u652F\u6255|\uACB0\uC81C|\uB85C\uADF8\uC778|"
          "\u0932\u0949\u0917[\\s-]?\u0907\u0928|\u0932\u0949\u0917\u093F\u0928|"
          "\u0938\u093E\u0907\u0928[\\s-]?\u0907\u0928|\u092A\u094D\u0930\u0935\u0947\u0936\\s?\u0915\u0930|"
          "\u092D\u0941\u0917\u0924\u093E\u0928|"
          "\u092A\u0947\u092E\u0947\u0902\u091F|\u091A\u0947\u0915\u0906\u0909\u091F|"
          "bhugt[a]{1,2}n|bhugataan"),
      u"iu");
  return pattern.test(words) || security::SecretWords::named(words);
}

}  // namespace varnel::agent
