/*
 * Turns a sentence that asks for research at a stated time into a scheduleResearch action. The
 * parser collects the time expressions, insists on a single one, and resolves it to a moment after
 * the given now. What remains of the sentence once that expression is cut out becomes the task,
 * and a page is attached when the text links to one or speaks of "this page". The patterns are
 * shared through one object.
 */
#include "varnel/agent/scheduled_research_form.h"

#include "foundation/regex.h"
#include "varnel/agent/proposed_action.h"
#include "varnel/browser/navigation_policy.h"

#include <QDateTime>

#include <chrono>
#include <vector>

namespace varnel::agent {

namespace {

using foundation::Regex;
using foundation::RegexMatch;
using foundation::Time;

// Compiled on first use: statics of other files may not be ready while this file's are made.
struct ResearchPatterns {
  const Regex research{QStringLiteral("\\b(?:research|compare|comparison)\\b"), u"i"};
  // A looser test than the parser's: "schedule" alone passes here, but a request without a
  // readable time still yields no action later.
  const Regex timeWords{QStringLiteral("\\bschedule\\b|\\bin\\s+\\d+\\s*(?:minutes?|mins?|hours?|hrs?)\\b|"
                                       "\\d+\\s*(?:minutes?|mins?|hours?|hrs?)\\s+baad|\\b(?:today|tomorrow)"
                                       "\\s+at\\b|\\b(?:aaj|kal)\\b.{0,30}\\bbaje\\b|\\d{4}-\\d{2}-\\d{2}T"),
                        u"i"};
  const Regex repeating{QStringLiteral("\\b(?:every|daily|weekly|repeat|roz)\\b"), u"i"};
  // Groups 1 and 2 hold the count and unit of "in 2 hours", groups 3 and 4 those of "2 hours
  // baad"; relativeTime relies on this numbering.
  const Regex relative{QStringLiteral("(?:\\bin\\s+(\\d+)\\s*(minutes?|mins?|hours?|hrs?)\\b|(\\d+)\\s*("
                                      "minutes?|mins?|hours?|hrs?)\\s+baad\\b)"),
                       u"gi"};
  const Regex exact{
      QStringLiteral("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d{1,6})?)?(?:Z|[+-]\\d{2}:\\d{2})"),
      u"g"};
  // The same shape as the pattern above, but anchored and with groups, so that a found time can be
  // split into its numbers.
  const Regex exactParts{
      QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?(?:Z|([+-]"
                     ")(\\d{2}):(\\d{2}))$")};
  const Regex dayAndClock{
      QStringLiteral("\\b(today|tomorrow)\\s+at\\s+(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm)?\\b"), u"gi"};
  const Regex scheduleWord{QStringLiteral("\\bschedule\\b"), u"gi"};
  const Regex trailingAt{QStringLiteral("\\bat(?= *(?:[:,.]|$))"), u"gi"};
  const Regex spaceRun{QStringLiteral("\\s+"), u"g"};
  const Regex edges{QStringLiteral("^[\\s,:.\\-]+|[\\s,:.\\-]+$"), u"g"};
  const Regex page{QStringLiteral("https?://[^\\s<>()]+"), u"i"};
  const Regex thisPage{QStringLiteral("\\bthis page\\b"), u"i"};
};

const ResearchPatterns& researchPatterns() {
  static const ResearchPatterns compiled;
  return compiled;
}

enum class TimeKind { relative, exact, dayAndClock };

struct TimeExpression {
  TimeKind kind;
  RegexMatch match;
};

// The matches are grouped by kind, not by their place in the text, which is enough for a caller
// that accepts only a single one.
std::vector<TimeExpression> timeExpressions(const QString& text) {
  const ResearchPatterns& p = researchPatterns();
  std::vector<TimeExpression> found;
  for (auto& match : p.relative.matchAll(text)) found.push_back({TimeKind::relative, std::move(match)});
  for (auto& match : p.exact.matchAll(text)) found.push_back({TimeKind::exact, std::move(match)});
  for (auto& match : p.dayAndClock.matchAll(text)) found.push_back({TimeKind::dayAndClock, std::move(match)});
  return found;
}

std::optional<Time> relativeTime(const RegexMatch& match, const Time& now) {
  const bool inForm = match.matched(1);
  bool ok = false;
  const qint64 count = match.captured(inForm ? 1 : 3).toLongLong(&ok);
  // A count too large for 64 bits fails the conversion and is refused like zero; the upper limit
  // also keeps the addition to now in range.
  if (!ok || count < 1 || count > ScheduledResearchForm::kMaxRelativeCount) return std::nullopt;
  // The first letter settles the unit, since the pattern admits only words for minutes and hours:
  // "hrs" gives hours, "mins" gives minutes.
  const bool hours = match.captured(inForm ? 2 : 4).startsWith(QLatin1Char('h'), Qt::CaseInsensitive);
  return now + (hours ? std::chrono::microseconds(std::chrono::hours(count))
                      : std::chrono::microseconds(std::chrono::minutes(count)));
}

std::optional<Time> dayAndClockTime(const RegexMatch& match, const Time& now, const QTimeZone& zone) {
  int hour = match.captured(2).toInt();
  const int minute = match.matched(3) ? match.captured(3).toInt() : 0;
  if (hour > 23 || minute > 59) return std::nullopt;
  if (match.matched(4)) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 am gives 0, 12 pm gives
    // 12 and 5 pm gives 17.
    hour = hour % 12 + (match.captured(4).compare(QLatin1String("pm"), Qt::CaseInsensitive) == 0 ? 12 : 0);
  } else if (hour != 0 && hour < 13) {
    // "at 9" could be morning or evening: only a 24-hour clock time is taken without am or pm.
    return std::nullopt;
  }
  const bool tomorrow = match.captured(1).compare(QLatin1String("tomorrow"), Qt::CaseInsensitive) == 0;
  // Today is the date in the user's zone, which can differ from the UTC date, and tomorrow is
  // counted in calendar days, not as 24 hours.
  const QDate day = now.localDate(zone).addDays(tomorrow ? 1 : 0);
  // A wall time that a daylight-saving gap skips is taken as the moment after the gap.
  return Time::fromLocal({day.year(), day.month(), day.day(), hour, minute, 0, 0}, zone);
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; exactTime tests the month before it calls
// this.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<Time> exactTime(const RegexMatch& expression) {
  const std::optional<RegexMatch> parts = researchPatterns().exactParts.match(expression.captured());
  if (!parts) return std::nullopt;
  // A group that took no part reads as 0, so a time without seconds starts on the minute and "Z"
  // means a zero offset.
  const auto number = [&](int group) { return parts->matched(group) ? parts->captured(group).toInt() : 0; };
  const int year = number(1), month = number(2), day = number(3), hour = number(4), minute = number(5);
  const int second = number(6);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const int offsetHours = number(9), offsetMinutes = number(10);
  if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
  // The fraction is padded on the right to six digits, so ".5" becomes 500000 microseconds and
  // ".05" becomes 50000.
  const int micros = parts->matched(7) ? parts->captured(7).leftJustified(6, QLatin1Char('0')).toInt() : 0;
  const Time wall = Time::fromUtc({year, month, day, hour, minute, second, micros});
  const int sign = parts->captured(8) == QLatin1String("-") ? -1 : 1;
  // The wall time was read as if it were UTC, so the offset is taken off: 09:00+05:30 loses 330
  // minutes and gives 03:30 UTC.
  return wall - std::chrono::minutes(sign * (offsetHours * 60 + offsetMinutes));
}

// The request without its time and the words that only served the scheduling.
QString taskText(const QString& text, const RegexMatch& time) {
  const ResearchPatterns& p = researchPatterns();
  // The offsets belong to this very text, so the time has to be cut out before any other
  // replacement shifts them. "Schedule compare phones tomorrow at 5 pm" ends up as "compare
  // phones".
  QString task = text.left(time.start()) + text.mid(time.end());
  task = p.scheduleWord.replace(task, QString());
  task = p.trailingAt.replace(task, QString());
  task = p.spaceRun.replace(task, QStringLiteral(" "));
  // The edges come last, because the removals before them can leave spaces or punctuation at
  // either end.
  return p.edges.replace(task, QString());
}

// "2026-12-14T03:30:00.000Z".
QString utcMillis(const Time& time) {
  // The format prints no zone, so the moment is converted in UTC and the "Z" is appended by hand;
  // digits below a millisecond are dropped.
  return QDateTime::fromMSecsSinceEpoch(time.millisecondsSinceEpoch(), QTimeZone::utc())
             .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
         u'Z';
}

}  // namespace

// Both a research word and a time word are needed. Once this holds, ScheduleTaskIntent returns
// whatever the parser below gives, and does not try a page watch if that is nothing.
bool ScheduledResearchForm::matches(const QString& text) {
  return researchPatterns().research.test(text) && researchPatterns().timeWords.test(text);
}

std::optional<AgentAction> ScheduledResearchForm::parse(const QString& text,
                                                        const std::optional<QString>& currentUrl,
                                                        const Time& now, const QTimeZone& zone) {
  // The action carries a single moment, so a request with a word for repetition is refused rather
  // than run once.
  if (text.size() > kMaxRequestLength || researchPatterns().repeating.test(text)) return std::nullopt;
  const std::vector<TimeExpression> times = timeExpressions(text);
  // With two times, as in "in 2 hours or tomorrow at 5 pm", there is no telling which is meant, so
  // neither is chosen.
  if (times.size() != 1) return std::nullopt;
  const TimeExpression& time = times.front();
  const std::optional<Time> when = time.kind == TimeKind::relative ? relativeTime(time.match, now)
                                   : time.kind == TimeKind::exact  ? exactTime(time.match)
                                                                   : dayAndClockTime(time.match, now, zone);
  // A moment that has passed is refused, not moved on: "today at 9 am" asked at noon gives
  // nothing.
  if (!when || *when <= now) return std::nullopt;
  const QString task = taskText(text, time.match);
  if (task.isEmpty()) return std::nullopt;

  std::optional<QString> page;
  // A link in the text wins over the current page, which is used only when the text says "this
  // page".
  if (const auto link = researchPatterns().page.match(text)) {
    page = link->captured();
  } else if (currentUrl && researchPatterns().thisPage.test(text)) {
    page = currentUrl;
  }
  // A page that is too long or no web address refuses the whole request, so the research is not
  // scheduled without the page it was about; having no page at all is fine.
  if (page && (page->size() > kMaxPageLength || !browser::NavigationPolicy::webUri(*page)))
    return std::nullopt;

  // Only the title is shortened; the request keeps the whole task.
  AgentArguments arguments{{QStringLiteral("title"), task.left(kMaxTitleLength)},
                           {QStringLiteral("request"), task},
                           {QStringLiteral("when"), utcMillis(*when)}};
  if (page) arguments.insert(QStringLiteral("url"), *page);
  return proposedAction(AgentActionType::scheduleResearch,
                        QStringLiteral("Save this research task for the requested time"),
                        std::move(arguments), false);
}

}  // namespace varnel::agent
