#include "varnel/security/secret_shapes.h"

#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/security/number_words.h"
#include "varnel/security/recovery_words.h"

#include <QStringList>
#include <QStringView>

#include <unicode/uchar.h>

#include <algorithm>

// Every rule reads the reply once from start to end, or each of its words once: the reply is the user's
// text, and no pattern here may take longer than its length allows.

namespace varnel::security {

namespace {

using foundation::Regex;
using foundation::RegexMatch;

using CodePoints = QList<uint>;

bool isChineseNumeral(char32_t c) {
  static constexpr QStringView numerals =
      u"\u3007\u96F6\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D";
  return c <= 0xFFFF && numerals.contains(QChar(static_cast<char16_t>(c)));
}

// The value of a digit in any of its forms: of any script, full-width, mathematical, circled,
// superscript or subscript; -1 for anything else.
int digitValue(char32_t c) {
  const int decimal = u_charDigitValue(static_cast<UChar32>(c));
  if (decimal >= 0) return decimal;
  if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_DIGIT) return -1;
  const double value = u_getNumericValue(static_cast<UChar32>(c));
  return value >= 0 && value <= 9 ? static_cast<int>(value) : -1;
}

// A number written as one character ("⑩", "⒓"), as the digits and signs it stands for.
QString numberAsDigits(char32_t c) {
  if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) == U_NT_NONE) return {};
  const QString one = QString::fromUcs4(&c, 1);
  const QString compatible = one.normalized(QString::NormalizationForm_KC);
  return compatible != one ? compatible : QString();
}

// A digit of the folded text, or one of the Chinese numerals 〇零一二三四五六七八九.
bool isDigit(QChar c) { return (c >= u'0' && c <= u'9') || isChineseNumeral(c.unicode()); }

// What people put between the digits of a code they read out or copy: any run of spaces, punctuation and
// symbols ("48, 29, 13", "48 - 29 - 13", "7  3  7", "48|29|13", "48 → 29 → 13"); and what draws a digit
// otherwise or nothing at all: the keycap and variation marks of "4️⃣" and invisible format characters.
// Anything but a letter or a number.
bool isDigitSeparator(char32_t c) { return !QChar::isLetterOrNumber(c); }

bool isLetterOrMark(char32_t c) { return QChar::isLetter(c) || QChar::isMark(c); }

// The times of day in the folded text ("10:30", "7:05:59"), which hold three digits or four but are no
// code.
QList<bool> timesOfDay(const QString& text) {
  static const Regex time(
      QStringLiteral("(?<![0-9])(?:[01]?[0-9]|2[0-3]):[0-5][0-9](?::[0-5][0-9])?(?![0-9])"), u"g");
  QList<bool> inTime(text.size(), false);
  for (const RegexMatch& match : time.matchAll(text)) {
    for (qsizetype i = match.start(); i < match.end(); ++i) inTime[i] = true;
  }
  return inTime;
}

// The runs of three or more digits in the folded text, each as its ASCII digits alone: digits touching or
// apart by any spaces and punctuation ("482913", "48, 29, 13", "123-45-6789", "四 八 二 九 一 三"). A time of
// day is no part of one.
QStringList digitRuns(const QString& text) {
  const QList<bool> inTime = timesOfDay(text);
  QStringList runs;
  QString run;
  const auto finish = [&] {
    if (run.size() >= 3) runs.append(run);
    run.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (isDigit(c) && !inTime.at(i)) {
      run += isChineseNumeral(c.unicode())
                 ? QChar(u'0' + static_cast<int>(u_getNumericValue(static_cast<UChar32>(c.unicode()))))
                 : c;
    } else if (run.isEmpty() || !isDigitSeparator(c.unicode()) || inTime.at(i)) {
      finish();
    }
  }
  finish();
  return runs;
}

// The text from one code point to another, as a string again.
QString textBetween(const CodePoints& text, qsizetype start, qsizetype end) {
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData()) + start, end - start);
}

