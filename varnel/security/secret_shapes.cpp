#include "varnel/security/secret_shapes.h"

#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/security/recovery_words.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace varnel::security {

namespace {

using foundation::Regex;
using foundation::RegexMatch;

// Decimal digits of any script, and the Chinese numerals 〇零一二三四五六七八九, in a run of three or more.
bool hasDigitRun(const QString& reply) {
  static const Regex run(QStringLiteral("(?:\\p{Nd}|[\u3007\u96F6\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03"
                                        "\u516B\u4E5D]){3,}"),
                         u"u");
  return run.test(reply);
}

// Groups of digits joined by one space or dash each ("48 29 13", "123-45-6789"), three digits or more in
// all.
bool hasNumberGroups(const QString& reply) {
  static const Regex groups(QStringLiteral("\\p{Nd}+(?:[ -]\\p{Nd}+)+"), u"gu");
  static const Regex digit(QStringLiteral("\\p{Nd}"), u"gu");
  for (const RegexMatch& match : groups.matchAll(reply)) {
    if (digit.matchAll(match.captured()).size() >= 3) return true;
  }
  return false;
}

// The digits from zero to nine as words, in the languages whose speakers most often read a code aloud
// this way.
bool isDigitWord(const QString& word) {
  static const QSet<QString> words{
      // English.
      QStringLiteral("zero"),
      QStringLiteral("one"),
      QStringLiteral("two"),
      QStringLiteral("three"),
      QStringLiteral("four"),
      QStringLiteral("five"),
      QStringLiteral("six"),
      QStringLiteral("seven"),
      QStringLiteral("eight"),
      QStringLiteral("nine"),
      // German.
      QStringLiteral("null"),
      QStringLiteral("eins"),
      QStringLiteral("zwei"),
      QStringLiteral("drei"),
      QStringLiteral("vier"),
      QStringLiteral("f\u00FCnf"),
      QStringLiteral("sechs"),
      QStringLiteral("sieben"),
      QStringLiteral("acht"),
      QStringLiteral("neun"),
      // French.
      QStringLiteral("z\u00E9ro"),
      QStringLiteral("un"),
      QStringLiteral("deux"),
      QStringLiteral("trois"),
      QStringLiteral("quatre"),
      QStringLiteral("cinq"),
      QStringLiteral("six"),
      QStringLiteral("sept"),
      QStringLiteral("huit"),
      QStringLiteral("neuf"),
      // Spanish.
      QStringLiteral("cero"),
      QStringLiteral("uno"),
      QStringLiteral("dos"),
      QStringLiteral("tres"),
      QStringLiteral("cuatro"),
      QStringLiteral("cinco"),
      QStringLiteral("seis"),
      QStringLiteral("siete"),
      QStringLiteral("ocho"),
      QStringLiteral("nueve"),
      // Italian.
      QStringLiteral("zero"),
      QStringLiteral("uno"),
      QStringLiteral("due"),
      QStringLiteral("tre"),
      QStringLiteral("quattro"),
      QStringLiteral("cinque"),
      QStringLiteral("sei"),
      QStringLiteral("sette"),
      QStringLiteral("otto"),
      QStringLiteral("nove"),
      // Portuguese.
      QStringLiteral("zero"),
      QStringLiteral("um"),
      QStringLiteral("dois"),
      QStringLiteral("tr\u00EAs"),
      QStringLiteral("quatro"),
      QStringLiteral("cinco"),
      QStringLiteral("seis"),
      QStringLiteral("sete"),
      QStringLiteral("oito"),
      QStringLiteral("nove"),
      // Dutch.
      QStringLiteral("nul"),
      QStringLiteral("een"),
      QStringLiteral("twee"),
      QStringLiteral("drie"),
      QStringLiteral("vier"),
      QStringLiteral("vijf"),
      QStringLiteral("zes"),
      QStringLiteral("zeven"),
      QStringLiteral("acht"),
      QStringLiteral("negen"),
      // Swedish.
      QStringLiteral("noll"),
      QStringLiteral("ett"),
      QStringLiteral("tv\u00E5"),
      QStringLiteral("tre"),
      QStringLiteral("fyra"),
      QStringLiteral("fem"),
      QStringLiteral("sex"),
      QStringLiteral("sju"),
      QStringLiteral("\u00E5tta"),
      QStringLiteral("nio"),
      // Russian.
      QStringLiteral("\u043D\u043E\u043B\u044C"),
      QStringLiteral("\u043E\u0434\u0438\u043D"),
      QStringLiteral("\u0434\u0432\u0430"),
      QStringLiteral("\u0442\u0440\u0438"),
      QStringLiteral("\u0447\u0435\u0442\u044B\u0440\u0435"),
      QStringLiteral("\u043F\u044F\u0442\u044C"),
      QStringLiteral("\u0448\u0435\u0441\u0442\u044C"),
      QStringLiteral("\u0441\u0435\u043C\u044C"),
      QStringLiteral("\u0432\u043E\u0441\u0435\u043C\u044C"),
      QStringLiteral("\u0434\u0435\u0432\u044F\u0442\u044C"),
  };
  return words.contains(word.toLower());
}

// Three or more digit words in a row, joined by spaces, commas, dots or dashes.
bool hasSpelledDigits(const QString& reply) {
  static const Regex word(QStringLiteral("\\p{L}+"), u"gu");
  static const Regex joint(QStringLiteral("^[\\s,.-]+$"));
  int count = 0;
  qsizetype lastEnd = 0;
  for (const RegexMatch& match : word.matchAll(reply)) {
    if (!isDigitWord(match.captured())) {
      count = 0;
      continue;
    }
    count = count > 0 && joint.test(reply.mid(lastEnd, match.start() - lastEnd)) ? count + 1 : 1;
    lastEnd = match.end();
    if (count >= 3) return true;
  }
  return false;
}

bool isAddress(const QString& word) {
  static const Regex mail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[\\p{L}]{2,}$"), u"u");
  return foundation::webUrl(word).has_value() ||
         word.startsWith(QStringLiteral("www."), Qt::CaseInsensitive) || mail.test(word);
}

// The words of the reply without the quotes, brackets and sentence marks around them.
QStringList wordsOf(const QString& reply) {
  static const Regex part(QStringLiteral("\\S+"), u"g");
  static const Regex around(QStringLiteral("^[\\p{P}\\p{S}]*?([\\p{L}\\p{M}\\p{N}].*?)?[\\p{P}\\p{S}]*$"),
                            u"su");
  QStringList words;
  for (const RegexMatch& match : part.matchAll(reply)) {
    const std::optional<RegexMatch> core = around.match(match.captured());
    words.append(core ? core->captured(1) : match.captured());
  }
  return words;
}

// A time, an ordinal or a measure: a number of one or two digits, perhaps with a fraction, and a few
// letters ("10:30am", "21st", "32GB").
bool isNumberWithUnit(const QString& word) {
  static const Regex pattern(QStringLiteral("^\\p{Nd}{1,2}(?:[:.,]\\p{Nd}{1,2})?\\p{L}{1,3}$"), u"u");
  return pattern.test(word);
}

// Letters with digits, four characters or more ("Q7XK2", "WH-1000XM5"), or letters with signs other
// than those inside ordinary words ("e-mail", "don't", "U.S.", "and/or"), six characters or more.
bool isMixedWord(const QString& word) {
  if (word.size() < 4 || isAddress(word) || isNumberWithUnit(word)) return false;
  bool letter = false;
  bool digit = false;
  bool sign = false;
  for (const QChar c : word) {
    if (c.isLetter() || c.isMark()) {
      letter = true;
    } else if (c.isDigit()) {
      digit = true;
    } else if (!QStringLiteral("-'\u2019./,;:").contains(c)) {
      sign = true;
    }
  }
  return letter && (digit || (sign && word.size() >= 6));
}

bool isLetters(const QString& word) {
  return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
}
bool isDigits(const QString& word) {
  return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// A secret typed with spaces between its parts: four or more single characters in a row that together
// mix letters and digits ("p a s s 1 2"), or words and numbers taking turns, two of each or more ("Hunter
// 3 SECRET 88").
bool hasSpacedOutWord(const QStringList& words) {
  QString joined;
  int letterParts = 0;
  int digitParts = 0;
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString& word = words.at(i);
    joined = word.size() == 1 && word.at(0).isLetterOrNumber() ? joined + word : QString();
    if (joined.size() >= 4 && isMixedWord(joined)) return true;
    const bool letters = isLetters(word);
    const bool digits = isDigits(word);
    const bool takesTurn =
        i > 0 && ((letters && isDigits(words.at(i - 1))) || (digits && isLetters(words.at(i - 1))));
    if (!takesTurn) {
      letterParts = letters ? 1 : 0;
      digitParts = digits ? 1 : 0;
      continue;
    }
    letterParts += letters ? 1 : 0;
    digitParts += digits ? 1 : 0;
    if (letterParts >= 2 && digitParts >= 2) return true;
  }
  return false;
}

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
// dashes, numbers) and whatever leads in to them ("my words are ...").
bool hasRecoveryRun(const QString& reply) {
  static const Regex word(QStringLiteral("[A-Za-z]+"), u"g");
  static const Regex joint(QStringLiteral("^[\\s,;:.()-]*(?:\\d{1,2}[\\s,;:.()-]*)?$"));
  int count = 0;
  qsizetype lastEnd = 0;
  for (const RegexMatch& match : word.matchAll(reply)) {
    if (!RecoveryWords::contains(match.captured())) {
      count = 0;
      continue;
    }
    count = count > 0 && joint.test(reply.mid(lastEnd, match.start() - lastEnd)) ? count + 1 : 1;
    lastEnd = match.end();
    if (count >= 12) return true;
  }
  return false;
}

}  // namespace

QString SecretShapes::withAsciiDigits(const QString& text) {
  QString ascii;
  ascii.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    const int value = QChar::digitValue(c);
    ascii += value >= 0 && value <= 9 ? QString(QChar(u'0' + value)) : QString::fromUcs4(&c, 1);
  }
  return ascii;
}

bool SecretShapes::found(const QString& reply) {
  const QStringList words = wordsOf(reply);
  return hasDigitRun(reply) || hasNumberGroups(reply) || hasSpelledDigits(reply) ||
         std::any_of(words.begin(), words.end(), isMixedWord) || hasSpacedOutWord(words) ||
         isRecoveryPhrase(reply) || hasRecoveryRun(reply);
}

}  // namespace varnel::security
