#include "varnel/agent/secret_field.h"

#include "foundation/regex.h"
#include "varnel/security/secret_words.h"
#include "varnel_core/json_fields.h"

#include <QStringList>

namespace varnel::agent {

namespace {

// A row of four to eight one-character boxes is where sites have a code typed, whatever the words
// around it.
bool isRowOfCodeBoxes(int boxes) { return boxes >= 4 && boxes <= 8; }

// What a field of this type, autocomplete attribute and naming words is for, if a secret.
std::optional<QString> kindOf(const QString& type, const QString& autocomplete, const QString& words,
                              int boxes) {
  if (type == u"password") return QStringLiteral("password");
  const QStringList tokens = autocomplete.toLower().simplified().split(u' ', Qt::SkipEmptyParts);
  if (tokens.contains(QStringLiteral("one-time-code"))) return QStringLiteral("one-time code");
  for (const QString& token : tokens) {
    if (token.startsWith(QStringLiteral("cc-"))) return QStringLiteral("card");
  }
  static const foundation::Regex cardWords(
      QStringLiteral("(card.?num|cc.?num|\\bcvv|\\bcvc|\\bcsc|security.?code|expir)"), u"i");
  const QString named = words + u' ' + autocomplete;
  if (cardWords.test(named)) return QStringLiteral("card");
  if (security::SecretWords::namesCode(named) || isRowOfCodeBoxes(boxes))
    return QStringLiteral("one-time code");
  // A field named for a password that does not hide what is typed ("Wachtwoord", "Passwort").
  if (security::SecretWords::named(named)) return QStringLiteral("password");
  return std::nullopt;
}

}  // namespace

std::optional<SecretField> SecretField::firstOf(const foundation::Json& found) {
  if (!found.is_object() || !found.contains("fields") || !found["fields"].is_array()) return std::nullopt;
  const foundation::Json& fields = found["fields"];
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const foundation::Json& field = fields[i];
    using json_fields::anyText;
    const std::optional<QString> kind =
        kindOf(anyText(field, "type").value_or(QString()), anyText(field, "autocomplete").value_or(QString()),
               anyText(field, "words").value_or(QString()),
               static_cast<int>(json_fields::integerOr(field, "boxes", 0)));
    if (kind) return SecretField{static_cast<int>(i), *kind};
  }
  return std::nullopt;
}

}  // namespace varnel::agent
