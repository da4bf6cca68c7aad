/*
 * Turns a typed phrase into at most one proposed browser action by matching it against a fixed,
 * ordered table of patterns. Scheduling requests are offered to ScheduleTaskIntent first; what it
 * declines goes down the table, where each matching rule hands its captures to a small builder
 * function that returns a type with arguments. A builder may decline, and then the search moves on
 * to later rules, so the first rule that both matches and yields a command decides. The table is
 * built on first use and only read afterwards. Rules see one of two texts, the trimmed original or
 * a lower-cased copy without closing marks, and patterns must be written for the one they get.
 */
#include "varnel/agent/agent_command_router.h"

#include "foundation/errors.h"
#include "foundation/regex.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/agent/proposed_action.h"
#include "varnel/agent/schedule_task_intent.h"
#include "varnel/browser/navigation_policy.h"

#include <functional>
#include <vector>

namespace varnel::agent {

namespace {

using foundation::Regex;
using foundation::RegexMatch;
using T = AgentActionType;

// What a builder yields; recognize() adds the description and the flag for mutating types.
struct Command {
  AgentActionType type;
  AgentArguments arguments;
};

// One form of a direct command. Forms are matched against the lower-cased text without its trailing ".", "!"
// and "?", unless `typed`: then against the trimmed text as typed, in any letter case.
struct Rule {
  // Anchored at both ends in every rule, so a command phrase inside a longer sentence is not taken
  // for a command.
  Regex pattern;
  // Needed when a capture must keep its letter case or closing marks, such as a link's path, a
  // quoted name or a history query ending in "?".
  bool typed = false;
  // The command the match asks for; nothing sends the text on to the next rule.
  std::function<std::optional<Command>(const RegexMatch&)> command;
  // The planner's argument rules judge the command; when they refuse it, nothing is recognised.
  bool checkArguments = false;
};

// Carries no ignore-case flag because testForm() has already lower-cased the text; a capital
// letter in such a pattern would never match.
Regex form(const char16_t* pattern) { return Regex(QString::fromUtf16(pattern)); }
// Ignoring case frees the command words only; the captures still come out exactly as the user
// wrote them.
Regex typedForm(const char16_t* pattern) { return Regex(QString::fromUtf16(pattern), u"i"); }

// The type and arguments are copied into the closure and each match returns a new Command, so
// recognize() can move the arguments out without emptying the shared table.
auto fixed(AgentActionType type, AgentArguments arguments = {}) {
  return [type, arguments](const RegexMatch&) { return std::optional<Command>(Command{type, arguments}); };
}

// For forms whose words differ from the operation's name: "gaana roko" has to become "pause".
auto media(QString operation) {
  return fixed(T::mediaControl, {{QStringLiteral("operation"), std::move(operation)}});
}

// The operation is the verb the form captured first.
auto mediaVerb(AgentActionType type = T::mediaControl) {
  // The captured word goes into the arguments unchanged, so this belongs with form() patterns,
  // whose text is lower-cased: "Pause video" arrives as "pause".
  return [type](const RegexMatch& match) {
    return std::optional<Command>(Command{type, {{QStringLiteral("operation"), match.captured(1)}}});
  };
}

// The first captured link that is a web address; anything else is not a download command.
std::optional<Command> downloadOf(const RegexMatch& match) {
  // The form that takes either word order captures the link in group 1 after "download" and in
  // group 2 before it. The plain English form has group 1 alone, which is set whenever it matches,
  // so group 2 is not read there.
  const QString url = match.matched(1) ? match.captured(1) : match.captured(2);
  if (!browser::NavigationPolicy::webUri(url)) return std::nullopt;
  return Command{T::download, {{QStringLiteral("url"), url}}};
}

// Group 1 is the command phrase and group 2 the name between the quotes, which the pattern keeps
// on one line and at least one character long.
std::optional<Command> namedAutomation(const RegexMatch& match) {
  const QString name = match.captured(2);
  // An 81-character name is refused rather than cut, since a shortened name could point to another
  // entry.
  if (name.size() > 80) return std::nullopt;
  // The form ignores case, so "Run Workflow" must be lowered before the comparison; the name keeps
  // its case.
  const QString verb = match.captured(1).toLower();
  // The pattern admits three phrases, so the last branch stands for "fill profile". A fourth
  // phrase added to the pattern would land there too unless it gets its own case.
  const AgentActionType type = verb == QLatin1String("run workflow")         ? T::runWorkflow
                               : verb == QLatin1String("restore form draft") ? T::restoreFormDraft
                                                                             : T::fillProfile;
  return Command{type, {{QStringLiteral("name"), name}}};
}

// "scroll down 300" gives direction "down" and amount "300".
std::optional<Command> scroll(const RegexMatch& match) {
  AgentArguments arguments{{QStringLiteral("direction"), match.captured(1)}};
  // Without a number the key is left out altogether, not set to an empty text, so the argument
  // rules see an absent amount.
  if (match.matched(2)) arguments.insert(QStringLiteral("amount"), match.captured(2));
  return Command{T::scroll, arguments};
}

// The shortest decimal that reads back as percent / 100, with a digit after the point: 50 gives "0.5".
QString volumeValue(int percent) {
  // The padding to two digits keeps the place value: 5 becomes "05" and ends as "0.05", where a
  // bare "5" would read as one half. For 100 the remainder gives "00", the loop stops at one
  // digit, and the result is "1.0".
  QString fraction = QStringLiteral("%1").arg(percent % 100, 2, 10, QLatin1Char('0'));
  while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  // The whole part is 0 or 1, because volume() has already refused anything above 100.
  return QStringLiteral("%1.%2").arg(percent / 100).arg(fraction);
}

std::optional<Command> volume(const RegexMatch& match) {
  const int percent = match.captured(1).toInt();
  // The pattern lets three digits through, so "volume 150%" gets this far; it is declined, not
  // lowered to 100.
  if (percent > 100) return std::nullopt;
  return Command{T::mediaControl,
                 {{QStringLiteral("operation"), QStringLiteral("volume")},
                  {QStringLiteral("value"), volumeValue(percent)}}};
}

std::optional<Command> seek(const RegexMatch& match) {
  // Five digits reach 99999, so the upper bound has to be tested here. An accepted number is
  // passed on as the text the user typed.
  if (match.captured(1).toInt() > 86400) return std::nullopt;
  return Command{
      T::mediaControl,
      {{QStringLiteral("operation"), QStringLiteral("seek")}, {QStringLiteral("value"), match.captured(1)}}};
}

// The captured text trimmed, when it is at most `limit` characters as written.
auto trimmedArgument(AgentActionType type, QString name, qsizetype limit) {
  // Name and limit are captured by value because the closure lives in the static table long after
  // this call has returned.
  return [type, name, limit](const RegexMatch& match) -> std::optional<Command> {
    const QString value = match.captured(1);
    // Measured before trimming, so surrounding blanks count towards the limit; a longer text is
    // declined, not cut.
    if (value.size() > limit) return std::nullopt;
    return Command{type, {{name, value.trimmed()}}};
  };
}

// The position of a rule is its priority. When adding one, check that no earlier pattern already
// covers the phrase, because the later rule is reached only if the earlier builder declines.
const std::vector<Rule>& rules() {
  // A function-local static compiles the patterns once, on the first call, and C++ guarantees that
  // concurrent first calls wait for that one initialisation.
  static const std::vector<Rule> table = [] {
    std::vector<Rule> r;
    r.push_back({typedForm(u"^(run workflow|restore form draft|fill profile) \"([^\"\\r\\n]+)\"$"), true,
                 namedAutomation});
    // Covers "is page ko pdf mein save karo" as well as the short "export as pdf"; the page words
    // in front and the closing verb are both optional.
    r.push_back({form(u"^(?:(?:is|iss|ye|yah) page ko )?(?:pdf(?: mein| me)? "
                      u"(?:save|export)|(?:save|export)(?: as)? pdf)(?: (?:karo|kro|kar do|kardo))?$"),
                 false, fixed(T::savePdf)});
    r.push_back({form(u"^(?:(?:यह|इस) पेज(?: को)? (?:पीडीएफ|pdf) में|(?:पीडीएफ|pdf)) (?:सेव|सहेज) ?(?:करो|दो)$"),
                 false, fixed(T::savePdf)});
    r.push_back(
        {form(u"^(?:screenshot|screen shot) (?:lo|le lo|lelo|save karo)$"), false, fixed(T::screenshot)});
    r.push_back({form(u"^स्क्रीनशॉट (?:लो|ले लो|सेव करो)$"), false, fixed(T::screenshot)});
    // Two whole alternatives, link last or link first, each with its own anchors and its own
    // capture group.
    r.push_back(
        {typedForm(u"^download(?: (?:karo|kro|kar do))?\\s+(https?://\\S+)$|^(https?://\\S+)\\s+download(?: "
                   u"(?:karo|kro|kar do))?$"),
         true, downloadOf});
    // The closing "karo" or its variants are required here; the bare "pause" and "mute video"
    // belong to the English form further down.
    r.push_back({form(u"^(?:(?:gaana|gana|song|music|video|audio)(?: ko)? )?(play|pause|mute|unmute) "
                      u"(?:karo|kro|kar do|kardo)$"),
                 false, mediaVerb()});
    r.push_back({form(u"^(?:gaana|gana|song|music|video|audio) (?:chalao|chala do|play karo)$"), false,
                 media(QStringLiteral("play"))});
    r.push_back(
        {form(u"^(?:गाना|संगीत|वीडियो|ऑडियो) (?:चलाओ|चला दो|प्ले करो)$"), false, media(QStringLiteral("play"))});
    r.push_back({form(u"^(?:gaana|gana|song|music|video|audio) (?:roko|rok do|pause karo)$"), false,
                 media(QStringLiteral("pause"))});
    r.push_back({form(u"^(?:गाना|संगीत|वीडियो|ऑडियो) (?:रोको|रोक दो|पॉज़ करो)$"), false,
                 media(QStringLiteral("pause"))});
    r.push_back(
        {form(u"^(?:awaaz band karo|आवाज़ बंद करो|आवाज बंद करो)$"), false, media(QStringLiteral("mute"))});
    r.push_back(
        {form(u"^(?:awaaz chalu karo|आवाज़ चालू करो|आवाज चालू करो)$"), false, media(QStringLiteral("unmute"))});
    r.push_back({form(u"^(?:please )?(?:save|export|print)(?: (?:this|the))?(?: (?:page|webpage|tab))?(?: "
                      u"(?:as|to))?(?: a)? pdf$"),
                 false, fixed(T::savePdf)});
    // The bar splits the whole pattern, so each side needs its own "^" and "$"; otherwise any text
    // ending in "screenshot" would match.
    r.push_back({form(u"^(?:please )?(?:take|save|capture)(?: (?:a|this))? (?:screenshot|screen shot)(?: of "
                      u"(?:this|the) page)?$|^screenshot$"),
                 false, fixed(T::screenshot)});
    r.push_back({typedForm(u"^(?:please )?download\\s+(https?://\\S+)$"), true, downloadOf});
    r.push_back({form(u"^(?:show|list|check)(?: (?:my|the))? downloads(?: status)?$|^download status$"),
                 false, fixed(T::downloadStatus)});
    r.push_back({form(u"^(?:show|list)(?: (?:my|the))? (?:automations|schedule tasks|scheduled tasks)$"),
                 false, fixed(T::listAutomations)});
    r.push_back({form(u"^(?:check|run)(?: (?:my|the))? watches$"), false, fixed(T::checkWatches)});
    r.push_back({form(u"^(?:read|show|check)(?: (?:my|the))? cart$"), false, fixed(T::readCart)});
    r.push_back({form(u"^(?:extract|find)(?: the)? expenses(?: from (?:this|the) page)?$"), false,
                 fixed(T::extractExpenses)});
    r.push_back({form(u"^(?:assess|inspect)(?: (?:this|the))? page$"), false, fixed(T::assessPage)});
    r.push_back({form(u"^(?:go )?back$"), false, fixed(T::back)});
    // The pattern bounds only the number of digits, 0 to 9999, and leaves the accepted range to
    // the planner's argument rules. This is the one rule that asks for that check.
    r.push_back(
        {form(u"^scroll (up|down|top|bottom)(?: (\\d{1,4})(?: (?:pixel|pixels))?)?$"), false, scroll, true});
    r.push_back(
        {form(u"^(?:scroll|go) to(?: the)? (?:top|bottom)(?: of (?:this|the) page)?$"), false,
         [](const RegexMatch& match) {
           // Nothing is captured, so the choice is read from the matched text. The pattern admits
           // "bottom" only as the target word, which makes a plain search enough.
           const bool bottom = match.subject().contains(QLatin1String("bottom"));
           return std::optional<Command>(Command{
               T::scroll,
               {{QStringLiteral("direction"), bottom ? QStringLiteral("bottom") : QStringLiteral("top")}}});
         }});
    r.push_back({form(u"^(?:please )?(play|pause|mute|unmute)(?:(?: (?:the|this|my))? "
                      u"(?:video|audio|music|song|player))?$"),
                 false, mediaVerb()});
    r.push_back({form(u"^(?:(?:play|skip to) )?(?:next|previous) (?:song|track|video)$"), false,
                 [](const RegexMatch& match) {
                   // Same approach as for scrolling to an end: the pattern allows only "next" or
                   // "previous", so the absence of one means the other.
                   const bool previous = match.subject().contains(QLatin1String("previous"));
                   return std::optional<Command>(
                       Command{T::mediaControl,
                               {{QStringLiteral("operation"),
                                 previous ? QStringLiteral("previous") : QStringLiteral("next")}}});
                 }});
    // The percent sign is required: "set the volume to 50%" gives the value "0.5", while "volume
    // 50" is not recognised here.
    r.push_back({form(u"^(?:set )?(?:the )?volume (?:to )?(\\d{1,3})%$"), false, volume});
    r.push_back({form(u"^(?:seek|skip) to (\\d{1,5})(?: (?:second|seconds))?$"), false, seek});
    r.push_back({form(u"^read (?:this|the) page (?:aloud|out loud)$|^read aloud$"), false,
                 fixed(T::readAloud, {{QStringLiteral("operation"), QStringLiteral("start")}})});
    // Shares the verb builder with media but under the read-aloud type, so "pause reading" pauses
    // the voice and not a video.
    r.push_back({form(u"^(stop|pause|resume) (?:reading|read aloud)$"), false, mediaVerb(T::readAloud)});
    r.push_back({typedForm(u"^translate(?: (?:this|the))? page (?:to|into) (.+)$"), true,
                 trimmedArgument(T::translatePage, QStringLiteral("language"), 80)});
    r.push_back({form(u"^organize(?: (?:my|the))? tabs(?: by domain)?$"), false,
                 fixed(T::organizeTabs, {{QStringLiteral("strategy"), QStringLiteral("domain")}})});
    r.push_back({form(u"^(?:remove|close) duplicate tabs$"), false,
                 fixed(T::organizeTabs, {{QStringLiteral("strategy"), QStringLiteral("duplicates")}})});
    r.push_back({form(u"^organize(?: (?:my|the))? downloads$"), false,
                 fixed(T::organizeDownloads, {{QStringLiteral("category"), QStringLiteral("all")}})});
    // The optional "for" is taken by the pattern first, so "search history for cats" yields "cats"
    // and not "for cats".
    r.push_back({typedForm(u"^(?:find|search)(?: (?:my|the))? history(?: for)? (.+)$"), true,
                 trimmedArgument(T::findHistory, QStringLiteral("query"), 500)});
    return r;
  }();
  return table;
}

bool acceptedByArgumentRules(const Command& command) {
  try {
    // Only a FormatError counts as a refusal; other exceptions pass through to the caller.
    AgentPlannerProtocol::validateArguments(command.type, command.arguments);
    return true;
  } catch (const foundation::FormatError&) {
    return false;
  }
}

// Lower-cased, without a trailing run of ".", "!" and "?".
QString testForm(const QString& trimmed) {
  static const Regex kTrailingMarks(QStringLiteral("[.!?]+$"));
  // "Screenshot!!" becomes "screenshot". The percent sign is not among the marks, which the volume
  // form relies on.
  return kTrailingMarks.replace(trimmed.toLower(), QString());
}

}  // namespace

std::optional<AgentAction> AgentCommandRouter::recognize(const QString& text,
                                                         const std::optional<QString>& currentTitle,
                                                         const std::optional<QString>& currentUrl) {
  // Scheduling comes before the table and its result is returned as it is. The title and address
  // are used only here; no rule in the table sees them.
  if (auto scheduled = ScheduleTaskIntent::parse(text, currentTitle, currentUrl)) return scheduled;
  const QString typed = text.trimmed();
  const QString test = testForm(typed);
  for (const Rule& rule : rules()) {
    const std::optional<RegexMatch> match = rule.pattern.match(rule.typed ? typed : test);
    if (!match) continue;
    std::optional<Command> command = rule.command(*match);
    // A builder that declines leaves the text open to later rules.
    if (!command) continue;
    // Refused arguments end the search instead, so no later rule gets the text.
    if (rule.checkArguments && !acceptedByArgumentRules(*command)) return std::nullopt;
    // Only the description is shortened, and it shows the user's own wording; the arguments stay
    // whole. The last value marks actions whose type changes something for the user.
    return proposedAction(command->type, typed.left(kMaxDescriptionLength), std::move(command->arguments),
                          isMutatingAgentAction(command->type));
  }
  return std::nullopt;
}

}  // namespace varnel::agent
