#include "varnel/agent/price_amounts.h"

#include "foundation/regex.h"

namespace varnel::agent {

namespace {

using foundation::Regex;

// Not followed by a letter, mark or digit of any script ("\b" knows only ASCII words).
constexpr QStringView kEnd = u"(?![\\p{L}\\p{M}\\p{N}])";
constexpr QStringView kNumber = u"\\d[\\d,]*(?:[.:]\\d+)?";
// Units of time and of the clock, and the word for a day of the month, in English, Hinglish and Hindi.
// Hindi letters with a nukta are written as their decomposed form, which the text is normalised to.
constexpr QStringView kTimeUnits =
    u"seconds?|secs?|minutes?|mins?|m|hours?|hrs?|h|days?|weeks?|wks?|months?|years?|yrs?"
    u"|a\\.?m\\.?|p\\.?m\\.?|o['’]?clock"
    u"|minat|ghante|ghanta|ghanton|din|dino|dinon|hafte|hafta|mahine|mahina|saal|baje|bje|tarikh|tareekh"
    u"|सेकंड|मिनट|घंटे|घंटा|घंटों|दिन|दिनों|हफ\u093C?्ते|हफ\u093C?्ता|महीने|महीना|साल|बजे|तारीख\u093C?";
constexpr QStringView kMonths =
    u"jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?"
    u"|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?"
    u"|जनवरी|फ\u093C?रवरी|मार्च|अप्रैल|मई|जून|जुलाई|अगस्त|सितंबर|सितम्बर|अक्टूबर|अक्तूबर|नवंबर|नवम्बर"
    u"|दिसंबर|दिसम्बर";
constexpr QStringView kDay = u"\\d{1,2}(?:st|nd|rd|th)?";
constexpr QStringView kMultipliers =
    u"k|thousand|hazar|hazaar|lakhs?|lacs?|crores?|cr|million|mn|billion|bn|हज\u093C?ार|लाख|करोड\u093C?";

// Compiled on first use: statics of other files may not be ready while this file's are made.
struct AmountPatterns {
  // A stretch of time ("2-3 days"), a time of day with its unit ("5:30 pm", "5 baje"), a clock time
  // ("17:45") or a date ("25 december", "dec 25", "25/12", "25.12.2026").
  const Regex times{
      QStringLiteral("%1(?:\\s*(?:-|–|to|or|se)\\s*%1)?\\s*(?:%2)%3").arg(kNumber, kTimeUnits, kEnd) +
          QStringLiteral("|(?<!\\d)\\d{1,2}:[0-5]\\d(?!\\d)") +
          QStringLiteral("|%1\\s*(?:of\\s+)?(?:%2)\\.?%3(?:,?\\s*\\d{4}%3)?").arg(kDay, kMonths, kEnd) +
          QStringLiteral("|(?<![\\p{L}\\p{M}\\p{N}])(?:%1)\\.?\\s*(?:%2(?:,?\\s*\\d{4})?|\\d{4})%3")
              .arg(kMonths, kDay, kEnd) +
          QStringLiteral("|(?<![\\d/.-])\\d{1,2}([/.-])\\d{1,2}\\1\\d{2,4}(?![\\d/.-])|(?<![\\d/])\\d{1,2}/"
                         "\\d{1,2}(?![\\d/])|\\d{4}-\\d{2}-\\d{2}"),
      u"giu"};
  // A bare hour after "at" ("at 5", "at 5.30"); group 1 holds the verb of a price that stands at an
  // amount ("the price is at 15"), which makes it no time. An hour followed by a rupee word is a price.
  const Regex atHour{
      QStringLiteral("(\\b(?:is|are|was|stays?|sits?|becomes?|gets?|goes|comes|drops?|falls?|"
                     "reaches|hits)\\s+)?\\bat\\s+(?:[01]?\\d|2[0-3])(?:[.:][0-5]\\d)?(?![\\d.,:])"
                     "(?!\\s*(?:rupees|rupaye|rs|inr)\\b)"),
      u"gi"};
  const Regex amount{
      QStringLiteral("(?:₹|rs\\.?\\s*|inr\\s*|\\$|€|£)?(\\d[\\d,]*(?:\\.\\d{1,2})?)(\\s*(?:%1)%2)?"
                     "\\s*(?:rupees|rupaye|rs|inr)?")
          .arg(kMultipliers, kEnd),
      u"giu"};
};

const AmountPatterns& amountPatterns() {
  static const AmountPatterns compiled;
  return compiled;
}

}  // namespace

std::vector<PriceAmount> priceAmounts(const QString& text) {
  const AmountPatterns& p = amountPatterns();
  const QString space = QStringLiteral(" ");
  const QString withoutTimes = p.times.replace(text.normalized(QString::NormalizationForm_C), space);
  const QString withoutHours = p.atHour.replace(withoutTimes, [&space](const foundation::RegexMatch& hour) {
    return hour.matched(1) ? hour.captured() : space;
  });
  std::vector<PriceAmount> amounts;
  for (const foundation::RegexMatch& match : p.amount.matchAll(withoutHours)) {
    amounts.push_back({match.captured(1), match.matched(2)});
  }
  return amounts;
}

}  // namespace varnel::agent
