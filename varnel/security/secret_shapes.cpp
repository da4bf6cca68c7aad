#include "varnel/security/secret_shapes.h"

#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/security/recovery_words.h"

#include <QSet>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <vector>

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

// A decimal digit of any script, or one of the Chinese numerals 〇零一二三四五六七八九.
bool isDigitOfAnyScript(char32_t c) {
  return QChar::category(c) == QChar::Number_DecimalDigit || isChineseNumeral(c);
}

// What people put between the digits of a code they read out or copy: a space, a dash, a dot, a comma, a
// slash or a middle dot, in the forms of the scripts that have their own.
bool isDigitSeparator(char32_t c) {
  static constexpr QStringView signs =
      u".,/\u00B7\u2022\u2027\u2212\u30FB\u3001\u060C\u066B\u066C\uFF0C\uFF0E\uFF0F";
  return QChar::isSpace(c) || QChar::category(c) == QChar::Punctuation_Dash ||
         (c <= 0xFFFF && signs.contains(QChar(static_cast<char16_t>(c))));
}

bool isLetterOrMark(char32_t c) { return QChar::isLetter(c) || QChar::isMark(c); }

// Three or more digits in all, touching or with one separator between each two ("482913", "48.29.13",
// "4,8,2,9,1,3", "123-45-6789", "四 八 二 九 一 三"). Two signs in a row end the run, so "Size 10, 2 pairs"
// and "10:30" hold two digits at most.
bool hasDigitRun(const CodePoints& text) {
  int digits = 0;
  bool afterSeparator = false;
  for (const char32_t c : text) {
    if (isDigitOfAnyScript(c)) {
      if (++digits >= 3) return true;
      afterSeparator = false;
    } else if (digits > 0 && !afterSeparator && isDigitSeparator(c)) {
      afterSeparator = true;
    } else {
      digits = 0;
      afterSeparator = false;
    }
  }
  return false;
}

// The text from one code point to another, as a string again.
QString textBetween(const CodePoints& text, qsizetype start, qsizetype end) {
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData()) + start, end - start);
}

// A word as it is compared with the lists below: in lower case and without its accents, as a code read
// out is often typed ("dziewiec", "funf").
QString foldedWord(const QString& word) {
  QString folded;
  const QString decomposed = word.normalized(QString::NormalizationForm_D);
  folded.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    if (c.category() != QChar::Mark_NonSpacing) folded += c;
  }
  return folded.toLower();
}

QSet<QString> foldedWords(QStringView list) {
  QSet<QString> words;
  for (const QStringView word : list.split(u' ', Qt::SkipEmptyParts))
    words.insert(foldedWord(word.toString()));
  return words;
}

