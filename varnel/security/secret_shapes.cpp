#include "varnel/security/secret_shapes.h"

#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/security/number_words.h"
#include "varnel/security/quantity_words.h"
#include "varnel/security/recovery_words.h"
#include "varnel/security/secret_words.h"

#include <QStringList>
#include <QStringView>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

// Every rule reads the reply once from start to end, or each of its words once: the reply is the user's
// text, and no pattern here may take longer than its length allows.

namespace varnel::security {

namespace {

using foundation::Regex;
using foundation::RegexMatch;

using CodePoints = QList<uint>;

// The whole number a character stands for in the Unicode data ("Ⅶ", "ⅶ", "⑩", "壱", "十"); none for any
// other character and for a fraction.
std::optional<qint64> wholeValue(char32_t c) {
  const double value = u_getNumericValue(static_cast<UChar32>(c));
  if (value == U_NO_NUMERIC_VALUE || value < 0 || value != std::floor(value)) return std::nullopt;
  return static_cast<qint64>(value);
}

bool isIdeograph(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_IDEOGRAPHIC); }

// A numeral of the Han script worth one digit ("〇", "一", "九", "壱", "弐"), which stays as written: it is a
// letter of the script's words as well. A numeral of ten or more ("十", "百", "万") names a place in a
// number, as "hundred" does, and is no digit.
bool isIdeographicDigit(char32_t c) {
  if (!isIdeograph(c)) return false;
  const std::optional<qint64> value = wholeValue(c);
  return value && *value <= 9;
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

// A number written as one character other than a Han numeral, as the digits of its value ("⑩", "Ⅶ", "ⅶ",
// "ↀ"), or a fraction as the digits and signs it stands for ("½").
QString numberAsDigits(char32_t c) {
  if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) == U_NT_NONE || isIdeograph(c))
    return {};
  if (const std::optional<qint64> value = wholeValue(c)) return QString::number(*value);
  const QString one = QString::fromUcs4(&c, 1);
  const QString compatible = one.normalized(QString::NormalizationForm_KC);
  return compatible != one ? compatible : QString();
}

// A digit of the folded text: an ASCII digit, or a Han numeral worth one.
bool isDigit(char32_t c) { return (c >= u'0' && c <= u'9') || isIdeographicDigit(c); }

// What people put between the digits of a code they read out or copy: any run of spaces, punctuation and
// symbols ("48, 29, 13", "48 - 29 - 13", "7  3  7", "48|29|13", "48 → 29 → 13"); and what draws a digit
// otherwise or nothing at all: the keycap and variation marks of "4️⃣" and invisible format characters.
// Anything but a letter or a number.
bool isDigitSeparator(char32_t c) { return !QChar::isLetterOrNumber(c); }

bool isLetterOrMark(char32_t c) { return QChar::isLetter(c) || QChar::isMark(c); }

// Where a run of the reply lies in the folded text, in code points.
struct Span {
  qsizetype start = 0;
  qsizetype end = 0;
};

// The text from one code point to another, as a string again.
QString textBetween(const CodePoints& text, qsizetype start, qsizetype end) {
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData()) + start, end - start);
}

// The words of the text, runs of letters and marks, each given by where it starts and ends; `gap` is
// called where a character that cannot stand between the parts of one number ends what came before, and
// at the text's end.
void walkWords(const CodePoints& text, const std::function<void(qsizetype, qsizetype)>& word,
               const std::function<void()>& gap) {
  qsizetype i = 0;
  while (i < text.size()) {
    if (!isLetterOrMark(text.at(i))) {
      if (!isDigitSeparator(text.at(i))) gap();
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < text.size() && isLetterOrMark(text.at(i))) ++i;
    word(start, i);
  }
  gap();
}

// The code points of the folded text that belong to a time of day ("10:30", "7:05:59"), which holds
// three digits or four but is no code.
QList<bool> timesOfDay(const QString& folded, const CodePoints& text) {
  static const Regex time(
      QStringLiteral("(?<![0-9])(?:[01]?[0-9]|2[0-3]):[0-5][0-9](?::[0-5][0-9])?(?![0-9])"), u"g");
  QList<bool> inTime(text.size(), false);
  const std::vector<RegexMatch> times = time.matchAll(folded);
  if (times.empty()) return inTime;
  // Each UTF-16 unit's code point.
  QList<qsizetype> codePointAt(folded.size() + 1, 0);
  qsizetype point = 0;
  for (qsizetype i = 0; i < folded.size(); ++i) {
    codePointAt[i] = point;
    if (!(folded.at(i).isHighSurrogate() && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()))
      ++point;
  }
  codePointAt[folded.size()] = point;
  for (const RegexMatch& match : times) {
    for (qsizetype i = codePointAt[match.start()]; i < codePointAt[match.end()]; ++i) inTime[i] = true;
  }
  return inTime;
}

