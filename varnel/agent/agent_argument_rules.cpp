/*
 * Checks the arguments of a planned agent action in two ways. hasValidArgumentContract() compares
 * names, presence and length with the tool catalog and answers true or false. validateArguments()
 * looks at the values themselves and throws a FormatError at the first one that breaks its rule,
 * so the order of its checks decides which message is reported. Number ranges come from the
 * catalog, while word lists, file names and times are judged by the helpers here.
 */
#include "varnel/agent/agent_planner_protocol.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/regex.h"
#include "foundation/time.h"
#include "varnel/agent/agent_tool_catalog.h"

#include <QDate>

#include <optional>

namespace varnel::agent {

namespace {

using T = AgentActionType;

// Marked noreturn because callers go on to use an optional right after the branch that refuses it
// being empty.
[[noreturn]] void refuse(const QString& message) { throw foundation::FormatError(message); }

// Names the argument but leaves its value out of the message.
[[noreturn]] void refuseArgument(const QString& key) { refuse(QStringLiteral("Invalid agent %1.").arg(key)); }

// Tabs and line feeds count as control characters too.
bool hasControlCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20) {
      return true;
    }
  }
  return false;
}

std::optional<double> number(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

// Without a rule in the catalog the number is refused, even if it parses.
bool acceptedNumber(const QString& text, const std::optional<AgentNumericRule>& rule) {
  const std::optional<double> value = number(text);
  return value && rule && rule->accepts(*value);
}

void checkFilename(const QString& filename) {
  // These are Windows device names, reserved with or without an extension: "con.txt" and "NUL" are
  // refused, "console.txt" is not.
  static const foundation::Regex kReserved(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(?:\\.|$)"),
                                           u"i");
  static const QString kForbidden = QStringLiteral("<>:\"/\\|?*");
  // Windows strips a dot or space at the end of a name, so the file would be saved under another
  // name than the one given.
  bool forbidden = hasControlCharacter(filename) || filename == u"." || filename == u".." ||
                   filename.endsWith(u'.') || filename.endsWith(u' ') || kReserved.test(filename);
  for (const QChar c : kForbidden) {
    forbidden = forbidden || filename.contains(c);
  }
  if (forbidden) {
    refuse(QStringLiteral("Invalid output filename."));
  }
}

// A missing argument passes, because presence is not judged here. The match is exact, including
// letter case.
void checkChoice(const AgentArguments& arguments, const QString& key, const QStringList& choices) {
  if (arguments.contains(key) && !choices.contains(arguments.value(key))) {
    refuseArgument(key);
  }
}

// Seek and volume must come with a value and every other operation must come without one. A
// missing operation reads as an empty string and so counts as taking none.
void checkMedia(const AgentArguments& arguments) {
  static const QStringList kOperations = {
      QStringLiteral("play"), QStringLiteral("pause"),  QStringLiteral("mute"), QStringLiteral("unmute"),
      QStringLiteral("seek"), QStringLiteral("volume"), QStringLiteral("next"), QStringLiteral("previous")};
  checkChoice(arguments, QStringLiteral("operation"), kOperations);
  const QString operation = arguments.value(QStringLiteral("operation"));
  const bool takesValue = operation == u"seek" || operation == u"volume";
  if (!arguments.contains(QStringLiteral("value"))) {
    if (takesValue) {
      refuse(QStringLiteral("The media operation needs a value."));
    }
    return;
  }
  if (!takesValue) {
    refuse(QStringLiteral("Unexpected media value."));
  }
  // The operation goes along because the rule for the value can differ between seek and volume.
  if (!acceptedNumber(arguments.value(QStringLiteral("value")),
                      AgentToolCatalog::numericRule(T::mediaControl, QStringLiteral("value"), operation))) {
    refuseArgument(QStringLiteral("value"));
  }
}

void checkReminderTime(const QString& when) {
  static const foundation::Regex kZone(QStringLiteral("(?:Z|[+-]\\d{2}:\\d{2})$"));
  // The pattern looks only at the end of the text; whether the rest is a time is left to the
  // parser.
  if (!kZone.test(when) || !foundation::Time::tryParse(when)) {
    refuse(QStringLiteral("Reminder time needs an ISO-8601 timezone."));
  }
}

// Checked field by field before parsing: a day the calendar lacks must read as such, not as a time
// without a zone.
void checkResearchTime(const QString& when) {
  // Seconds and their fraction are optional, but the "T" and the zone are not, and both "T" and
  // "Z" must be capitals.
  static const foundation::Regex kPattern(QStringLiteral(
      "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d{1,6})?)?(Z|[+-]\\d{2}:\\d{2})$"));
  const QString noZone = QStringLiteral("Research time needs an ISO-8601 timezone.");
  const std::optional<foundation::RegexMatch> match = kPattern.match(when);
  if (!match) {
    refuse(noZone);
  }
  // An absent group reads as 0, so 09:30Z passes the seconds check as second 0.
  const auto field = [&match](int group) {
    return match->matched(group) ? match->captured(group).toInt() : 0;
  };
  const QString zone = match->captured(7);
  // In "+05:30" the hours start at index 1 and the minutes at index 4, past the sign and the
  // colon.
  const bool offsetValid = zone == u"Z" || (zone.mid(1, 2).toInt() <= 23 && zone.mid(4, 2).toInt() <= 59);
  // The pattern checks only digit counts, so 2030-02-30 gets this far and is stopped by QDate.
  // Hour 24 and second 60 are refused as well.
  if (!QDate(field(1), field(2), field(3)).isValid() || field(4) > 23 || field(5) > 59 || field(6) > 59 ||
      !offsetValid) {
    refuse(QStringLiteral("Research time is not a valid calendar time."));
  }
  const std::optional<foundation::Time> time = foundation::Time::tryParse(when);
  if (!time) {
    refuse(noZone);
  }
  // The current moment itself is already too late. Time comes from currentClock(), the same source
  // for every caller.
  if (*time <= foundation::currentClock().now()) {
    refuse(QStringLiteral("Research time must be in the future."));
  }
}

}  // namespace

