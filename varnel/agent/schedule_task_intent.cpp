#include "varnel/agent/schedule_task_intent.h"

#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/agent/price_amounts.h"
#include "varnel/agent/proposed_action.h"
#include "varnel/agent/scheduled_research_form.h"
#include "varnel/agent/whole_word.h"
#include "varnel/browser/navigation_policy.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace varnel::agent {

namespace {

using foundation::Regex;

// A word that starts the event a watch waits for. "once" followed by how often ("once a week") tells a
// frequency instead, and after a verb of finding out ("check if", "see when") the word asks a question.
QString eventWord() {
  return QStringLiteral(
      "(?:(?<!\\bcheck\\s)(?<!\\bsee\\s)(?<!\\bout\\s)(?<!\\bverify\\s)(?<!\\bconfirm\\s)(?<!\\bask\\s)"
      "\\b(?:when|whenever|if|as soon as|jab)\\b|\\bonce\\b(?!\\s+(?:a|an|per|every|more|again)\\b)|जब)");
}

// The words that name a price: whole words only, as "hours", "doctors" and "costume" name none.
QString priceWordPattern() {
  return QStringLiteral("₹|") +
         wholeWordPattern(
             QStringLiteral("prices?|priced|costs?|rs|rupees|rupaye|keemat|कीमत|दाम|रुपये|रुपए|रुपया|रुपयों"));
}

QString restockPattern() {
  return wholeWordPattern(QStringLiteral("back in stock|restock(?:s|ed|ing)?|available again")) + u'|' +
         wholeWordPattern(QStringLiteral("stock")) + QStringLiteral(".{0,30}") +
         wholeWordPattern(QStringLiteral("aaye|ho"));
}

// A page is named by a word that ends in "page" or "site": "page", "homepage", "website".
QString pageChangePattern() {
  const QString page = wholeWordPattern(QStringLiteral("\\p{L}*(?:page|site)s?"));
  return page + QStringLiteral(".{0,20}") +
         wholeWordPattern(QStringLiteral("chang(?:e|es|ed|ing)|updat(?:e|es|ed|ing)")) + u'|' +
         wholeWordPattern(QStringLiteral("changes? on (?:this|the)")) + QStringLiteral("\\s+") + page;
}

// The event, after an event word in the same sentence, with no "to <something to do>" between them.
QString governedPattern(const QString& event) {
  return eventWord() + QStringLiteral("(?:(?!\\bto\\s+[a-z])[^.;!?]){0,80}?(?:%1)").arg(event);
}

// Compiled on first use: statics of other files may not be ready while this file's are made.
struct WatchPatterns {
  const Regex negation{
      QStringLiteral(
          "\\b(?:do "
          "not|don't|dont|never)\\b.{0,45}\\b(?:notify|remind|alert|watch|monitor|track|schedule|reminder)"
          "\\b|\\b(?:no|without)\\s+(?:stock\\s+)?(?:reminders?|notifications?|alerts?|monitoring)\\b|\\b(?:"
          "reminder|notify|alert|schedule|monitor|track)\\b.{0,25}\\b(?:mat|nahi|nahin)\\b|\\bmat\\b.{0,25}"
          "\\b(?:reminder|notify|alert|schedule)\\b|रिमाइंडर.{0,20}मत"),
      u"i"};
  const Regex watchRequest{
      QStringLiteral("notify|tell me when|let me know when|alert me|remind me|(?:watch|monitor|track) "
                     "(?:this|the|its|price|stock|page)|jab.{0,80}(?:batana|batao|bata "
                     "dena|ho)|(?:price|stock).{0,50}(?:batana|batao)|जब.{0,60}बता"),
      u"i"};
  const Regex page{QStringLiteral("https?://[^\\s<>()]+"), u"i"};
  const Regex links{QStringLiteral("https?://\\S+"), u"gi"};
  const Regex priceWords{priceWordPattern(), u"u"};
  // A reminder asks for a watch only with the event it waits for.
  const Regex reminder{QStringLiteral("\\bremind(?:ers?)?\\b|रिमाइंडर"), u"i"};
  // The words that ask to be told something.
  const Regex tellMe{
      QStringLiteral("\\b(?:notify|alert|tell|remind|ping|message|text|inform)\\b|\\blet\\s+me\\s+"
                     "know\\b|\\breminders?\\b|\\b(?:batana|batao|bata\\s+dena)\\b|बताना|"
                     "बताओ|बता\\s*देना|रिमाइंडर"),
      u"iu"};
  const Regex event{eventWord(), u"iu"};
  // A request shaped "remind, notify, alert or tell me ... to <something to do>" ("remind me to pay rs
  // 500 rent at 5", "notify me friday to restock the fridge", "remind me once a week to restock the
  // fridge") asks for no watch of any kind, wherever its time stands: only the planner can set such a
  // reminder. "to" before an amount, a number, a determiner or what a watch tells of ("alert me to changes
  // on this page", "sizes five to seven") starts no such task.
  const Regex reminderOfATask{
      QStringLiteral(
          "(?:\\bremind(?:ers?)?\\b|\\b(?:notify|alert|tell|ping|message|text)\\s+me\\b)(?:(?!%1).)"
          "{0,60}?\\bto\\s+(?!(?:rs|inr|rupees|the|this|that|these|those|a|an|any|its|my|your|our|"
          "changes|updates|restocks|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|twenty|"
          "thirty|"
          "forty|fifty|hundred)\\b)[a-z]")
          .arg(eventWord()),
      u"iu"};
  const Regex comparison{wholeWordPattern(QStringLiteral(
                             "below|under|less than|lower than|cheaper than|at most|or less|or lower|"
                             "drops?|dropped|falls?|fell|goes down|comes down|reaches|hits|kam|kum|"
                             "sasta|saste|sasti|neeche|niche|कम|नीचे|सस्ता|सस्ती|सस्ते|गिरे|गिर")) +
                             QStringLiteral("|<|≤"),
                         u"iu"};
  const Regex rupeeWords{QStringLiteral("\\binr\\b|\\brs\\b|rupees|rupaye"), u"i"};
  // Whole words: "stock photos" asks of no restock, "the pages on exchange rates" of no change.
  const Regex restock{restockPattern(), u"iu"};
  const Regex pageChange{pageChangePattern(), u"iu"};
  // The event word governs the restock or the change: "when it is back in stock", "as soon as the page
  // changes", but not "if i need to restock the fridge", where it is something the user does.
  const Regex restockEvent{governedPattern(restockPattern()), u"iu"};
  const Regex pageChangeEvent{governedPattern(pageChangePattern()), u"iu"};
  const Regex priceEvent{governedPattern(priceWordPattern()), u"iu"};
};

const WatchPatterns& watchPatterns() {
  static const WatchPatterns compiled;
  return compiled;
}

struct Condition {
  QString kind;
  std::optional<double> targetPrice;
  std::optional<QString> currency;
};

std::optional<QString> currencyOf(const QString& text, const QUrl& page) {
  if (text.contains(u'₹') || watchPatterns().rupeeWords.test(text)) return QStringLiteral("INR");
  if (text.contains(u'$')) return QStringLiteral("USD");
  if (text.contains(u'€')) return QStringLiteral("EUR");
  if (text.contains(u'£')) return QStringLiteral("GBP");
  if (page.host().endsWith(QLatin1String(".in"))) return QStringLiteral("INR");
  return std::nullopt;
}

// The amount a price is compared with: the one amount a comparison governs ("iphone 15 price drops below
// 60000", "at 9 if the price drops below 300"), else the request's only amount. None where the request
// names a change ("drops by 10%"), which a watch on a price cannot check, or where two amounts are
// compared or none is and there are several.
std::optional<PriceAmount> targetOf(const std::vector<PriceAmount>& amounts) {
  if (std::ranges::any_of(amounts, &PriceAmount::change)) return std::nullopt;
  const auto compared = std::ranges::count_if(amounts, &PriceAmount::compared);
  if (compared == 1) return *std::ranges::find_if(amounts, &PriceAmount::compared);
  if (amounts.size() == 1) return amounts.front();
  return std::nullopt;
}

// A watch on the price the amount names; nothing where the amount is no number a watch can take.
std::optional<Condition> priceCondition(const QString& text, const QUrl& page, const PriceAmount& amount) {
  // "1.5k" or "1 lakh" is not 1.5 or 1: the request goes on without a watch on the wrong price.
  if (amount.scaled) return std::nullopt;
  bool ok = false;
  const double target = amount.number.toDouble(&ok);
  if (!ok || !std::isfinite(target) || target < 0) return std::nullopt;
  const std::optional<QString> currency =
      amount.currency.isEmpty() ? currencyOf(text, page) : std::optional<QString>(amount.currency);
  return Condition{QStringLiteral("price"), target, currency};
}

// The watch's condition; nothing when the text names no watch, or a price that is no number.
std::optional<Condition> conditionOf(const QString& text, const QUrl& page) {
  const WatchPatterns& p = watchPatterns();
  const QString withoutLinks = p.links.replace(text, QString());
  const std::optional<PriceAmount> amount = targetOf(priceAmounts(withoutLinks));
  const bool priceNamed = p.priceWords.test(text.toLower()) && amount.has_value();
  // An event clause asks for the watch it names, whatever verb comes first: "remind me to buy it when it's
  // back in stock", "notify me in 2 hours if it is back in stock", "alert me at 9 if the price drops below
  // 300".
  if (priceNamed && p.priceEvent.test(withoutLinks)) return priceCondition(text, page, *amount);
  if (p.restockEvent.test(withoutLinks))
    return Condition{QStringLiteral("restock"), std::nullopt, std::nullopt};
  if (p.pageChangeEvent.test(withoutLinks)) {
    return Condition{QStringLiteral("pageChange"), std::nullopt, std::nullopt};
  }
  // A request to be reminded of something to do ("remind me to restock the fridge", "notify me friday to
  // check the page") asks for no watch of any kind: only the planner can set such a reminder.
  if (p.reminderOfATask.test(text)) return std::nullopt;
  // A price compared with an amount is the event itself ("price 300 se kam ho to 2 ghante baad batana").
  if (priceNamed && amount->compared) return priceCondition(text, page, *amount);
  // A request to be told something at a time ("notify me in 2 hours about the restock", "alert me tomorrow
  // at 9 am about the homepage update", "notify me about the price at ten past 5") is a reminder too.
  if (p.tellMe.test(text) && namesATime(withoutLinks)) return std::nullopt;
  const bool reminded = p.reminder.test(text);
  if (priceNamed && (!reminded || p.comparison.test(text))) return priceCondition(text, page, *amount);
  // Without a reminder or an event word, the request asks for the watch it names ("watch this page for
  // updates", "notify me of changes on this page"); with one, the event did not govern the words.
  if (reminded || p.event.test(withoutLinks)) return std::nullopt;
  if (p.restock.test(text)) return Condition{QStringLiteral("restock"), std::nullopt, std::nullopt};
  if (p.pageChange.test(text)) return Condition{QStringLiteral("pageChange"), std::nullopt, std::nullopt};
  return std::nullopt;
}

QString conditionJson(const Condition& condition) {
  foundation::Json json = foundation::Json::object();
  json["kind"] = foundation::jsonString(condition.kind);
  if (condition.targetPrice) json["targetPrice"] = *condition.targetPrice;
  if (condition.currency) json["currency"] = foundation::jsonString(*condition.currency);
  json["intervalMinutes"] = ScheduleTaskIntent::kWatchIntervalMinutes;
  return foundation::dumpJson(json);
}

std::optional<AgentAction> watchAction(const QString& text, const std::optional<QString>& title,
                                       const std::optional<QString>& currentUrl) {
  const auto link = watchPatterns().page.match(text);
  const std::optional<QString> page = link ? std::optional<QString>(link->captured()) : currentUrl;
  if (!page) return std::nullopt;
  const std::optional<QUrl> web = browser::NavigationPolicy::webUri(*page);
  if (!web) return std::nullopt;
  const std::optional<Condition> condition = conditionOf(text, *web);
  if (!condition) return std::nullopt;
  const QString given = title ? title->trimmed() : QString();
  const QString name = given.isEmpty() ? foundation::shownHost(*web) : given;
  return proposedAction(AgentActionType::createWatch,
                        QStringLiteral("Schedule the requested %1 check").arg(condition->kind),
                        {{QStringLiteral("title"), name.left(ScheduleTaskIntent::kMaxTitleLength)},
                         {QStringLiteral("url"), *page},
                         {QStringLiteral("condition"), conditionJson(*condition)}},
                        false);
}

}  // namespace

bool ScheduleTaskIntent::requested(const QString& text) {
  if (watchPatterns().negation.test(text)) return false;
  return ScheduledResearchForm::matches(text) || watchPatterns().watchRequest.test(text);
}

std::optional<AgentAction> ScheduleTaskIntent::parse(const QString& text,
                                                     const std::optional<QString>& currentTitle,
                                                     const std::optional<QString>& currentUrl) {
  if (!requested(text)) return std::nullopt;
  if (ScheduledResearchForm::matches(text)) {
    const foundation::Clock& clock = foundation::currentClock();
    return ScheduledResearchForm::parse(text, currentUrl, clock.now(), clock.timeZone());
  }
  return watchAction(text, currentTitle, currentUrl);
}

}  // namespace varnel::agent