// Numbers written as words, in a row of one language, apart by spaces or punctuation ("four eight two",
// "forty-eight twenty-nine thirteen", "saat teen saat", "사팔이"): the number words, with the parts that
// join the words of one number ("y" in "cuarenta y ocho") among them.
struct SpelledRun {
  QStringList words{};
  int numbers = 0;
  quint64 languages = 0;
};

QList<SpelledRun> spelledRuns(const CodePoints& text) {
  const NumberWords& dictionary = NumberWords::instance();
  QList<SpelledRun> runs;
  SpelledRun run;
  const auto finish = [&] {
    if (run.numbers > 0) runs.append(run);
    run = {};
  };
  const auto take = [&](const QString& piece) {
    const NumberWords::Word* word = dictionary.find(piece);
    if (run.numbers > 0 && (word->number & run.languages)) {
      run.languages &= word->number;
      run.words.append(piece);
      ++run.numbers;
    } else if (run.numbers > 0 && (word->part & run.languages)) {
      run.languages &= word->part;
      run.words.append(piece);
    } else {
      finish();
      if (word->number) run = {{piece}, 1, word->number};
    }
  };
  qsizetype i = 0;
  while (i < text.size()) {
    if (!isLetterOrMark(text.at(i))) {
      if (!isDigitSeparator(text.at(i))) finish();
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < text.size() && isLetterOrMark(text.at(i))) ++i;
    const QString word = NumberWords::folded(textBetween(text, start, i));
    if (dictionary.find(word)) {
      take(word);
    } else if (const std::optional<QStringList> pieces = dictionary.split(word)) {
      for (const QString& piece : *pieces) take(piece);
    } else {
      finish();
    }
  }
  finish();
  return runs;
}

// A run's numbers as digits: a ten and the unit after it make one number ("forty-eight", "cuarenta y
// ocho" give 48), every other number stands for itself.
QString spelledDigits(const SpelledRun& run) {
  const NumberWords& dictionary = NumberWords::instance();
  QString digits;
  // A ten waiting for its unit; 0 when none waits.
  int tens = 0;
  for (const QString& piece : run.words) {
    const std::optional<int> value = dictionary.find(piece)->valueIn(run.languages);
    if (!value) continue;
    if (tens > 0 && *value >= 1 && *value <= 9) {
      digits += QString::number(tens + *value);
      tens = 0;
      continue;
    }
    if (tens > 0) digits += QString::number(tens);
    tens = *value >= 20 && *value <= 90 && *value % 10 == 0 ? *value : 0;
    if (tens == 0) digits += QString::number(*value);
  }
  if (tens > 0) digits += QString::number(tens);
  return digits;
}

// A mail address as people write one: something, one "@", and a host ending in a dot and two letters or
// more.
bool isMailAddress(const QString& word) {
  const qsizetype at = word.indexOf(u'@');
  if (at <= 0 || word.indexOf(u'@', at + 1) >= 0) return false;
  const qsizetype dot = word.lastIndexOf(u'.');
  if (dot <= at + 1 || word.size() - dot - 1 < 2) return false;
  const QStringView ending = QStringView(word).mid(dot + 1);
  return std::all_of(ending.begin(), ending.end(), [](QChar c) { return c.isLetter(); });
}

bool isAddress(const QString& word) {
  return foundation::webUrl(word).has_value() ||
         word.startsWith(QStringLiteral("www."), Qt::CaseInsensitive) || isMailAddress(word);
}

bool isPunctuationOrSymbol(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
      return true;
    default:
      return false;
  }
}

