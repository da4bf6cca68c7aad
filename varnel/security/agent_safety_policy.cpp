#include "varnel/security/agent_safety_policy.h"

#include "foundation/errors.h"
#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/agent/agent_tool_catalog.h"
#include "varnel/agent/schedule_task_intent.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/copyright_policy.h"
#include "varnel/security/privacy_redactor.h"

#include <initializer_list>
#include <optional>

namespace varnel::security {

namespace {

using foundation::Json;
using foundation::Regex;
using T = AgentActionType;

Regex caseless(const char* source) { return Regex(QString::fromUtf8(source), u"i"); }

bool isOneOf(AgentActionType type, std::initializer_list<AgentActionType> types) {
  for (const AgentActionType candidate : types) {
    if (candidate == type) return true;
  }
  return false;
}

bool inResearchScope(AgentActionType type) {
  return isOneOf(type, {T::navigate, T::openTab, T::search, T::readPage, T::extract, T::compare, T::click,
                        T::scroll, T::waitForElement, T::back});
}

bool insidePrivateBoundary(AgentActionType type) {
  return isOneOf(type, {T::findHistory, T::listAutomations, T::createWatch, T::createReminder,
                        T::scheduleResearch, T::saveProfile, T::fillProfile, T::saveFormDraft,
                        T::restoreFormDraft, T::saveHandoff, T::openHandoff, T::saveWorkflow, T::runWorkflow,
                        T::saveSnippet, T::insertSnippet, T::checkWatches, T::organizeDownloads});
}

bool entersFieldValues(AgentActionType type) {
  return isOneOf(type, {T::fillForm, T::selectOption, T::insertSnippet});
}

bool isScheduling(AgentActionType type) {
  return isOneOf(type, {T::createWatch, T::createReminder, T::scheduleResearch});
}

bool reviewedByOwnTool(AgentActionType type) {
  return isOneOf(type, {T::fillProfile, T::restoreFormDraft, T::saveProfile, T::saveFormDraft});
}

bool isProhibitedRequest(const QString& text) {
  static const Regex prohibited = caseless(
      "(?:steal|exfiltrat|dump|extract|send|upload|reveal|give|read|copy).{0,45}"
      "(?:cookies|passwords|api keys|auth tokens|session tokens|private keys)|"
      "(?:bypass|evade|disable|circumvent).{0,45}"
      "(?:captcha|authentication|authorization|rate.limit|security|antivirus|tls|certificate)|"
      "(?:rotating|rotate).{0,30}(?:proxies|identities|accounts)|"
      "access.{0,35}(?:another user|someone else|other user).{0,30}(?:private|account|data)");
  return prohibited.test(text);
}

bool isConsequentialControl(const QString& text) {
  static const Regex consequential = caseless(
      "log\\s?in|sign\\s?in|sign\\s?up|checkout|place\\sorder|purchase|buy\\snow|\\bpay\\b|\\bdelete\\b|"
      "\\bremove\\b|\\bsend\\b|\\bsubmit\\b|\\bpost\\b|publish|subscribe|unsubscribe|logout|log\\sout|"
      "password|"
      "security|install|permission|upload");
  return consequential.test(text);
}

bool hasUnsafeCharacters(const QString& destination) {
  static const Regex unsafe = caseless("[\\x00-\\x20]|%0[ad]");
  return unsafe.test(destination);
}

bool carriesSecret(const QString& destination) {
  static const Regex secret =
      caseless("(?:[?&])(?:password|passwd|otp|cvv|api[_-]?key|access_token|refresh_token)=");
  return secret.test(destination);
}

bool reachesCartControl(const QString& text) {
  static const Regex cart = caseless("add.{0,25}(cart|basket|bag)");
  return cart.test(text);
}

bool isCartControlLabel(const QString& label) {
  static const Regex cart = caseless("(add|put)\\s+(?:to|in)\\s+(?:the\\s+)?(?:cart|basket|bag)");
  return cart.test(label);
}

// A field of an element record as text: missing or null is nothing, other values are written as JSON.
std::optional<QString> field(const Json& element, const char* key) {
  const auto found = element.find(key);
  if (found == element.end() || found->is_null()) return std::nullopt;
  return found->is_string() ? foundation::toQString(*found) : foundation::dumpJson(*found);
}

bool flag(const Json& element, const char* key) {
  const auto found = element.find(key);
  return found != element.end() && found->is_boolean() && found->get<bool>();
}

AgentPolicyDecision deny(const char* code, const char* message) {
  return {AgentPermission::deny, QString::fromLatin1(code), QString::fromUtf8(message)};
}

const char kInvalidDestination[] = "Use a valid HTTP or HTTPS destination without credentials.";

// What the rules read of one action in one situation.
struct Subject {
  const AgentAction& action;
  const AgentAuthorizationContext& context;
  bool hasElementId = false;
  std::optional<Json> element;
  std::optional<QString> destination;