// Returning normally means that no check objected. Most checks are skipped for an argument that is
// not given.
void AgentPlannerProtocol::validateArguments(AgentActionType type, const AgentArguments& arguments) {
  if (arguments.contains(QStringLiteral("filename"))) {
    checkFilename(arguments.value(QStringLiteral("filename")));
  }
  // No contains() is needed: an absent name reads as an empty string, which has no control
  // characters.
  if (hasControlCharacter(arguments.value(QStringLiteral("name")))) {
    refuse(QStringLiteral("Invalid local record name."));
  }
  // This check and the next two depend on the argument's name alone, whatever the action type.
  checkChoice(
      arguments, QStringLiteral("direction"),
      {QStringLiteral("up"), QStringLiteral("down"), QStringLiteral("top"), QStringLiteral("bottom")});
  checkChoice(arguments, QStringLiteral("strategy"),
              {QStringLiteral("domain"), QStringLiteral("duplicates")});
  checkChoice(arguments, QStringLiteral("category"),
              {QStringLiteral("all"), QStringLiteral("documents"), QStringLiteral("images"),
               QStringLiteral("media"), QStringLiteral("archives"), QStringLiteral("other")});
  // Whatever the action, these names always carry the number rule they have where the catalog lists them.
  const QList<std::pair<QString, AgentActionType>> numbers = {
      {QStringLiteral("amount"), T::scroll},
      {QStringLiteral("timeoutMs"), T::waitForElement},
      {QStringLiteral("limit"), T::findHistory},
  };
  // The rule is looked up under the owner and not under the action being checked, so a "limit" is
  // always measured by the findHistory rule.
  for (const auto& [key, owner] : numbers) {
    if (arguments.contains(key) &&
        !acceptedNumber(arguments.value(key), AgentToolCatalog::numericRule(owner, key))) {
      refuseArgument(key);
    }
  }
  const QString quantity = QStringLiteral("quantity");
  // Unlike the numbers above, the quantity is tied to one action and uses that action's own rule.
  if (type == T::addToCart && arguments.contains(quantity) &&
      !acceptedNumber(arguments.value(quantity), AgentToolCatalog::numericRule(type, quantity))) {
    refuseArgument(quantity);
  }
  // "operation" has different words per action, "resume" here but "mute" for media, so it can be
  // checked only once the type is known.
  if (type == T::readAloud) {
    checkChoice(
        arguments, QStringLiteral("operation"),
        {QStringLiteral("start"), QStringLiteral("pause"), QStringLiteral("resume"), QStringLiteral("stop")});
  }
  if (type == T::mediaControl) {
    checkMedia(arguments);
  }
  // Both actions need a zone in "when", but only research compares the time with the clock.
  const QString when = QStringLiteral("when");
  if (type == T::createReminder && arguments.contains(when)) {
    checkReminderTime(arguments.value(when));
  }
  if (type == T::scheduleResearch && arguments.contains(when)) {
    checkResearchTime(arguments.value(when));
  }
}

// Reports a problem as false and does not throw; an action without a catalog entry fails too.
bool AgentPlannerProtocol::hasValidArgumentContract(AgentActionType type, const AgentArguments& arguments) {
  const AgentToolEntry* entry = AgentToolCatalog::find(type);
  if (!entry) {
    return false;
  }
  for (const QString& name : entry->required) {
    // An absent argument reads as empty, so this one test covers both missing and blank.
    if (arguments.value(name).trimmed().isEmpty()) {
      return false;
    }
  }
  for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
    // An optional argument may be left out, but once present it must be known to the entry, not
    // empty and within the length set for its name.
    if (!entry->takes(it.key()) || it.value().isEmpty() ||
        it.value().size() > AgentToolCatalog::maxLength(it.key())) {
      return false;
    }
  }
  return true;
}

}  // namespace varnel::agent
