#include "varnel/security/secret_shapes.h"

#include "foundation/regex.h"
#include "foundation/url.h"

#include <QStringList>

#include <algorithm>

namespace varnel::security {

namespace {

using foundation::Regex;
using foundation::RegexMatch;

const QString kReplacementText = QString::fromUtf16(SecretShapes::kReplacement);

// A wallet's recovery phrase: 12 or 24 words of 3 to 8 letters (as in the BIP-39 word lists), perhaps
// numbered, nothing else.
bool isRecoveryPhrase(const QString& reply) {
  static const Regex separators(QStringLiteral("[\\s,]+"), u"g");
  static const Regex number(QStringLiteral("^\\d{1,2}[.)]?$"));
  static const Regex word(QStringLiteral("^[A-Za-z]{3,8}$"));
  QStringList words;
  for (const QString& part : separators.replace(reply, QStringLiteral(" ")).split(u' ', Qt::SkipEmptyParts)) {
    if (!number.test(part)) words.append(part);
  }
  return (words.size() == 12 || words.size() == 24) &&
         std::all_of(words.begin(), words.end(), [](const QString& w) { return word.test(w); });
}

bool isCode(const QString& word) {
  return word.size() >= 4 && word.size() <= 8 &&
         std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

bool isAddress(const QString& word) {
  static const Regex mail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[\\p{L}]{2,}$"), u"u");
  return foundation::webUrl(word).has_value() ||
         word.startsWith(QStringLiteral("www."), Qt::CaseInsensitive) || mail.test(word);
}

// Letters with a digit, or with a sign other than those inside ordinary words ("e-mail", "don't",
// "U.S"), six characters or more: "128GB" and "i7" stay.
bool isToken(const QString& word) {
  if (word.size() < 6) return false;
  bool letter = false;
  bool digitOrSign = false;
  for (const QChar c : word) {
    if (c.isLetter() || c.isMark()) {
      letter = true;
    } else if (c.isDigit() || (c != u'-' && c != u'\'' && c != u'\u2019' && c != u'.' && c != u'/')) {
      digitOrSign = true;
    }
  }
  return letter && digitOrSign;
}

// One word of the reply, with the punctuation around it kept.
QString replacedWord(const RegexMatch& match) {
  const QString whole = match.captured();
  // What the redactor already replaced ("password=[REDACTED]") stays as it wrote it.
  if (whole.contains(QStringLiteral("[REDACTED"))) return whole;
  static const Regex around(
      QStringLiteral("^([\"'(\\[\u00AB\u201C\u2018]*)(.*?)([.,;:!?)\\]\"'\u00BB\u201D\u2019]*)$"), u"su");
  const std::optional<RegexMatch> parts = around.match(whole);
  const QString core = parts ? parts->captured(2) : whole;
  if (core.isEmpty() || isAddress(core) || (!isCode(core) && !isToken(core))) return whole;
  return parts->captured(1) + kReplacementText + parts->captured(3);
}

}  // namespace

QString SecretShapes::replaced(const QString& reply) {
  if (isRecoveryPhrase(reply)) return kReplacementText;
  // A code written in two groups of three, as texts show it.
  static const Regex groupedCode(QStringLiteral("(?<![\\p{L}\\p{N}])\\d{3}[ -]\\d{3}(?![\\p{L}\\p{N}])"),
                                 u"gu");
  static const Regex words(QStringLiteral("\\[REDACTED[^\\]]*\\]|\\S+"), u"g");
  return words.replace(groupedCode.replace(reply, kReplacementText), replacedWord);
}

}  // namespace varnel::security