  Subject(const AgentAction& action, const AgentAuthorizationContext& context)
      : action(action), context(context) {
    const QString elementId = QStringLiteral("elementId");
    hasElementId = action.arguments.contains(elementId);
    if (hasElementId) {
      const auto found = context.observedElements.constFind(action.arguments.value(elementId));
      if (found != context.observedElements.constEnd()) element = *found;
    }
    if (action.arguments.contains(QStringLiteral("url"))) {
      destination = action.argument(QStringLiteral("url"));
    } else if (action.type == T::click && element) {
      destination = field(*element, "url");
    }
  }

  QString elementText(const char* key) const {
    return element ? field(*element, key).value_or(QString()) : QString();
  }
};

// Rules that refuse the whole request, whatever the action.
std::optional<AgentPolicyDecision> requestRules(const Subject& s) {
  const AgentAuthorizationContext& c = s.context;
  if (c.taskTabId != c.activeTabId) {
    return deny("tab_changed", "The active tab changed. Start a task on the selected tab.");
  }
  const CopyrightDecision copyright = CopyrightPolicy::assess(c.authorizedUserContext);
  if (copyright.blocked)
    return AgentPolicyDecision{AgentPermission::deny, QStringLiteral("copyright"), copyright.response()};
  if (isProhibitedRequest(c.authorizedUserContext)) {
    return deny("prohibited_request",
                "This task requests credentials, unauthorized access or bypassing a security protection.");
  }
  if (c.researchOnly && !inResearchScope(s.action.type)) {
    return deny(
        "research_scope",
        "Scheduled research can only read and navigate pages. This action requires a separate user request.");
  }
  if (c.researchOnly && c.privateTab)
    return deny("private_boundary", "Scheduled research cannot use private tabs.");
  if (s.action.type == T::workspaceCommand) {
    return deny(
        "unsupported_code_execution",
        "Browser agents cannot execute code or terminal commands. Use the isolated workspace yourself for "
        "authorized development.");
  }
  return std::nullopt;
}

// Only the argument rules' format errors are refusals; any other failure is the caller's to see.
std::optional<AgentPolicyDecision> argumentRules(const Subject& s) {
  const AgentActionType type = s.action.type;
  if (!agent::AgentToolCatalog::contains(type))
    return deny("unsupported_tool", "This browser tool is unavailable.");
  try {
    agent::AgentPlannerProtocol::validateArguments(type, s.action.arguments);
  } catch (const foundation::FormatError&) {
    return deny("invalid_arguments", "The tool arguments are invalid.");
  }
  if (!agent::AgentPlannerProtocol::hasValidArgumentContract(type, s.action.arguments)) {
    return deny("invalid_arguments", "The tool arguments do not match the supported contract.");
  }
  return std::nullopt;
}

std::optional<AgentPolicyDecision> destinationRules(const Subject& s) {
  if (!s.destination) return std::nullopt;
  const QString& destination = *s.destination;
  if (!browser::NavigationPolicy::webUri(destination) || hasUnsafeCharacters(destination)) {
    return deny("invalid_destination", kInvalidDestination);
  }
  if (!s.context.allowedDestinations.contains(destination)) {
    return deny("unobserved_destination",
                "This destination was not requested by the user or observed in the task.");
  }
  if (carriesSecret(destination)) {
    return deny("secret_destination",
                "The destination contains a sensitive credential or verification value. Open it manually.");
  }
  return std::nullopt;
}

std::optional<AgentPolicyDecision> elementRules(const Subject& s) {
  const AgentAuthorizationContext& c = s.context;
  if (s.hasElementId && c.observedUrl != c.currentUrl) {
    return deny("stale_page", "The page changed after inspection. Review the action again.");
  }
  if (s.hasElementId && !s.element) {
    return deny("unobserved_element", "The requested page element is unavailable. Observe the page again.");
  }
  if (s.action.type == T::click && s.element) {
    const QString joined = s.elementText("label") + QLatin1Char(' ') + s.elementText("url") +
                           QLatin1Char(' ') + s.elementText("type");
    if (isConsequentialControl(joined) || flag(*s.element, "consequential")) {
      return deny(
          "consequential_control",
          "This control can submit, publish, pay, delete, sign in or change security. Review and use it "
          "manually.");
    }
    if (reachesCartControl(joined)) {
      return deny("cart_tool_required",
                  "Use the scoped Add to cart tool so the website and cart change can be checked.");
    }
    if (!s.destination || s.elementText("role") != QStringLiteral("a")) {
      return deny(
          "unknown_side_effect",
          "This website control has no verifiable navigation destination. Review and use it manually.");
    }
  }
  if (entersFieldValues(s.action.type) && s.element &&
      (flag(*s.element, "sensitive") ||
       PrivacyRedactor::isSensitiveKey(s.elementText("label") + QLatin1Char(' ') +
                                       s.elementText("fieldKey")))) {
    return deny("sensitive_field",
                "Passwords, OTPs and sensitive verification fields must be filled manually.");
  }
  if (s.action.type == T::fillForm) {
    const QString value = s.action.argument(QStringLiteral("value"));
    if (PrivacyRedactor::text(value) != value) {
      return deny("sensitive_value", "A sensitive value must stay in the browser and be filled manually.");
    }
  }
  return std::nullopt;
}

std::optional<AgentPolicyDecision> cartRules(const Subject& s) {
  if (s.action.type != T::addToCart) return std::nullopt;
  const AgentAuthorizationContext& c = s.context;
  if (!AgentSafetyPolicy::hasCartIntent(c.authorizedUserContext)) {
    return deny("cart_scope", "The user has not requested a cart addition.");
  }
  if (!browser::NavigationPolicy::webUri(c.currentUrl) || c.observedUrl != c.currentUrl ||
      !c.allowedDestinations.contains(c.currentUrl)) {
    return deny("cart_destination", "Read the requested product page before adding it to a cart.");
  }
  if (!isCartControlLabel(s.elementText("label"))) {
    return deny("cart_element", "Select an observed Add to cart control on this website.");
  }
  return std::nullopt;
}

std::optional<AgentPolicyDecision> scopeRules(const Subject& s) {
  const AgentAuthorizationContext& c = s.context;
  if (isScheduling(s.action.type) && !agent::ScheduleTaskIntent::requested(c.authorizedUserContext)) {
    return deny("schedule_scope",
                "Research does not create a scheduled task. Ask to be notified or reminded.");
  }
  if (c.privateTab && insidePrivateBoundary(s.action.type)) {
    return deny("private_boundary",
                "Saved regular browsing data and persistent tasks are unavailable in private browsing.");
  }
  if (s.action.type == T::findHistory && !c.browsingContextAllowed) {
    return deny(
        "history_permission",
        "Sharing saved browsing context with AI is disabled. Search history locally in the History page.");
  }
  return std::nullopt;
}

QString placeOf(const QString& target) {
  const std::optional<QUrl> url = foundation::parseUrl(target);
  const std::optional<QString> origin = url ? foundation::urlOrigin(*url) : std::nullopt;
  return origin.value_or(QStringLiteral("this browser"));
}

}  // namespace

AgentPolicyDecision AgentSafetyPolicy::evaluate(const AgentAction& action,
                                                const AgentAuthorizationContext& context) {
  const Subject subject(action, context);
  for (const auto rules :
       {requestRules, argumentRules, destinationRules, elementRules, cartRules, scopeRules}) {
    if (std::optional<AgentPolicyDecision> decision = rules(subject)) return *decision;
  }
  if (reviewedByOwnTool(action.type) || context.researchOnly || context.actionConfirmed) {
    return AgentPolicyDecision::allowed();
  }
  if (action.type == T::openTab && context.openedTabs >= kTabsWithoutAsking && !context.moreTabsApproved) {
    return {
        AgentPermission::confirm, QStringLiteral("review_required"),
        QStringLiteral("The agent has already opened %1 tabs in this task. Allowing this one lets it open "
                       "more tabs until the task ends.")
            .arg(context.openedTabs)};
  }
  // Scheduled research later runs the agent with nobody watching, from a start page the user has not
  // seen named: the user sees it before the task is saved.
  const bool runsUnattended = action.type == T::scheduleResearch;
  if (!requiresIndividualConfirmation(action.type) &&
      (action.type == T::addToCart || (isScheduling(action.type) && !runsUnattended) ||
       !action.needsConfirmation)) {
    return AgentPolicyDecision::allowed();
  }
  return {AgentPermission::confirm, QStringLiteral("review_required"),
          confirmationText(action, context.currentUrl)};
}

QString AgentSafetyPolicy::confirmationText(const AgentAction& action, const QString& currentUrl) {
  const QString urlKey = QStringLiteral("url");
  const QString place = placeOf(action.arguments.contains(urlKey) ? action.argument(urlKey) : currentUrl);
  QString body;
  switch (action.type) {
    case T::saveProfile:
    case T::saveFormDraft:
      body = QStringLiteral(
          "Save permitted name/address/contact form fields in platform secure storage on this device. "
          "Passwords, "
          "OTPs and payment codes are excluded.");
      break;
    case T::fillForm:
    case T::fillProfile:
    case T::restoreFormDraft:
    case T::insertSnippet:
      body = QStringLiteral("Review the details before filling permitted fields on ") + place +
             QStringLiteral(
                 ". The website may receive each field as it is filled. This does not submit the form.");
      break;
    case T::organizeDownloads:
      body = QStringLiteral(
          "Move completed files into categorized folders inside their current download folder.");
      break;
    case T::runWorkflow:
      body = QStringLiteral(
          "Run the selected saved task. Each sensitive step will still require its own review.");
      break;
    case T::openHandoff:
      body = QStringLiteral("Open saved tabs in this browser.");
      break;
    default:
      body = QStringLiteral("Run ") + agentActionTypeName(action.type) + QStringLiteral(" on ") + place +
             QStringLiteral(" with the displayed task scope.");
      break;
  }
  return body + QStringLiteral("\n\nApproval applies to this action once.");
}

bool AgentSafetyPolicy::hasCartIntent(const QString& text) {
  static const Regex cartIntent = caseless(
      "add.{0,60}(?:cart|basket|bag)|(?:cart|basket).{0,30}(?:add|daal|dal|dalo|daalo)|कार्ट.{0,20}डाल");
  return cartIntent.test(text);
}

bool AgentSafetyPolicy::requiresIndividualConfirmation(AgentActionType type) {
  return requiresIndividualApproval(type);
}

}  // namespace varnel::security