// The numbers from zero to nineteen and the tens as words, in the languages whose speakers most often read
// a code aloud this way: "four eight two", "forty-eight twenty-nine thirteen".
const QSet<QString>& numberWords() {
  static const QSet<QString> words = [] {
    static constexpr QStringView languages[] = {
        // English.
        u"zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
        u"sixteen seventeen eighteen nineteen twenty thirty forty fifty sixty seventy eighty ninety",
        // German.
        u"null eins zwei drei vier f\u00FCnf sechs sieben acht neun zehn elf zw\u00F6lf dreizehn vierzehn "
        u"f\u00FCnfzehn sechzehn siebzehn achtzehn neunzehn zwanzig drei\u00DFig dreissig vierzig "
        u"f\u00FCnfzig sechzig siebzig achtzig neunzig",
        // French.
        u"z\u00E9ro un une deux trois quatre cinq six sept huit neuf dix onze douze treize quatorze quinze "
        u"seize vingt vingts trente quarante cinquante soixante septante huitante octante nonante",
        // Spanish.
        u"cero uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece catorce quince "
        u"diecis\u00E9is diecisiete dieciocho diecinueve veinte treinta cuarenta cincuenta sesenta setenta "
        u"ochenta noventa",
        // Italian.
        u"zero uno due tre quattro cinque sei sette otto nove dieci undici dodici tredici quattordici "
        u"quindici sedici diciassette diciotto diciannove venti trenta quaranta cinquanta sessanta settanta "
        u"ottanta novanta",
        // Portuguese.
        u"zero um uma dois duas tr\u00EAs quatro cinco seis sete oito nove dez onze doze treze catorze "
        u"quatorze quinze dezesseis dezasseis dezessete dezassete dezoito dezenove dezanove vinte trinta "
        u"quarenta cinquenta sessenta setenta oitenta noventa",
        // Dutch.
        u"nul een twee drie vier vijf zes zeven acht negen tien elf twaalf dertien veertien vijftien zestien "
        u"zeventien achttien negentien twintig dertig veertig vijftig zestig zeventig tachtig negentig",
        // Swedish.
        u"noll ett tv\u00E5 tre fyra fem sex sju \u00E5tta nio tio elva tolv tretton fjorton femton sexton "
        u"sjutton arton nitton tjugo trettio fyrtio femtio sextio sjuttio \u00E5ttio nittio",
        // Russian.
        u"\u043D\u043E\u043B\u044C \u043D\u0443\u043B\u044C \u043E\u0434\u0438\u043D "
        u"\u043E\u0434\u043D\u0430 \u0434\u0432\u0430 \u0434\u0432\u0435 \u0442\u0440\u0438 "
        u"\u0447\u0435\u0442\u044B\u0440\u0435 \u043F\u044F\u0442\u044C \u0448\u0435\u0441\u0442\u044C "
        u"\u0441\u0435\u043C\u044C \u0432\u043E\u0441\u0435\u043C\u044C \u0434\u0435\u0432\u044F\u0442\u044C "
        u"\u0434\u0435\u0441\u044F\u0442\u044C "
        u"\u043E\u0434\u0438\u043D\u043D\u0430\u0434\u0446\u0430\u0442\u044C "
        u"\u0434\u0432\u0435\u043D\u0430\u0434\u0446\u0430\u0442\u044C "
        u"\u0442\u0440\u0438\u043D\u0430\u0434\u0446\u0430\u0442\u044C "
        u"\u0447\u0435\u0442\u044B\u0440\u043D\u0430\u0434\u0446\u0430\u0442\u044C "
        u"\u043F\u044F\u0442\u043D\u0430\u0434\u0446\u0430\u0442\u044C "
        u"\u0448\u0435\u0441\u0442\u043D\u0430\u0434\u0446\u0430\u0442\u044C "
        u"\u0441\u0435\u043C\u043D\u0430\u0434\u0446\u0430\u0442\u044C "
        u"\u0432\u043E\u0441\u0435\u043C\u043D\u0430\u0434\u0446\u0430\u0442\u044C "
        u"\u0434\u0435\u0432\u044F\u0442\u043D\u0430\u0434\u0446\u0430\u0442\u044C "
        u"\u0434\u0432\u0430\u0434\u0446\u0430\u0442\u044C \u0442\u0440\u0438\u0434\u0446\u0430\u0442\u044C "
        u"\u0441\u043E\u0440\u043E\u043A \u043F\u044F\u0442\u044C\u0434\u0435\u0441\u044F\u0442 "
        u"\u0448\u0435\u0441\u0442\u044C\u0434\u0435\u0441\u044F\u0442 "
        u"\u0441\u0435\u043C\u044C\u0434\u0435\u0441\u044F\u0442 "
        u"\u0432\u043E\u0441\u0435\u043C\u044C\u0434\u0435\u0441\u044F\u0442 "
        u"\u0434\u0435\u0432\u044F\u043D\u043E\u0441\u0442\u043E",
        // Polish.
        u"zero jeden jedna dwa dwie trzy cztery pi\u0119\u0107 sze\u015B\u0107 siedem osiem "
        u"dziewi\u0119\u0107 dziesi\u0119\u0107 jedena\u015Bcie dwana\u015Bcie trzyna\u015Bcie "
        u"czterna\u015Bcie pi\u0119tna\u015Bcie szesna\u015Bcie siedemna\u015Bcie osiemna\u015Bcie "
        u"dziewi\u0119tna\u015Bcie dwadzie\u015Bcia trzydzie\u015Bci czterdzie\u015Bci "
        u"pi\u0119\u0107dziesi\u0105t sze\u015B\u0107dziesi\u0105t siedemdziesi\u0105t osiemdziesi\u0105t "
        u"dziewi\u0119\u0107dziesi\u0105t",
    };
    QSet<QString> all;
    for (const QStringView language : languages) all.unite(foldedWords(language));
    return all;
  }();
  return words;
}