// The words of the reply without the quotes, brackets and sentence marks around them; a part of signs only
// ("-", "·") is an empty word.
QStringList wordsOf(const CodePoints& text) {
  QStringList words;
  qsizetype i = 0;
  while (i < text.size()) {
    if (QChar::isSpace(text.at(i))) {
      ++i;
      continue;
    }
    const qsizetype partStart = i;
    while (i < text.size() && !QChar::isSpace(text.at(i))) ++i;
    qsizetype start = partStart;
    qsizetype end = i;
    while (start < end && isPunctuationOrSymbol(text.at(start))) ++start;
    if (start < end && !QChar::isLetterOrNumber(text.at(start)) && !QChar::isMark(text.at(start))) {
      // Something other than a letter, a number or a sign leads: the part stays whole.
      start = partStart;
    } else {
      while (end > start && isPunctuationOrSymbol(text.at(end - 1))) --end;
    }
    words.append(textBetween(text, start, end));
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

// One letter, digit or other character, with the accents written after it.
bool isSingleCharacter(const QString& word) {
  int characters = 0;
  for (const char32_t c : word.toUcs4()) {
    if (!QChar::isMark(c)) ++characters;
  }
  return characters == 1;
}

// A secret typed with spaces between its parts: four or more single characters in a row, of any kind and
// whatever signs stand between them ("p a s s 1 2", "4 - 8 - 2 - 9", "q w e r"), or words and numbers
// taking turns, two of each or more ("Hunter 3 SECRET 88").
bool hasSpacedOutWord(const QStringList& words) {
  int singles = 0;
  int letterParts = 0;
  int digitParts = 0;
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString& word = words.at(i);
    if (isSingleCharacter(word)) {
      if (++singles >= 4) return true;
    } else if (!word.isEmpty()) {
      singles = 0;
    }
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

// What may stand between two words of a recovery phrase: spaces and signs, and perhaps the next word's
// number of one or two digits.
bool joinsRecoveryWords(QStringView gap) {
  static constexpr QStringView signs = u",;:.()-";
  int digits = 0;
  bool afterNumber = false;
  for (const QChar c : gap) {
    if (c >= u'0' && c <= u'9') {
      if (afterNumber || ++digits > 2) return false;
    } else if (c.isSpace() || signs.contains(c)) {
      afterNumber = digits > 0;
    } else {
      return false;
    }
  }
  return true;
}

// Twelve or more words of the recovery word list in a row, however they are joined (spaces, commas,
// dashes, numbers) and whatever leads in to them ("my words are ...").
bool hasRecoveryRun(const QString& reply) {
  static const Regex word(QStringLiteral("[A-Za-z]+"), u"g");
  int count = 0;
  qsizetype lastEnd = 0;
  for (const RegexMatch& match : word.matchAll(reply)) {
    if (!RecoveryWords::contains(match.captured())) {
      count = 0;
      continue;
    }
    count = count > 0 && joinsRecoveryWords(QStringView(reply).mid(lastEnd, match.start() - lastEnd))
                ? count + 1
                : 1;
    lastEnd = match.end();
    if (count >= 12) return true;
  }
  return false;
}

}  // namespace

QString SecretShapes::withAsciiDigits(const QString& text) {
  QString folded;
  folded.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    const int value = digitValue(c);
    if (value >= 0) {
      folded += QChar(u'0' + value);
      continue;
    }
    const QString digits = numberAsDigits(c);
    folded += digits.isEmpty() ? QString::fromUcs4(&c, 1) : withAsciiDigits(digits);
  }
  return folded;
}

bool SecretShapes::found(const QString& reply) {
  const QString folded = withAsciiDigits(reply);
  const CodePoints text = folded.toUcs4();
  const QStringList words = wordsOf(text);
  const QList<SpelledRun> spelled = spelledRuns(text);
  return !digitRuns(folded).isEmpty() ||
         std::any_of(spelled.begin(), spelled.end(),
                     [](const SpelledRun& run) { return run.numbers >= 3; }) ||
         std::any_of(words.begin(), words.end(), isMixedWord) || hasSpacedOutWord(words) ||
         isRecoveryPhrase(folded) || hasRecoveryRun(folded);
}

std::optional<QString> SecretShapes::codeIn(const QString& reply) {
  const QString folded = withAsciiDigits(reply);
  const CodePoints text = folded.toUcs4();
  for (const QString& word : wordsOf(text)) {
    const bool digit = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
    const bool letter = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
    if (isMixedWord(word) && digit && letter) return word;
  }
  const QStringList runs = digitRuns(folded);
  const auto longest = std::max_element(
      runs.begin(), runs.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
  if (longest != runs.end()) return *longest;
  for (const SpelledRun& run : spelledRuns(text)) {
    if (run.numbers >= 3) return spelledDigits(run);
  }
  return std::nullopt;
}

}  // namespace varnel::security
