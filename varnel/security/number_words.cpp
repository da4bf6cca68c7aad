/*
 * Number words are kept in one table, built on first use, that maps each folded word to bit masks
 * of the languages using it and to its value in each. The constructor feeds it from ICU for 0 to
 * 100 in each locale, then from the Hinglish and kana lists, all through add, which folds the text
 * and cuts it into words. find looks up a single word, and split cuts an unspaced run by repeated
 * calls to find. Both expect text that has already gone through folded.
 */
#include "varnel/security/number_words.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace varnel::security {

namespace {

// The languages whose numbers ICU spells out, as the question check knows them: the European and East
// Asian languages, Hindi, Arabic and Hebrew.
constexpr const char* kLocales[] = {"en", "de", "sv", "nb", "da", "fi", "cs", "hu", "fr", "es",
                                    "pt", "it", "nl", "pl", "tr", "id", "vi", "sw", "ru", "el",
                                    "ar", "hi", "zh", "ja", "ko", "he", "th", "ro"};
// A language's number is also its bit in the masks: its index in kLocales (0 to 27), then 28 for
// Hinglish and 29 for kana. locales() hands out the same order, so moving an entry changes which
// bit it means.
constexpr int kHinglish = static_cast<int>(std::size(kLocales));
constexpr int kKana = kHinglish + 1;
// The masks are quint64, and shifting by 64 or more would be undefined.
static_assert(kKana < 64);

// The spell-out rules a number is read aloud by: the plain cardinal of each gender and the numbering
// form, not the ordinals or the grammatical cases.
bool isPlainCardinal(const icu::UnicodeString& name) {
  static const icu::UnicodeString numbering = icu::UnicodeString::fromUTF8("%spellout-numbering");
  static const icu::UnicodeString cardinal = icu::UnicodeString::fromUTF8("%spellout-cardinal");
  if (name == numbering || name == cardinal) return true;
  // Whole names are compared, so "%spellout-cardinal-feminine" is accepted and a name with any
  // further suffix is not.
  for (const char* form : {"masculine", "feminine", "neuter", "common", "sinokorean", "native"}) {
    if (name == cardinal + icu::UnicodeString::fromUTF8("-") + icu::UnicodeString::fromUTF8(form))
      return true;
  }
  return false;
}

// Both string types hold UTF-16, so the units are copied as they are. The length is passed because
// the buffer need not end in a null.
QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Hinglish as people type it in Latin letters, with the spellings seen most.
constexpr std::pair<const char16_t*, int> kHinglishNumbers[] = {
    {u"shunya", 0},   {u"sunya", 0},    {u"shoonya", 0},  {u"sifar", 0},    {u"zero", 0},    {u"ek", 1},
    {u"aik", 1},      {u"do", 2},       {u"doh", 2},      {u"teen", 3},     {u"tin", 3},     {u"char", 4},
    {u"chaar", 4},    {u"paanch", 5},   {u"panch", 5},    {u"paach", 5},    {u"chhe", 6},    {u"chhah", 6},
    {u"chhai", 6},    {u"che", 6},      {u"chah", 6},     {u"saat", 7},     {u"sat", 7},     {u"aath", 8},
    {u"ath", 8},      {u"aat", 8},      {u"nau", 9},      {u"nao", 9},      {u"das", 10},    {u"dus", 10},
    {u"gyarah", 11},  {u"gyara", 11},   {u"barah", 12},   {u"baarah", 12},  {u"bara", 12},   {u"terah", 13},
    {u"tera", 13},    {u"chaudah", 14}, {u"chauda", 14},  {u"pandrah", 15}, {u"pandra", 15}, {u"solah", 16},
    {u"sola", 16},    {u"satrah", 17},  {u"satra", 17},   {u"atharah", 18}, {u"athara", 18}, {u"unnis", 19},
    {u"unees", 19},   {u"bees", 20},    {u"bis", 20},     {u"tees", 30},    {u"tis", 30},    {u"chalis", 40},
    {u"chaalis", 40}, {u"pachas", 50},  {u"pachaas", 50}, {u"saath", 60},   {u"sattar", 70}, {u"assi", 80},
    {u"nabbe", 90},   {u"sau", 100},
};

// The digits as Japanese reads them, in hiragana and katakana: a code read out or typed by ear
// ("ななさんなな").
constexpr std::pair<const char16_t*, int> kKanaDigits[] = {
    {u"ぜろ", 0},   {u"れい", 0}, {u"いち", 1},    {u"に", 2},     {u"さん", 3}, {u"よん", 4},
    {u"し", 4},     {u"ご", 5},   {u"ろく", 6},    {u"なな", 7},   {u"しち", 7}, {u"はち", 8},
    {u"きゅう", 9}, {u"く", 9},   {u"じゅう", 10}, {u"ゼロ", 0},   {u"レイ", 0}, {u"イチ", 1},
    {u"ニ", 2},     {u"サン", 3}, {u"ヨン", 4},    {u"シ", 4},     {u"ゴ", 5},   {u"ロク", 6},
    {u"ナナ", 7},   {u"シチ", 7}, {u"ハチ", 8},    {u"キュウ", 9}, {u"ク", 9},   {u"ジュウ", 10},
};

// Accents and other marks that sit on a letter without changing which letter it is, as SecretWords
// drops them; the vowel signs of Indian and South-East Asian scripts stay, as they make the word.
bool isDroppedMark(QChar c) {
  // Apart from the blocks of combining marks, the only character dropped is U+093C, the Devanagari
  // nukta.
  const char16_t u = c.unicode();
  return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
         (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE20 && u <= 0xFE2F) || u == 0x093C;
}

}  // namespace

