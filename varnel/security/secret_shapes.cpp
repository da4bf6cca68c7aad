#include "varnel/security/secret_shapes.h"

#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/security/luhn.h"
#include "varnel/security/recovery_words.h"

#include <QStringList>

#include <algorithm>

namespace varnel::security {

namespace {

using foundation::Regex;
using foundation::RegexMatch;

const QString kReplacementText = QString::fromUtf16(SecretShapes::kReplacement);

// Signs that may follow a word, as the scripts whose digits a reply may use write them (Latin, Arabic,
// Devanagari, fullwidth): a sentence's marks, the marks of a question or an exclamation, closing quotes
// and brackets.
const QString kSentenceSigns =
    QStringLiteral(".,;:\u060C\u061B\u0964\u0965\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B");
const QString kQuestionSigns = QStringLiteral("!?\u061F\uFF01\uFF1F");
const QString kClosingSigns = QStringLiteral(")\\]\"'\u00BB\u201D\u2019\uFF09");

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

// Twelve or more words of the recovery word list in a row, however they are joined (spaces, commas,
// dashes, numbers) and whatever leads in to them ("my words are ..."), are replaced.
QString withoutRecoveryRuns(const QString& reply) {
  static const Regex word(QStringLiteral("[A-Za-z]+"), u"g");
  static const Regex joint(QStringLiteral("^[\\s,;:.()-]*(?:\\d{1,2}[\\s,;:.()-]*)?$"));
  QList<std::pair<qsizetype, qsizetype>> runs;
  qsizetype runStart = 0;
  qsizetype runEnd = 0;
  int count = 0;
  const auto close = [&] {
    if (count >= 12) runs.append({runStart, runEnd});
    count = 0;
  };
  for (const RegexMatch& match : word.matchAll(reply)) {
    if (!RecoveryWords::contains(match.captured())) {
      close();
      continue;
    }
    if (count > 0 && !joint.test(reply.mid(runEnd, match.start() - runEnd))) close();
    if (count == 0) runStart = match.start();
    runEnd = match.end();
    ++count;
  }
  close();
  QString out = reply;
  for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
    out.replace(run->first, run->second - run->first, kReplacementText);
  }
  return out;
}

// Three groups that read as a calendar date (2025-03-14, 14 03 2025) are no code.
bool isDate(const QStringList& groups) {
  if (groups.size() != 3) return false;
  const auto number = [&](int i) { return groups.at(i).toInt(); };
  const auto isYear = [&](int i) {
    return groups.at(i).size() == 4 && number(i) >= 1900 && number(i) <= 2099;
  };
  const auto isDayAndMonth = [&](int a, int b) {
    return groups.at(a).size() <= 2 && groups.at(b).size() <= 2 && number(a) >= 1 && number(b) >= 1 &&
           ((number(a) <= 31 && number(b) <= 12) || (number(a) <= 12 && number(b) <= 31));
  };
  return (isYear(0) && isDayAndMonth(2, 1)) || (isYear(2) && isDayAndMonth(0, 1));
}

// Groups that read as a time or an amount: two short ones ("10 30", "12 500") or thousands after a
// short first group, as many languages write amounts ("1 500 000").
bool isTimeOrAmount(const QStringList& groups, const QString& separator) {
  if (groups.size() < 2 || groups.at(0).size() > 2) return false;
  if (groups.size() == 2 && groups.at(1).size() <= 3) return true;
  return separator == u" " && std::all_of(groups.begin() + 1, groups.end(),
                                          [](const QString& group) { return group.size() == 3; });
}

// A run of digits written as codes and card numbers are: one group, or groups joined by one space, dash
// or dot throughout ("482913", "48 29 13", "4 8 2 9 1 3", "4111.1111.1111.1111"). A card number of 13
// to 19 digits goes in any groups; a code of 4 to 8 digits in groups joined by spaces, by dashes in three
// or more groups, or as two of three ("482-913"), as texts show it. Times and amounts are no code, two
// other groups joined by a dash are a range ("100-2500"), and dots join prices and versions ("12.99",
// "1.2.3.4").
// The run with the decimal digits of every script (Arabic-Indic, Devanagari, fullwidth) written as ASCII
// ones, so that they count, read as a date and pass the card check alike.
QString asciiDigits(const QString& run) {
  QString ascii;
  for (const char32_t c : run.toUcs4()) {
    const int value = QChar::digitValue(c);
    ascii += value >= 0 ? QString(QChar(u'0' + value)) : QString::fromUcs4(&c, 1);
  }
  return ascii;
}

QString replacedDigitRun(const RegexMatch& match) {
  const QString run = asciiDigits(match.captured());
  const QString separator = match.captured(1);
  const QStringList groups = separator.isEmpty() ? QStringList{run} : run.split(separator);
  const QString digits = groups.join(QString());
  if (digits.size() >= 13 && digits.size() <= 19 && Luhn::passes(digits)) {
    return QStringLiteral("[REDACTED PAYMENT NUMBER]");
  }
  if (digits.size() < 4 || digits.size() > 8 || separator == u"." || isDate(groups) ||
      isTimeOrAmount(groups, separator)) {
    return match.captured();
  }
  if (separator == u"-" && groups.size() == 2 && (groups.at(0).size() != 3 || groups.at(1).size() != 3)) {
    return match.captured();
  }
  return kReplacementText;
}

QString withoutDigitRuns(const QString& reply) {
  // Standing as a word of its own: after a space or an opening sign, before a space or closing signs.
  static const Regex runs(
      QStringLiteral("(?<![^\\s(\\[\"'\u00AB\u201C\u2018])\\p{Nd}+(?:([ .-])\\p{Nd}+(?:\\1\\p{Nd}+)*)?(?=[") +
          kSentenceSigns + kQuestionSigns + kClosingSigns + QStringLiteral("]*(?:\\s|$))"),
      u"gu");
  return runs.replace(reply, replacedDigitRun);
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

// One word of the reply, with the punctuation around it kept. A secret takes the "!" or "?" that ends it
// with it: passwords end in one far more often than a reply's sentence does ("Sommar2024!").
QString replacedWord(const RegexMatch& match) {
  const QString whole = match.captured();
  // What the redactor already replaced ("password=[REDACTED]") stays as it wrote it.
  if (whole.contains(QStringLiteral("[REDACTED"))) return whole;
  static const Regex around(QStringLiteral("^([\"'(\\[\u00AB\u201C\u2018]*)(.*?)([") + kQuestionSigns +
                                QStringLiteral("]*)([") + kSentenceSigns + kClosingSigns +
                                QStringLiteral("]*)$"),
                            u"su");
  const std::optional<RegexMatch> parts = around.match(whole);
  const QString core = parts ? parts->captured(2) : whole;
  if (core.isEmpty() || isAddress(core) || !isToken(core)) return whole;
  return parts->captured(1) + kReplacementText + parts->captured(4);
}

}  // namespace

QString SecretShapes::replaced(const QString& reply) {
  if (isRecoveryPhrase(reply)) return kReplacementText;
  static const Regex words(QStringLiteral("\\[REDACTED[^\\]]*\\]|\\S+"), u"g");
  return words.replace(withoutDigitRuns(withoutRecoveryRuns(reply)), replacedWord);
}

}  // namespace varnel::security