// A run of three or more digits of the folded text, as its ASCII digits alone: digits touching or apart
// by any spaces and punctuation ("482913", "48, 29, 13", "123-45-6789", "四 八 二 九 一 三"). A time of day
// is no part of one.
struct DigitRun {
  Span span{};
  QString digits{};
};

QList<DigitRun> digitRuns(const CodePoints& text, const QList<bool>& inTime) {
  QList<DigitRun> runs;
  DigitRun run;
  const auto finish = [&] {
    if (run.digits.size() >= 3) runs.append(run);
    run = {};
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char32_t c = text.at(i);
    if (isDigit(c) && !inTime.at(i)) {
      if (run.digits.isEmpty()) run.span.start = i;
      run.digits += isIdeographicDigit(c) ? QChar(u'0' + static_cast<int>(*wholeValue(c)))
                                          : QChar(static_cast<char16_t>(c));
      run.span.end = i + 1;
    } else if (run.digits.isEmpty() || !isDigitSeparator(c) || inTime.at(i)) {
      finish();
    }
  }
  finish();
  return runs;
}

// Numbers written as words, in a row of one language, apart by spaces or punctuation ("four eight two",
// "forty-eight twenty-nine thirteen", "saat teen saat", "사팔이", "ななさんなな"): the number words, with
// the parts that join the words of one number ("y" in "cuarenta y ocho") among them.
struct SpelledRun {
  QStringList words{};
  int numbers = 0;
  quint64 languages = 0;
  Span span{};
};