// Entries are tried in the order they were added, so when the mask holds several languages the
// lowest language number with a value wins. A word that is only a part in those languages gives
// nothing.
std::optional<int> NumberWords::Word::valueIn(quint64 languages) const {
  for (const auto& [language, value] : values) {
    if (languages & (quint64{1} << language)) return value;
  }
  return std::nullopt;
}

std::span<const char* const> NumberWords::locales() { return kLocales; }

const NumberWords& NumberWords::instance() {
  static const NumberWords words;
  return words;
}

QString NumberWords::folded(const QString& word) {
  // Decomposing first splits "é" into "e" and a separate accent, which the loop can then drop.
  // Composing again at the end rejoins what should stay whole, such as Korean syllables.
  const QString decomposed = word.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    if (c.category() != QChar::Other_Format && !isDroppedMark(c)) out += c;
  }
  return out.toCaseFolded().normalized(QString::NormalizationForm_C);
}

// The pointer leads into the table itself and stays valid because nothing is added after
// construction.
const NumberWords::Word* NumberWords::find(const QString& folded) const {
  const auto found = words_.constFind(folded);
  return found == words_.constEnd() ? nullptr : &found.value();
}

// Takes the longest known word at each position and does not go back on that choice. The mask
// starts with all languages and shrinks to those shared by the pieces so far, so words of
// different languages cannot be mixed. "sixtyone" gives "sixty", then "one", with English still in
// the mask.
std::optional<QStringList> NumberWords::split(const QString& folded) const {
  QStringList pieces;
  quint64 languages = ~quint64{0};
  qsizetype i = 0;
  while (i < folded.size()) {
    qsizetype length = std::min(longest_, folded.size() - i);
    for (; length > 0; --length) {
      const Word* word = find(folded.mid(i, length));
      if (word && ((word->number | word->part) & languages)) {
        languages &= word->number | word->part;
        break;
      }
    }
    if (length == 0) return std::nullopt;
    pieces.append(folded.mid(i, length));
    i += length;
  }
  // A single piece is just a word that find already knows, and empty text has no pieces at all.
  if (pieces.size() < 2) return std::nullopt;
  return pieces;
}

NumberWords::NumberWords() {
  for (int language = 0; language < kHinglish; ++language) {
    UErrorCode status = U_ZERO_ERROR;
    const auto format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT,
                                                                     icu::Locale(kLocales[language]), status);
    // A locale that fails to load adds no words, but its bit stays reserved, so the other
    // languages keep theirs.
    if (U_FAILURE(status)) continue;
    for (int set = 0; set < format->getNumberOfRuleSetNames(); ++set) {
      const icu::UnicodeString name = format->getRuleSetName(set);
      if (!isPlainCardinal(name)) continue;
      for (int value = 0; value <= 100; ++value) {
        icu::UnicodeString text;
        icu::FieldPosition position;
        // The status is fresh for each number because ICU calls do nothing when handed one that
        // already holds a failure.
        UErrorCode formatted = U_ZERO_ERROR;
        format->format(static_cast<int32_t>(value), name, text, position, formatted);
        if (U_SUCCESS(formatted)) add(fromIcu(text), language, value);
      }
    }
  }
  for (const auto& [word, value] : kHinglishNumbers) add(QString::fromUtf16(word), kHinglish, value);
  for (const auto& [word, value] : kKanaDigits) add(QString::fromUtf16(word), kKana, value);
}

// Text that is a single run of letters and marks is a number of its own: "eight" gets the number
// bit and the value 8. Text with several runs marks each as a part and stores no value:
// "forty-eight" adds the part bit to "forty" and "eight". One word can therefore carry both bits
// for the same language.
void NumberWords::add(const QString& text, int language, int value) {
  const quint64 bit = quint64{1} << language;
  QStringList runs;
  QString run;
  for (const QChar c : folded(text)) {
    if (c.isLetter() || c.isMark()) {
      run += c;
    } else if (!run.isEmpty()) {
      runs.append(run);
      run.clear();
    }
  }
  if (!run.isEmpty()) runs.append(run);
  for (const QString& piece : runs) {
    Word& word = words_[piece];
    // split starts its search at this length, so it must cover the longest key.
    longest_ = std::max(longest_, piece.size());
    if (runs.size() > 1) {
      word.part |= bit;
      continue;
    }
    word.number |= bit;
    // Several rule sets of a language often give the same word, so the first value is kept and
    // each language has at most one entry.
    const bool known = std::any_of(word.values.begin(), word.values.end(),
                                   [language](const auto& entry) { return entry.first == language; });
    if (!known) word.values.emplace_back(language, value);
  }
}

}  // namespace varnel::security
