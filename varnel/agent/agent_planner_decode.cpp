/*
 * Turns the text of a model reply into an AgentDecision, or throws an AgentPlanValidationException
 * that says what to correct. decode strips the fence, bounds the length, parses the JSON and reads
 * the action, then hands the object to the decoder for a plan, a question or a browser tool, or
 * finishes a done reply itself through visibleCompletion. Fixed refusals are constants thrown by
 * reject; a bad field gets a code built from its key in readField. Apart from constants, nothing
 * is kept between calls, so the URL and element lists must describe the same request the reply
 * answers.
 */
#include "varnel/agent/agent_planner_protocol.h"

#include "foundation/errors.h"
#include "foundation/regex.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/agent/agent_tool_catalog.h"
#include "varnel/agent/planner_links.h"
#include "varnel/agent/reply_fence.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/security/secret_words.h"

#include <QUuid>

#include <cmath>

namespace varnel::agent {

namespace {

using foundation::Json;
using security::PrivacyRedactor;

constexpr qsizetype kDefaultFieldLimit = 600;
// Shown in place of the model's own wording whenever it asks for a login, so what it wrote there
// does not reach the user.
const QString kSignInQuestion = QStringLiteral(
    "Sign in on the website, then continue this task. Do not share your password or OTP in chat.");

struct Rejection {
  const char16_t* message;
  const char16_t* code;
  const char16_t* hint;
};

// The numbers are repeated by hand: 24000 is kMaxReplyLength, 8000 and 3000 are the limits decode
// passes to readField. Change them together, or the hint misleads the model.
const Rejection kOversizedPlan{u"The agent plan was too large.", u"oversized_plan",
                               u"Return one JSON proposal within 24000 characters, with summary at most 8000 "
                               u"and evidence at most 3000."};
const Rejection kInvalidJson{u"The agent returned invalid JSON.", u"invalid_json",
                             u"Return exactly one valid JSON object using the browser task protocol."};
const Rejection kNotAnObject{u"The agent returned an invalid plan.", u"invalid_completion",
                             u"Return one JSON object, not a list, string, or null."};
const Rejection kInvalidVisiblePlan{
    u"The task plan is invalid.", u"invalid_visible_plan",
    u"A plan accepts only action and steps: an array of 2 to 6 nonempty, user-facing "
    u"step titles of at most 120 characters each."};
const Rejection kUnobservedSignIn{u"The sign-in page is not an observed destination.",
                                  u"unobserved_destination",
                                  u"Use an exact current allowed URL for the site, or omit url."};
const Rejection kPrivateQuestion{
    AgentPlannerProtocol::kPrivateQuestion, u"private_user_question",
    u"Ask only necessary non-private task details. Use kind login for a website sign-in "
    u"gate; the user signs in on the website."};
const Rejection kInvalidQuestion{
    u"The requested user input is invalid.", u"invalid_user_question",
    u"waitForUser accepts kind clarification or login, one brief question, and an optional observed url."};
const Rejection kInvalidCompletion{
    u"Invalid agent completion.", u"invalid_completion",
    u"A done object accepts only action, boolean success, string summary, string "
    u"evidence, and an optional sources array."};
const Rejection kInvalidPlanStep{
    u"The selected plan step is invalid.", u"invalid_plan_step",
    u"Use planStep as an integer from 1 to 6 naming the current visible plan step."};
const Rejection kUnsupportedAction{u"This browser action is unsupported.", u"unsupported_action",
                                   u"Choose one action from the supplied browser tool catalog."};
const Rejection kUnexpectedArgument{
    u"Unexpected browser action argument.", u"invalid_arguments",
    u"Use only the exact arguments listed for the chosen action in the browser tool catalog."};
const Rejection kUnobservedDestination{u"The agent proposed an unobserved destination.",
                                       u"unobserved_destination",
                                       u"Use an exact current allowed URL or an observed element ID. Do not "
                                       u"invent destination paths. Search or follow "
                                       u"observed links to discover a missing page."};
const Rejection kUnavailableElement{
    u"The requested page element is no longer available.", u"unavailable_element",
    u"Use only element IDs in the fresh observation. The rejected proposal did not run."};
const Rejection kInvalidArguments{u"The browser action arguments are invalid.", u"invalid_arguments",
                                  u"Follow the exact argument types, ranges, and time requirements for the "
                                  u"chosen action in the tool catalog."};
const Rejection kInvalidSources{
    u"Invalid agent sources.", u"invalid_sources",
    u"Return sources as an array of at most 9 exact URLs from observedSourceUrls."};
// Shares message and code with kUnreadSourceInText; the hint differs, because here the bad URL
// stands in the sources array and there in the summary or evidence.
const Rejection kUnreadSourceListed{
    u"The agent cited an unread source.", u"unread_source",
    u"Cite only exact observedSourceUrls whose content was supplied. A channel link or other observed "
    u"hyperlink is "
    u"not a read source. Remove unread citations or open and read that page first."};
const Rejection kUnreadSourceInText{
    u"The agent cited an unread source.", u"unread_source",
    u"Summary and evidence may cite only observedSourceUrls whose content was supplied. An allowed "
    u"navigation URL "
    u"alone is not a read source. Remove unread citations or open and read that page first."};
const Rejection kTooManySources{
    u"The agent source list was too large.", u"invalid_sources",
    u"Use at most 9 observed source URLs, with a combined URL length of at most 8000 characters."};

[[noreturn]] void reject(const Rejection& rejection) {
  throw AgentPlanValidationException(QString::fromUtf16(rejection.message),
                                     QString::fromUtf16(rejection.code), QString::fromUtf16(rejection.hint));
}

// Builds message and code from the key: a bad url field gives "Invalid agent url." and
// invalid_url.
[[noreturn]] void rejectField(const QString& key, const QString& hint) {
  throw AgentPlanValidationException(QStringLiteral("Invalid agent %1.").arg(key),
                                     QStringLiteral("invalid_") + key, hint);
}

// A number the rule accepted, as the text an argument holds: 5000.0 is "5000" under a whole-number
// rule, and a fraction keeps its shortest form.
QString numberText(const Json& value, const AgentNumericRule& rule) {
  if (value.is_number_integer()) {
    return QString::fromStdString(value.dump());
  }
  const double number = value.get<double>();
  return rule.wholeNumber ? QString::number(static_cast<qint64>(number))
                          : QString::fromStdString(value.dump());
}

// One field of a reply: a nonempty text within its limit (measured before trimming), or a number its
// rule accepts; anything else is refused with the field's own code.
QString readField(const Json& reply, const QString& key, qsizetype limit = kDefaultFieldLimit,
                  const std::optional<AgentNumericRule>& rule = std::nullopt) {
  const auto found = reply.find(key.toStdString());
  Json value = found == reply.end() ? Json() : *found;
  // A condition may come as an object; it is turned into its JSON text here and then has to meet
  // the length limit like any other string.
  if (key == u"condition" && value.is_object()) {
    value = foundation::jsonString(foundation::dumpJson(value));
  }
  // A number without a rule is refused further down, as it is no string. The reverse gets through:
  // "5" sent as text for a numeric argument is accepted here on its length alone, and its format
  // is left to validateArguments.
  if (value.is_number() && rule) {
    if (!rule->accepts(value.get<double>())) {
      rejectField(key, QStringLiteral("Use a finite %1 from %2 to %3 for %4.")
                           .arg(rule->wholeNumber ? QStringLiteral("integer") : QStringLiteral("number"))
                           .arg(rule->minimum)
                           .arg(rule->maximum)
                           .arg(key));
    }
    return numberText(value, *rule);
  }
  if (value.is_string()) {
    const QString text = foundation::toQString(value);
    // The limit counts the untrimmed text, so 600 characters followed by a space are 601 and fail
    // a limit of 600.
    if (!text.trimmed().isEmpty() && text.size() <= limit) {
      return text.trimmed();
    }
  }
  rejectField(
      key, QStringLiteral("Return %1 as a nonempty string of at most %2 characters. Keep requested facts and "
                          "source URLs in the visible summary.")
               .arg(key)
               .arg(limit));
}

bool onlyKeys(const Json& reply, std::initializer_list<const char*> allowed) {
  for (const auto& item : reply.items()) {
    if (std::find_if(allowed.begin(), allowed.end(),
                     [&item](const char* key) { return item.key() == key; }) == allowed.end()) {
      return false;
    }
  }
  return true;
}

AgentDecision decodePlan(const Json& reply) {
  if (!onlyKeys(reply, {"action", "steps"}) || !reply.contains("steps")) {
    reject(kInvalidVisiblePlan);
  }
  const Json& steps = reply.at("steps");
  if (!steps.is_array() || steps.size() < 2 || steps.size() > 6) {
    reject(kInvalidVisiblePlan);
  }
  QStringList titles;
  for (const Json& step : steps) {
    // A step that is not a string becomes an empty title and fails the next check. The 120
    // characters are counted before trimming.
    const QString title = step.is_string() ? foundation::toQString(step) : QString();
    if (title.trimmed().isEmpty() || title.size() > 120) {
      reject(kInvalidVisiblePlan);
    }
    titles.append(PrivacyRedactor::text(title.trimmed(), 120));
  }
  AgentDecision decision;
  decision.plan = titles;
  return decision;
}

// Reads a clarification or login question with an optional site address. Both text fields are read
// before the key check, so a missing kind is reported as invalid_kind rather than
// invalid_user_question.
AgentDecision decodeQuestion(const Json& reply, const QStringList& allowedUrls) {
  const QString kind = readField(reply, QStringLiteral("kind"), 20);
  const QString question = readField(reply, QStringLiteral("question"));
  if ((kind != u"clarification" && kind != u"login") ||
      !onlyKeys(reply, {"action", "kind", "question", "url"})) {
    reject(kInvalidQuestion);
  }
  AgentUserInputRequest request;
  request.kind = kind == u"login" ? AgentUserInputKind::login : AgentUserInputKind::clarification;
  if (reply.contains("url")) {
    const std::optional<QString> known =
        planner_links::knownDestination(readField(reply, QStringLiteral("url"), 2048), allowedUrls);
    if (!known) {
      reject(kUnobservedSignIn);
    }
    request.siteUrl = PrivacyRedactor::url(*known);
  }
  // A login question skips this check because its wording is replaced by kSignInQuestion below; a
  // clarification keeps the model's words and must not ask for a secret.
  if (request.kind == AgentUserInputKind::clarification && security::SecretWords::named(question)) {
    reject(kPrivateQuestion);
  }
  request.question =
      request.kind == AgentUserInputKind::login ? kSignInQuestion : PrivacyRedactor::text(question, 600);
  AgentDecision decision;
  decision.userInput = request;
  return decision;
}

// Turns the 1-based step of the reply into a 0-based index: 1 gives 0 and 6 gives 5. Without the
// key there is no step; a string, a fraction, 0 or 7 is refused.
std::optional<int> readPlanStep(const Json& reply) {
  if (!reply.contains("planStep")) {
    return std::nullopt;
  }
  const Json& step = reply.at("planStep");
  if (!step.is_number_integer() || step.get<qint64>() < 1 || step.get<qint64>() > 6) {
    reject(kInvalidPlanStep);
  }
  return static_cast<int>(step.get<qint64>()) - 1;
}

AgentArguments readArguments(const Json& reply, const AgentToolEntry& entry) {
  AgentArguments arguments;
  const auto read = [&](const QString& name) {
    // The rule for a number can depend on the operation argument, taken from what has been read so
    // far. The catalog must therefore list operation before a numeric argument that depends on it,
    // or the rule is looked up with an empty operation.
    const auto rule =
        AgentToolCatalog::numericRule(entry.type, name, arguments.value(QStringLiteral("operation")));
    arguments.insert(name, readField(reply, name, AgentToolCatalog::maxLength(name), rule));
  };
  for (const QString& name : entry.required) {
    read(name);
  }
  for (const QString& name : entry.optional) {
    if (reply.contains(name.toStdString())) {
      read(name);
    }
  }
  // What is left over is an argument the entry does not know. The three exempt keys belong to the
  // reply itself and are read elsewhere.
  for (const auto& item : reply.items()) {
    const QString key = QString::fromStdString(item.key());
    if (key != u"action" && key != u"description" && key != u"planStep" && !arguments.contains(key)) {
      reject(kUnexpectedArgument);
    }
  }
  return arguments;
}

// Builds a proposed browser action. The order sets which refusal the model sees first:
// description, plan step, action name, arguments, address, element, then the formats. Nothing is
// run here; the decision just carries the checked action.
AgentDecision decodeAction(const Json& reply, const QString& name, const QStringList& allowedUrls,
                           const QSet<QString>& observedElementIds) {
  static const foundation::Regex kElementId(QStringLiteral("^p\\d+$"));
  const QString description = readField(reply, QStringLiteral("description"), 180);
  const std::optional<int> planStep = readPlanStep(reply);
  const std::optional<AgentActionType> type = agentActionTypeFromName(name);
  const AgentToolEntry* entry = type ? AgentToolCatalog::find(*type) : nullptr;
  if (!entry) {
    reject(kUnsupportedAction);
  }
  AgentArguments arguments = readArguments(reply, *entry);
  if (arguments.contains(QStringLiteral("url"))) {
    const std::optional<QString> known =
        planner_links::knownDestination(arguments.value(QStringLiteral("url")), allowedUrls);
    if (!known) {
      reject(kUnobservedDestination);
    }
    // From here on the action carries the address knownDestination returned, not the text the
    // model sent.
    arguments.insert(QStringLiteral("url"), *known);
  }
  if (arguments.contains(QStringLiteral("elementId"))) {
    const QString elementId = arguments.value(QStringLiteral("elementId"));
    // The ID must belong to the current observation and also look like p12; being in the set is
    // not enough by itself.
    if (!observedElementIds.contains(elementId) || !kElementId.test(elementId)) {
      reject(kUnavailableElement);
    }
  }
  // Only validateArguments stands in the try block. Its FormatError is replaced by a refusal with
  // a hint for the model, and it sees the url after the replacement above.
  try {
    AgentPlannerProtocol::validateArguments(*type, arguments);
  } catch (const foundation::FormatError&) {
    reject(kInvalidArguments);
  }
  AgentDecision decision;
  // The model supplies neither the ID nor the mutating flag: the first is a new UUID, the second
  // follows from the action type.
  decision.action = AgentAction{QUuid::createUuid().toString(QUuid::WithoutBraces),
                                *type,
                                description,
                                AgentActionStatus::proposed,
                                isMutatingAgentAction(*type),
                                arguments};
  decision.planStep = planStep;
  return decision;
}

}  // namespace

AgentDecision AgentPlannerProtocol::decode(const QString& reply, const QStringList& allowedUrls,
                                           const QSet<QString>& observedElementIds,
                                           const QStringList& observedSourceUrls, ReadPages readPages) {
  const QString text = withoutReplyFence(reply);
  if (text.size() > kMaxReplyLength) {
    reject(kOversizedPlan);
  }
  Json parsed;
  // Keep this block to the parsing alone: the refusals thrown further down are FormatErrors too
  // and would all turn into invalid_json if they were caught here.
  try {
    parsed = foundation::parseJson(text);
  } catch (const foundation::FormatError&) {
    reject(kInvalidJson);
  }
  if (!parsed.is_object()) {
    reject(kNotAnObject);
  }
  const QString action = readField(parsed, QStringLiteral("action"));
  if (action == u"plan") {
    return decodePlan(parsed);
  }
  if (action == u"waitForUser") {
    return decodeQuestion(parsed, allowedUrls);
  }
  if (action != u"done") {
    return decodeAction(parsed, action, allowedUrls, observedElementIds);
  }
  const QString evidence = readField(parsed, QStringLiteral("evidence"), 3000);
  const QString summary = readField(parsed, QStringLiteral("summary"), 8000);
  // success must be a JSON boolean; the text "true" is refused. sources may be missing, and then
  // visibleCompletion gets null for it.
  if (!parsed.contains("success") || !parsed.at("success").is_boolean() ||
      !onlyKeys(parsed, {"action", "success", "summary", "evidence", "sources"})) {
    reject(kInvalidCompletion);
  }
  AgentDecision decision;
  decision.success = parsed.at("success").get<bool>();
  decision.summary = visibleCompletion(allowedUrls, evidence, observedSourceUrls,
                                       parsed.value("sources", Json()), decision.success, summary, readPages);
  return decision;
}

AgentPlannerProtocol::ReadPages AgentPlannerProtocol::readPagesFor(const QList<AgentAction>& actions) {
  return onlySaved(actions) ? ReadPages::unlisted : ReadPages::listed;
}

// Runs once through the actions: a completed one outside both sets decides false at once. Reading
// a page and then creating a reminder gives true; reading alone, or an empty list, gives false
// because nothing was saved.
bool AgentPlannerProtocol::onlySaved(const QList<AgentAction>& actions) {
  static const QSet<AgentActionType> kSaves = {
      AgentActionType::createReminder, AgentActionType::scheduleResearch, AgentActionType::createWatch,
      AgentActionType::saveWorkflow,   AgentActionType::saveHandoff,      AgentActionType::saveProfile,
      AgentActionType::saveFormDraft,  AgentActionType::saveSnippet,      AgentActionType::saveResearch};
  // Going to a page and reading it only lead up to what was saved: the answer still only confirms it.
  static const QSet<AgentActionType> kLookingOnly = {
      AgentActionType::navigate, AgentActionType::openTab,  AgentActionType::search,
      AgentActionType::readPage, AgentActionType::scroll,   AgentActionType::waitForElement,
      AgentActionType::back,     AgentActionType::switchTab};
  bool saved = false;
  for (const AgentAction& action : actions) {
    if (action.status != AgentActionStatus::completed || kLookingOnly.contains(action.type)) continue;
    if (!kSaves.contains(action.type)) return false;
    saved = true;
  }
  return saved;
}

// Checks the citations in three steps: the sources array, then the URLs written in summary and
// evidence, then the total. Comparison runs on the keys planner_links makes, and cited holds keys
// in the order of their first mention.
QString AgentPlannerProtocol::visibleCompletion(const QStringList& allowedUrls, const QString& evidence,
                                                const QStringList& observedSourceUrls, const Json& sources,
                                                bool success, const QString& summary, ReadPages readPages) {
  const QStringList readKeys = planner_links::sourceKeys(observedSourceUrls);
  QStringList cited;
  if (!sources.is_null()) {
    // The nine are counted before duplicates are merged, so ten copies of one URL are refused.
    if (!sources.is_array() || sources.size() > 9) {
      reject(kInvalidSources);
    }
    for (const Json& source : sources) {
      const QString url = source.is_string() ? foundation::toQString(source) : QString();
      const std::optional<QString> key = planner_links::sourceKey(url);
      if (!source.is_string() || !key || !readKeys.contains(*key)) {
        reject(kUnreadSourceListed);
      }
      if (!cited.contains(*key)) {
        cited.append(*key);
      }
    }
  }
  const QStringList allowedKeys = planner_links::sourceKeys(allowedUrls);
  // Evidence is searched as well, though the returned text does not contain it: an unread URL
  // there can refuse the reply, and a read one counts as cited.
  for (const QString& url : planner_links::textSources(summary) + planner_links::textSources(evidence)) {
    if (readKeys.contains(url)) {
      if (!cited.contains(url)) {
        cited.append(url);
      }
    } else if (success || !allowedKeys.contains(url)) {
      // A page the task could have opened but did not read may be named in a failed task's answer.
      reject(kUnreadSourceInText);
    }
  }
  // Fallback for an answer that cites nothing: the first nine read pages, in the order given. With
  // twelve read pages, the last three are left out.
  if (cited.isEmpty() && readPages == ReadPages::listed) {
    cited = readKeys.mid(0, 9);
  }
  // Nine URLs in the array and a tenth in the text pass the earlier checks and stop here. The
  // 8,000 characters count the joined URLs without separators, and the fallback list is held to
  // them too.
  if (cited.size() > 9 || cited.join(QString()).size() > 8000) {
    reject(kTooManySources);
  }
  QStringList listed;
  for (const QString& url : cited) {
    // Looks for the key's exact text in the summary, so a page written there in another form is
    // listed again; one cited in the evidence alone is listed too.
    if (!summary.contains(url)) {
      listed.append(QStringLiteral("- <") + url + QStringLiteral(">"));
    }
  }
  return listed.isEmpty() ? summary : summary + QStringLiteral("\n\nSources:\n") + listed.join(u'\n');
}

}  // namespace varnel::agent