QList<SpelledRun> spelledRuns(const CodePoints& text) {
  const NumberWords& dictionary = NumberWords::instance();
  QList<SpelledRun> runs;
  SpelledRun run;
  const auto finish = [&] {
    if (run.numbers > 0) runs.append(run);
    run = {};
  };
  const auto take = [&](const QString& piece, const Span& at) {
    const NumberWords::Word* word = dictionary.find(piece);
    if (run.numbers > 0 && (word->number & run.languages)) {
      run.languages &= word->number;
      run.words.append(piece);
      ++run.numbers;
      run.span.end = at.end;
    } else if (run.numbers > 0 && (word->part & run.languages)) {
      run.languages &= word->part;
      run.words.append(piece);
    } else {
      finish();
      if (word->number) run = {{piece}, 1, word->number, at};
    }
  };
  walkWords(
      text,
      [&](qsizetype start, qsizetype end) {
        const QString word = NumberWords::folded(textBetween(text, start, end));
        if (dictionary.find(word)) {
          take(word, {start, end});
        } else if (const std::optional<QStringList> pieces = dictionary.split(word)) {
          for (const QString& piece : *pieces) take(piece, {start, end});
        } else {
          finish();
        }
      },
      finish);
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

// The value of a Roman numeral written in capitals as it is written ("VII", "XIV", "MMXXIV"), or none.
std::optional<int> romanValue(const QString& word) {
  static const Regex numeral(
      QStringLiteral("^M{0,3}(?:CM|CD|D?C{0,3})(?:XC|XL|L?X{0,3})(?:IX|IV|V?I{0,3})$"));
  if (word.isEmpty() || !numeral.test(word)) return std::nullopt;
  static constexpr std::pair<char16_t, int> kValues[] = {{u'I', 1},   {u'V', 5},   {u'X', 10},  {u'L', 50},
                                                         {u'C', 100}, {u'D', 500}, {u'M', 1000}};
  const auto valueOf = [](QChar c) {
    for (const auto& [letter, value] : kValues) {
      if (c == letter) return value;
    }
    return 0;
  };
  int total = 0;
  for (qsizetype i = 0; i < word.size(); ++i) {
    const int value = valueOf(word.at(i));
    total += i + 1 < word.size() && valueOf(word.at(i + 1)) > value ? -value : value;
  }
  return total;
}

// Three or more Roman numerals in a row, apart by spaces or punctuation, one of them more than a lone
// "I" ("VII III VII", "IV-VIII-II"), with their values as digits.
QList<DigitRun> romanRuns(const CodePoints& text) {
  QList<DigitRun> runs;
  DigitRun run;
  int numerals = 0;
  bool beyondI = false;
  const auto finish = [&] {
    if (numerals >= 3 && beyondI) runs.append(run);
    run = {};
    numerals = 0;
    beyondI = false;
  };
  walkWords(
      text,
      [&](qsizetype start, qsizetype end) {
        const QString word = textBetween(text, start, end);
        const std::optional<int> value = romanValue(word);
        if (!value) {
          finish();
          return;
        }
        if (numerals == 0) run.span.start = start;
        run.span.end = end;
        run.digits += QString::number(*value);
        beyondI = beyondI || word != u"I";
        ++numerals;
      },
      finish);
  return runs;
}

// Scripts written without spaces between words: a label or a count is part of the word beside the number
// ("请到房间1205", "1205号室에").
bool isUnspaced(const QString& word) {
  return std::any_of(word.begin(), word.end(), [](QChar c) {
    const QChar::Script script = c.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana ||
           script == QChar::Script_Katakana || script == QChar::Script_Thai || script == QChar::Script_Hangul;
  });
}

// The characters a unit's short form is written with beside letters: "km/h", "°C", "m²".
bool isUnitSign(char32_t c) { return c == u'/' || c == u'\u00B0' || c == u'\u00B2' || c == u'\u00B3'; }

bool isWordCharacter(char32_t c) { return isLetterOrMark(c) || isUnitSign(c); }

// The word of letters ending at `end`, or starting at `start`.
QString wordEndingAt(const CodePoints& text, qsizetype end) {
  qsizetype start = end;
  while (start > 0 && isWordCharacter(text.at(start - 1))) --start;
  return textBetween(text, start, end);
}

QString wordStartingAt(const CodePoints& text, qsizetype start) {
  qsizetype end = start;
  while (end < text.size() && isWordCharacter(text.at(end))) ++end;
  return textBetween(text, start, end);
}

// From `at` towards the start (step -1) or the end (step 1), over the spaces and up to three signs that
// stand between a number and the word naming it ("Room: 1205", "order #12345", "1500 €"): where the next
// word begins or ends, and whether a currency's sign stood among them beside the whole run, not inside a
// word with it ("Mumbai$2024").
struct Gap {
  qsizetype next = 0;
  bool currency = false;
};

Gap crossGap(const CodePoints& text, qsizetype at, int step) {
  Gap gap{at, false};
  int signs = 0;
  bool sign = false;
  bool space = false;
  while (true) {
    const qsizetype i = step < 0 ? gap.next - 1 : gap.next;
    if (i < 0 || i >= text.size() || QChar::isLetterOrNumber(text.at(i)) || QChar::isMark(text.at(i))) break;
    if (QChar::category(text.at(i)) == QChar::Symbol_Currency) sign = true;
    if (QChar::isSpace(text.at(i))) space = true;
    if (!QChar::isSpace(text.at(i)) && ++signs > 3) break;
    gap.next += step;
  }
  const qsizetype beyond = step < 0 ? gap.next - 1 : gap.next;
  const bool wordBeyond = beyond >= 0 && beyond < text.size() &&
                          (QChar::isLetterOrNumber(text.at(beyond)) || QChar::isMark(text.at(beyond)));
  gap.currency = sign && (space || !wordBeyond);
  return gap;
}

// What a word beside a number says of it: nothing, that it is an ordinary quantity, or that it is a
// phone's, which only a number shaped like a phone's is.
enum class Naming { none, quantity, phone };

// What a word beside a number says of it: `before` the number, a label or a currency; after it, a unit, a
// currency or what it counts. A word of a script written without spaces says so with its end before the
// number or its start after it. A word that speaks of a secret never names a quantity, whatever it ends
// in ("비밀번호", "暗証番号" end as a count does).
Naming names(const QString& word, bool before) {
  const QuantityWords& words = QuantityWords::instance();
  const auto says = [&](const QString& part) {
    if (!before) return words.measures(part) ? Naming::quantity : Naming::none;
    if (words.labelsPhone(part)) return Naming::phone;
    return words.labels(part) || words.isCurrency(part) ? Naming::quantity : Naming::none;
  };
  if (word.isEmpty() || SecretWords::speaksOf(word)) return Naming::none;
  if (const Naming naming = says(word); naming != Naming::none) return naming;
  if (!isUnspaced(word)) return Naming::none;
  const QList<uint> points = word.toUcs4();
  for (qsizetype length = 1; length < points.size(); ++length) {
    const qsizetype from = before ? points.size() - length : 0;
    if (const Naming naming = says(textBetween(points, from, from + length)); naming != Naming::none)
      return naming;
  }
  return Naming::none;
}

// A number a phone's name may stand before: seven digits or more, or written after a "+".
bool isPhoneShaped(const CodePoints& text, const Span& span) {
  if (span.start > 0 && text.at(span.start - 1) == u'+') return true;
  qsizetype digits = 0;
  for (qsizetype i = span.start; i < span.end; ++i) {
    if (isDigit(text.at(i))) ++digits;
  }
  return digits >= 7;
}

// Whether the reply's own words name the run at `span` as an ordinary quantity: a currency or a unit
// beside it ("1500 euros", "€1500", "500ml", "250 Kilogramm"), what it is said before it ("Room 1205",
// "Flight BA2490", "order no. 4711", "कमरा 1205", "房间1205", "1205号室"), or a phone's name before a number
// shaped like a phone's ("Phone: +91 98765 43210"). Nothing names it while the reply, its question or its
// page speaks of a secret (`secretSpoken`): a code is written beside such words too ("Code for the order:
// 482913").
bool namedAsQuantity(const CodePoints& text, const Span& span, bool secretSpoken) {
  if (secretSpoken) return false;
  const QuantityWords& words = QuantityWords::instance();
  const auto fits = [&](Naming naming) {
    return naming == Naming::quantity || (naming == Naming::phone && isPhoneShaped(text, span));
  };
  qsizetype start = span.start;
  qsizetype end = span.end;
  // Letters written onto the number: a label, a unit or a currency itself, or the rest of a code word.
  const QString gluedBefore = wordEndingAt(text, start);
  if (fits(names(gluedBefore, true))) return true;
  const QString gluedAfter = wordStartingAt(text, end);
  if (fits(names(gluedAfter, false))) return true;
  if (!gluedBefore.isEmpty() || !gluedAfter.isEmpty()) {
    start -= gluedBefore.toUcs4().size();
    end += gluedAfter.toUcs4().size();
    while (start > 0 && !QChar::isSpace(text.at(start - 1))) --start;
    while (end < text.size() && !QChar::isSpace(text.at(end))) ++end;
  }
  const Gap before = crossGap(text, start, -1);
  if (before.currency) return true;
  const QString wordBefore = wordEndingAt(text, before.next);
  if (fits(names(wordBefore, true))) return true;
  if (words.joinsLabel(wordBefore)) {
    const Gap joined = crossGap(text, before.next - wordBefore.toUcs4().size(), -1);
    if (fits(names(wordEndingAt(text, joined.next), true))) return true;
  }
  const Gap after = crossGap(text, end, 1);
  return after.currency || fits(names(wordStartingAt(text, after.next), false));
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

// A word of the reply without the quotes, brackets and sentence marks around it, and where it lies; a part
// of signs only ("-", "·") is an empty word.
struct Word {
  QString text{};
  Span span{};
};

QList<Word> wordsOf(const CodePoints& text) {
  QList<Word> words;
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
    words.append({textBetween(text, start, end), {start, end}});
  }
  return words;
}

// A time, an ordinal or a measure: a number of one or two digits, perhaps with a fraction, and a few
// letters ("10:30am", "21st", "32GB").
bool isNumberWithUnit(const QString& word) {
  static const Regex pattern(QStringLiteral("^\\p{Nd}{1,2}(?:[:.,]\\p{Nd}{1,2})?\\p{L}{1,3}$"), u"u");
  return pattern.test(word);
}

// A hyphen or an apostrophe, which joins the letters of ordinary words ("e-mail", "don't").
bool joinsLetters(QChar c) {
  return c == u'-' || c == u'\u2010' || c == u'\u2011' || c == u'\'' || c == u'\u2019' || c == u'\u02BC';
}

// Letters with digits, four characters or more ("Q7XK2", "WH-1000XM5"), or letters with any other sign
// than a hyphen or an apostrophe between two letters ("correct!horse", "Pass.word"), six characters or
// more.
bool isMixedWord(const QString& word) {
  if (word.size() < 4 || isAddress(word) || isNumberWithUnit(word)) return false;
  bool letter = false;
  bool digit = false;
  bool sign = false;
  for (qsizetype i = 0; i < word.size(); ++i) {
    const QChar c = word.at(i);
    if (c.isLetter() || c.isMark()) {
      letter = true;
    } else if (c.isDigit()) {
      digit = true;
    } else if (!joinsLetters(c) || i == 0 || i + 1 == word.size() || !word.at(i - 1).isLetter() ||
               !word.at(i + 1).isLetter()) {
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
// taking turns, two of each or more ("Hunter 3 SECRET 88"). A number the reply names, as in "room 12,
// floor 3", takes no turn.
bool hasSpacedOutWord(const QList<Word>& words, const CodePoints& text, bool secretSpoken) {
  int singles = 0;
  int letterParts = 0;
  int digitParts = 0;
  // What the word before was: letters, digits, or neither.
  bool lettersBefore = false;
  bool digitsBefore = false;
  for (const Word& word : words) {
    if (isSingleCharacter(word.text)) {
      if (++singles >= 4) return true;
    } else if (!word.text.isEmpty()) {
      singles = 0;
    }
    const bool letters = isLetters(word.text);
    const bool digits = isDigits(word.text) && !namedAsQuantity(text, word.span, secretSpoken);
    const bool takesTurn = (letters && digitsBefore) || (digits && lettersBefore);
    lettersBefore = letters;
    digitsBefore = digits;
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

// Whether a word mixing letters and digits is a number with its label, unit or currency written onto it
// ("500ml", "EUR1500", "房间1205") or a label's code ("Flight BA2490"): letters and one number, which the
// reply names.
bool isNamedMixedWord(const CodePoints& text, const Word& word, bool secretSpoken) {
  qsizetype digitsStart = -1;
  qsizetype digitsEnd = -1;
  for (qsizetype i = word.span.start; i < word.span.end; ++i) {
    if (!QChar::isDigit(text.at(i))) continue;
    if (digitsEnd >= 0 && digitsEnd != i) return false;
    if (digitsStart < 0) digitsStart = i;
    digitsEnd = i + 1;
  }
  const bool oneEnd = digitsStart == word.span.start || digitsEnd == word.span.end;
  return digitsStart >= 0 && oneEnd && namedAsQuantity(text, {digitsStart, digitsEnd}, secretSpoken);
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

bool SecretShapes::found(const QString& reply, bool secretSpoken) {
  secretSpoken = secretSpoken || SecretWords::speaksOf(reply);
  const QString folded = withAsciiDigits(reply);
  const CodePoints text = folded.toUcs4();
  const auto unnamed = [&](const Span& span) { return !namedAsQuantity(text, span, secretSpoken); };
  for (const DigitRun& run : digitRuns(text, timesOfDay(folded, text))) {
    if (unnamed(run.span)) return true;
  }
  for (const SpelledRun& run : spelledRuns(text)) {
    if (run.numbers >= 3 && unnamed(run.span)) return true;
  }
  for (const DigitRun& run : romanRuns(text)) {
    if (unnamed(run.span)) return true;
  }
  const QList<Word> words = wordsOf(text);
  for (const Word& word : words) {
    if (isMixedWord(word.text) && !isNamedMixedWord(text, word, secretSpoken) && unnamed(word.span))
      return true;
  }
  return hasSpacedOutWord(words, text, secretSpoken) || isRecoveryPhrase(folded) || hasRecoveryRun(folded);
}

std::optional<QString> SecretShapes::codeIn(const QString& reply) {
  const QString folded = withAsciiDigits(reply);
  const CodePoints text = folded.toUcs4();
  for (const Word& word : wordsOf(text)) {
    const bool digit = std::any_of(word.text.begin(), word.text.end(), [](QChar c) { return c.isDigit(); });
    const bool letter = std::any_of(word.text.begin(), word.text.end(), [](QChar c) { return c.isLetter(); });
    if (isMixedWord(word.text) && digit && letter && !isNamedMixedWord(text, word, false)) return word.text;
  }
  const QList<DigitRun> runs = digitRuns(text, timesOfDay(folded, text));
  const auto longest = std::max_element(runs.begin(), runs.end(), [](const DigitRun& a, const DigitRun& b) {
    return a.digits.size() < b.digits.size();
  });
  if (longest != runs.end()) return longest->digits;
  for (const SpelledRun& run : spelledRuns(text)) {
    if (run.numbers >= 3) return spelledDigits(run);
  }
  const QList<DigitRun> roman = romanRuns(text);
  if (!roman.isEmpty()) return roman.first().digits;
  return std::nullopt;
}

}  // namespace varnel::security