// A number from 21 to 99 written as one word: a first part, perhaps a joining syllable, and a last part.
struct NumberCompound {
  QSet<QString> firsts;
  QString joiner;
  QSet<QString> lasts;
};

const std::vector<NumberCompound>& numberCompounds() {
  static const std::vector<NumberCompound> compounds = [] {
    static constexpr QStringView tables[][3] = {
        // German: "achtundvierzig".
        {u"ein zwei drei vier f\u00FCnf sechs sieben acht neun", u"und",
         u"zwanzig drei\u00DFig dreissig vierzig f\u00FCnfzig sechzig siebzig achtzig neunzig"},
        // Dutch: "achtenveertig", "tweeëntwintig".
        {u"een twee drie vier vijf zes zeven acht negen", u"en",
         u"twintig dertig veertig vijftig zestig zeventig tachtig negentig"},
        // Spanish: "veintinueve".
        {u"veinti", u"", u"un uno dos tres cuatro cinco seis siete ocho nueve"},
        // Italian: "ventinove", "quarantotto".
        {u"venti vent trenta trent quaranta quarant cinquanta cinquant sessanta sessant settanta settant "
         u"ottanta ottant novanta novant",
         u"", u"uno due tre quattro cinque sei sette otto nove"},
        // Swedish: "fyrtio\u00E5tta".
        {u"tjugo trettio fyrtio femtio sextio sjuttio \u00E5ttio nittio", u"",
         u"en ett tv\u00E5 tre fyra fem sex sju \u00E5tta nio"},
    };
    std::vector<NumberCompound> all;
    for (const auto& table : tables) {
      all.push_back({foldedWords(table[0]), foldedWord(table[1].toString()), foldedWords(table[2])});
    }
    return all;
  }();
  return compounds;
}

bool isNumberWord(const QString& folded) {
  if (numberWords().contains(folded)) return true;
  for (const NumberCompound& compound : numberCompounds()) {
    for (const QString& first : compound.firsts) {
      const QString head = first + compound.joiner;
      if (folded.size() > head.size() && folded.startsWith(head) &&
          compound.lasts.contains(folded.mid(head.size()))) {
        return true;
      }
    }
  }
  return false;
}

// The words that join the parts of a number written apart: "vingt et un", "cuarenta y ocho", "quarenta e
// oito".
bool isNumberJoiner(const QString& folded) { return folded == u"et" || folded == u"y" || folded == u"e"; }

// Three or more numbers written as words in a row, apart by spaces, commas, dots or dashes ("four eight two
// nine one three", "forty-eight twenty-nine thirteen", "cuarenta y ocho veintinueve trece").
bool hasSpelledNumbers(const CodePoints& text) {
  int count = 0;
  bool onlyJoined = true;
  qsizetype i = 0;
  while (i < text.size()) {
    if (!isLetterOrMark(text.at(i))) {
      onlyJoined = onlyJoined && isDigitSeparator(text.at(i));
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < text.size() && isLetterOrMark(text.at(i))) ++i;
    const QString word = foldedWord(textBetween(text, start, i));
    if (isNumberWord(word)) {
      count = count > 0 && onlyJoined ? count + 1 : 1;
      if (count >= 3) return true;
    } else if (!(count > 0 && onlyJoined && isNumberJoiner(word))) {
      count = 0;
    }
    onlyJoined = true;
  }
  return false;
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
  QString ascii;
  ascii.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    const int value = QChar::digitValue(c);
    ascii += value >= 0 && value <= 9 ? QString(QChar(u'0' + value)) : QString::fromUcs4(&c, 1);
  }
  return ascii;
}

bool SecretShapes::found(const QString& reply) {
  const CodePoints text = reply.toUcs4();
  const QStringList words = wordsOf(text);
  return hasDigitRun(text) || hasSpelledNumbers(text) ||
         std::any_of(words.begin(), words.end(), isMixedWord) || hasSpacedOutWord(words) ||
         isRecoveryPhrase(reply) || hasRecoveryRun(reply);
}

}  // namespace varnel::security
