#include "varnel/agent/price_amounts.h"

#include "foundation/regex.h"
#include "varnel/agent/whole_word.h"

#include <algorithm>

namespace varnel::agent {

namespace {

using foundation::Regex;

// Not followed by a letter, mark or digit of any script ("\b" knows only ASCII words).
constexpr QStringView kEnd = u"(?![\\p{L}\\p{M}\\p{N}])";
constexpr QStringView kNumber = u"\\d[\\d,]*(?:[.:]\\d+)?";
// Units of time and of the clock, and the word for a day of the month, in English, Hinglish and Hindi.
// Hindi letters with a nukta are written as their decomposed form, which the text is normalised to.
constexpr QStringView kTimeUnits =
    u"seconds?|secs?|minutes?|mins?|m|hours?|hrs?|h|days?|d|weeks?|wks?|months?|years?|yrs?"
    u"|a\\.?m\\.?|p\\.?m\\.?|o['’]?clock"
    u"|minat|ghante|ghanta|ghanton|din|dino|dinon|hafte|hafta|mahine|mahina|saal|baje|bajkar|baj\\s*ke|baj"
    u"|bje|tarikh|tareekh"
    u"|सेकंड|मिनट|घंटे|घंटा|घंटों|दिन|दिनों|हफ\u093C?्ते|हफ\u093C?्ता|महीने|महीना|साल|बजे|बजकर|बज\\s*के|बज"
    u"|तारीख\u093C?";
constexpr QStringView kMonths =
    u"jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?"
    u"|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?"
    u"|जनवरी|फ\u093C?रवरी|मार्च|अप्रैल|मई|जून|जुलाई|अगस्त|सितंबर|सितम्बर|अक्टूबर|अक्तूबर|नवंबर|नवम्बर"
    u"|दिसंबर|दिसम्बर";
constexpr QStringView kDay = u"\\d{1,2}(?:st|nd|rd|th)?";
constexpr QStringView kMultipliers =
    u"k|thousand|hazar|hazaar|lakhs?|lacs?|crores?|cr|million|mn|billion|bn|हज\u093C?ार|लाख|करोड\u093C?";
// A sign or abbreviation before the number, and a word after it, that name the currency.
constexpr QStringView kCurrencySigns = u"₹|rs\\.?\\s*|inr\\s*|\\$|€|£";
constexpr QStringView kCurrencyWords = u"rupees?|rupaye|rs|inr|रुपये|रुपए|रुपया|रुपयों";
constexpr QStringView kPercentWords = u"percent|per\\s+cent|pct|pratishat|प्रतिशत|फ\u093C?ीसदी";
// Hours and the minutes before "past" or "to" written as words ("ten past five", "twenty-five to 6").
constexpr QStringView kHourWords = u"one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve";
constexpr QStringView kMinuteWords =
    u"(?:twenty|thirty|forty|fifty)(?:[\\s-](?:one|two|three|four|five|six|seven|eight|nine))?|eleven|twelve"
    u"|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|one|two|three|four|five|six|seven"
    u"|eight|nine|ten";
// Where minutes and an hour joined by "past" or "to" stand as a time: after a word that leads a time, or
// as a clause of its own, at the start, after punctuation or right after the one told ("notify me ten
// past five"). Elsewhere they may be a range ("sizes five to seven").
constexpr QStringView kTimeLeads =
    u"(?<=\\bat\\s|\\bby\\s|\\baround\\s|\\bbefore\\s|\\bafter\\s|\\buntil\\s|\\btill\\s|\\bfrom\\s"
    u"|\\bme\\s|^|[,;:.!?(]\\s)";
// The days and parts of one in English.
constexpr QStringView kEnglishDays =
    u"today|tonight|tomorrow|tmrw|later|noon|midnight|morning|afternoon|evening|night|weekend"
    u"|(?:mon|tues|wednes|thurs|fri|satur|sun)day|next\\s+(?:week|month|year)";
// The words that may follow a time in a request ("this weekend about the restock", "the morning of the
// sale", "friday if it is back").
constexpr QStringView kAfterATime =
    u"about|at|if|when|whenever|once|whether|as|and|or|but|so|then|to|for|in|on|by|around|before|after"
    u"|until|till|with|regarding|of|please|pls|again|is|are|was|will|i|me|it|let|tell|notify|alert|remind"
    u"|morning|afternoon|evening|night";
constexpr QStringView kMeasures =
    u"ml|l|litres?|liters?|kg|g|gms?|gb|tb|mb|inch|inches|\"|cm|mm|m|packs?|pcs|pieces|units";

// Compiled on first use: statics of other files may not be ready while this file's are made.
struct AmountPatterns {
  // A change rather than an amount: a percentage ("10%", "15 percent") or a drop "by ₹500".
  const Regex changes{
      QStringLiteral("\\d[\\d,]*(?:\\.\\d+)?\\s*(?:%|(?:%1)%2)|\\bby\\s+(?:(?:%3)\\d[\\d,]*(?:\\.\\d+)?"
                     "|\\d[\\d,]*(?:\\.\\d+)?\\s*(?:%4)%2)")
          .arg(kPercentWords, kEnd, kCurrencySigns, kCurrencyWords),
      u"giu"};
  // A stretch of time ("2-3 days", "3d"), a time of day with its unit ("5:30 pm", "5 baje"), a clock time
  // ("17:45", "10 past 5", "20 to 6", "half past 5"), a date ("25 december", "dec 25", "25/12",
  // "25.12.2026") or a day of the month ("the 25th").
  const Regex times{
      // First, so that "10 minutes past 5" is not read as a stretch of time followed by an amount. The
      // minutes and the hour may be words ("ten past 5", "5 past ten").
      // "half past 5", "quarter to 6", "half nine" and minutes named as minutes are a time wherever they
      // stand; other minutes joined to an hour only where they stand as one.
      QStringLiteral("(?:\\b(?:half|quarter)\\s+(?:past|to)\\s+|\\bhalf\\s+"
                     "|(?:\\b(?:%4)\\b|(?<![\\p{L}\\p{M}\\p{N}.,₹$€£])[0-5]?\\d)\\s*(?:minutes?|mins?)\\s+(?:"
                     "past|to)\\s+"
                     "|%6(?:\\b(?:%4)\\b|(?<![\\p{L}\\p{M}\\p{N}.,₹$€£])[0-5]?\\d)\\s+(?:past|to)\\s+)"
                     "(?:(?:1[0-2]|0?[1-9])(?![\\d.,:])|(?:%5)%1)(?!\\s*(?:%2|%3)%1)")
              .arg(kEnd, kCurrencyWords, kMultipliers, kMinuteWords, kHourWords, kTimeLeads) +
          QStringLiteral("|%1(?:\\s*(?:-|–|to|or|se)\\s*%1)?\\s*(?:%2)%3").arg(kNumber, kTimeUnits, kEnd) +
          QStringLiteral("|(?<!\\d)\\d{1,2}:[0-5]\\d(?!\\d)") +
          QStringLiteral("|%1\\s*(?:of\\s+)?(?:%2)\\.?%3(?:,?\\s*\\d{4}%3)?").arg(kDay, kMonths, kEnd) +
          QStringLiteral("|(?<![\\p{L}\\p{M}\\p{N}])(?:%1)\\.?\\s*(?:%2(?:,?\\s*\\d{4})?|\\d{4})%3")
              .arg(kMonths, kDay, kEnd) +
          QStringLiteral("|(?<![\\d/.-])\\d{1,2}([/.-])\\d{1,2}\\1\\d{2,4}(?![\\d/.-])|(?<![\\d/])\\d{1,2}/"
                         "\\d{1,2}(?![\\d/])|\\d{4}-\\d{2}-\\d{2}") +
          QStringLiteral("|(?<![\\p{L}\\p{M}\\p{N}])\\d{1,2}(?:st|nd|rd|th)%1").arg(kEnd) +
          QStringLiteral("|(?<![\\p{L}\\p{M}\\p{N}])\\d{1,2}\\s*-?\\s*ish%1").arg(kEnd),
      u"giu"};
  // A number told by its time ("by 9", "before 6", "around 7", "after 6", "till 2026", "morning 9") or
  // a day of the month ("on 25"), unless a currency word or multiplier follows it ("around 500 rupees").
  const Regex timeWords{
      QStringLiteral("\\b(?:(?:by|before|around|after|till|until|morning|afternoon|evening|night|tonight)\\s+"
                     "\\d[\\d,]*(?:[.:]\\d+)?|on\\s+(?:[012]?\\d|3[01]))(?![\\d,.:]*\\d)(?!\\s*(?:%1|%2)%3)")
          .arg(kCurrencyWords, kMultipliers, kEnd),
      u"giu"};
  // An amount of a measure ("500 ml", "2 kg", "15-inch", "10 pcs"), which no price is.
  const Regex measures{QStringLiteral("%1\\s*-?\\s*(?:%2)%3").arg(kNumber, kMeasures, kEnd), u"giu"};
  // A bare hour after "at" ("at 5", "at 5.30", "at 1730"); group 1 holds the verb of a price that stands at
  // an amount ("the price is at 15", "is back at 15", "priced at 15"), which makes it no time. An hour
  // followed by a currency word is a price.
  const Regex atHour{
      QStringLiteral(
          "((?:\\b(?:is|are|was|stays?|sits?|becomes?|gets?|goes|comes|drops?|falls?|reaches|hits"
          "|settles|lands|priced)|['’]s)(?:\\s+(?:back|still|now|again|only|just|currently|already))?\\s+)?"
          "\\bat\\s+(?:(?:[01]?\\d|2[0-3])(?:[.:][0-5]\\d)?|(?:[01]\\d|2[0-3])[0-5]\\d)"
          "(?![\\d.,:])(?!\\s*(?:%1)%2)")
          .arg(kCurrencyWords, kEnd),
      u"giu"};
  // A time told without digits: a day or a part of one ("tomorrow", "tonight", "friday", "kal", "शाम",
  // not "every morning", which tells how often), a stretch of time in words ("in two hours", "in a few
  // minutes") or an hour in words ("at ten", "five o'clock").
  const Regex dayWords{
      QStringLiteral("(?<!\\bevery\\s)(?<!\\beach\\s)(?:\\b(?:%1|aaj|kal|parso|parson|subah|shaam|raat|"
                     "dopahar)\\b|")
              .arg(kEnglishDays) +
          wholeWordPattern(QStringLiteral("आज|कल|परसों|सुबह|शाम|रात|दोपहर")) + u')',
      u"iu"};
  // A day between a determiner and a word it describes is part of a thing's name ("the weekend bag", "my
  // night cream") and tells no time.
  const Regex daysInNames{
      QStringLiteral(
          "\\b(?:the|this|that|these|those|a|an|my|your|our|its|their)\\s+(?:%1)\\b(?=\\s+(?!(?:%2)"
          "\\b)\\p{L})")
          .arg(kEnglishDays, kAfterATime),
      u"giu"};
  const Regex wordTimes{
      QStringLiteral("\\bin\\s+(?:a|an|a\\s+few|few|a\\s+couple\\s+of|couple\\s+of|half\\s+an?|%1)\\s+"
                     "(?:minutes?|mins?|hours?|hrs?|days?|weeks?|months?)\\b|\\bat\\s+(?:%2)\\b|\\b(?:%2)\\s*"
                     "(?:o['’]?clock|a\\.?m\\.?|p\\.?m\\.?)%3")
          .arg(kMinuteWords, kHourWords, kEnd),
      u"iu"};
  // Group 1: a comparison before the amount; 2: the sign; 3: the number, with every group of digits
  // that continues it after a "." or "," or after a space before three digits ("1.499", "1 499"); 4: a
  // multiplier; 5: the currency word or a euro sign after it; 6: a comparison after the amount, also
  // past the "/-" that ends a rupee amount ("60000/- se kam").
  const Regex amount{
      QStringLiteral(
          "(\\b(?:below|under|less\\s+than|lower\\s+than|cheaper\\s+than|at\\s+most|no\\s+more\\s+than"
          "|(?:drops?|dropped|falls?|fell|goes\\s+down|comes\\s+down|gets)\\s+to|reaches|hits)\\s+"
          "|(?:<=?|≤)\\s*)?"
          "(%1)?(\\d+(?:[.,]\\d+|[ \u00A0\u202F]\\d{3}(?!\\d))*)(\\s*(?:%2)%3)?(?:\\s*(%4|€)%3)?"
          "(?:\\s*/-)?(\\s*(?:or\\s+(?:less|lower|below|under)|(?:se|से|ke|के)\\s*(?:kam|kum|neeche|niche"
          "|sasta|saste|sasti|कम|नीचे|सस्ता|सस्ती|सस्ते))%3)?")
          .arg(kCurrencySigns, kMultipliers, kEnd, kCurrencyWords),
      u"giu"};
  // How a number is written: with grouping commas and a decimal point or a last comma group of two
  // digits ("1,499.50", "14,99,999", "19,99"); or in groups of three after a dot or a space, with a
  // decimal comma ("1.499,00", "1 499").
  const Regex commaGrouped{QStringLiteral("^(\\d[\\d,]*?)(?:,(\\d{2})|\\.(\\d{1,2}))?$")};
  const Regex dotGrouped{
      QStringLiteral("^\\d{1,3}(?:([. \u00A0\u202F])\\d{3})(?:\\1\\d{3})*(?:,(\\d{2}))?$")};
};

const AmountPatterns& amountPatterns() {
  static const AmountPatterns compiled;
  return compiled;
}

// Digits of every script as ASCII digits ("५००" is 500).
QString asciiDigits(QString text) {
  for (QChar& c : text) {
    if (c.category() == QChar::Number_DecimalDigit) c = QChar(char16_t(u'0' + c.digitValue()));
  }
  return text;
}

QString currencyOf(const QString& sign, const QString& word) {
  const QString written = sign.trimmed().toLower();
  if (written == u"$") return QStringLiteral("USD");
  if (written == u"€" || word == u"€") return QStringLiteral("EUR");
  if (written == u"£") return QStringLiteral("GBP");
  return written.isEmpty() && word.isEmpty() ? QString() : QStringLiteral("INR");
}

// The number as plain decimal text, or empty where its writing leaves it unclear: "1.499" or "1 499" is
// 1499 only beside a decimal comma or the euro sign, and may otherwise be 1.499 or two numbers.
QString plainNumber(const QString& written, bool euro) {
  const AmountPatterns& p = amountPatterns();
  if (const auto comma = p.commaGrouped.match(written)) {
    const QString cents = comma->matched(2) ? comma->captured(2) : comma->captured(3);
    const QString whole = comma->captured(1).remove(u',');
    return cents.isEmpty() ? whole : whole + u'.' + cents;
  }
  const auto dot = p.dotGrouped.match(written);
  if (!dot || !(euro || dot->matched(2))) return {};
  const QString whole = QString(written).section(u',', 0, 0).remove(dot->captured(1));
  return dot->matched(2) ? whole + u'.' + dot->captured(2) : whole;
}

QString normalForm(const QString& text) { return asciiDigits(text.normalized(QString::NormalizationForm_C)); }

}  // namespace

bool namesATime(const QString& text) {
  const AmountPatterns& p = amountPatterns();
  const QString normal = p.changes.replace(normalForm(text), QStringLiteral(" "));
  if (p.times.test(normal) || p.timeWords.test(normal) || p.wordTimes.test(normal)) return true;
  if (p.dayWords.test(p.daysInNames.replace(normal, QStringLiteral(" ")))) return true;
  const std::vector<foundation::RegexMatch> hours = p.atHour.matchAll(normal);
  return std::ranges::any_of(hours, [](const foundation::RegexMatch& hour) { return !hour.matched(1); });
}

std::vector<PriceAmount> priceAmounts(const QString& text) {
  const AmountPatterns& p = amountPatterns();
  const QString space = QStringLiteral(" ");
  const QString normal = normalForm(text);
  std::vector<PriceAmount> amounts;
  const QString withoutChanges = p.changes.replace(normal, [&](const foundation::RegexMatch& change) {
    amounts.push_back({change.captured(), false, false, true, {}});
    return space;
  });
  const QString withoutTimes = p.timeWords.replace(p.times.replace(withoutChanges, space), space);
  const QString withoutMeasures = p.measures.replace(withoutTimes, space);
  const QString withoutHours = p.atHour.replace(
      withoutMeasures,
      [&space](const foundation::RegexMatch& hour) { return hour.matched(1) ? hour.captured() : space; });
  for (const foundation::RegexMatch& match : p.amount.matchAll(withoutHours)) {
    const QString currency = currencyOf(match.captured(2), match.captured(5));
    amounts.push_back({plainNumber(match.captured(3), currency == u"EUR"), match.matched(4),
                       match.matched(1) || match.matched(6), false, currency});
  }
  return amounts;
}

}  // namespace varnel::agent
