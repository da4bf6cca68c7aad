/*
 * Compares a proposed cart selection with patterns found in the user's text and keeps the state of
 * the last add attempt. The variant checks run in a fixed order and stop at the first mismatch,
 * which validateCompletion turns into a plan validation error for the planner. A finish is judged
 * by the stored attempt instead, which counts only while its session is the host's current one.
 */
#include "varnel/browser/agent_tools/cart_checks.h"

#include "foundation/errors.h"
#include "foundation/regex.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/security/agent_safety_policy.h"

namespace varnel::browser {

namespace {

// Matches a phone family, its number and any suffixes in one piece, so "iPhone 15 Pro Max" is a
// single match and not just "iPhone 15".
const foundation::Regex& modelPattern() {
  static const foundation::Regex pattern(
      QStringLiteral("\\b(?:iphone\\s*\\d+|galaxy\\s*[asz]\\s*\\d+|pixel\\s*\\d+|oneplus\\s*\\d+)"
                     "(?:\\s*(?:pro|max|plus|ultra|mini|lite|fe)\\b)*"),
      u"gi");
  return pattern;
}

// The word boundaries keep "red" from matching inside "required". "safed" and "kala" are mapped to
// white and black by canonicalColour().
const foundation::Regex& colourPattern() {
  static const foundation::Regex pattern(
      QStringLiteral("\\b(?:white|black|blue|green|red|pink|purple|yellow|orange|silver|gold|grey|gray|"
                     "safed|kala)\\b"),
      u"gi");
  return pattern;
}

const foundation::Regex& storagePattern() {
  static const foundation::Regex pattern(QStringLiteral("\\b\\d+\\s*(?:GB|TB)\\b"), u"gi");
  return pattern;
}

// Each match fills one of three groups: "qty: 2", "2 pieces", or a line holding only a number. The
// last form looks ahead to the line break without consuming it, so a number on the next line can
// match too. Counts have at most two digits, so "256" alone on a line is no quantity.
const foundation::Regex& quantityPattern() {
  static const foundation::Regex pattern(
      QStringLiteral("\\b(?:quantity|qty)\\s*[:x]?\\s*(\\d{1,2})\\b|\\b(\\d{1,2})\\s*(?:units?|pieces?|"
                     "phones?|items?)\\b|(?:^|\\n)\\s*(\\d{1,2})\\s*(?=\\n|$)"),
      u"gi");
  return pattern;
}

const foundation::Regex& bareNumber() {
  static const foundation::Regex pattern(QStringLiteral("^\\d{1,4}$"));
  return pattern;
}

// Makes spelling variants comparable: "iPhone 15 Pro" and "iphone-15 pro" both become
// "iphone15pro".
QString normalize(const QString& text) {
  static const foundation::Regex others(QStringLiteral("[^a-z0-9]+"), u"g");
  return others.replace(text.toLower(), QString());
}

QString canonicalColour(const QString& colour) {
  const QString lower = colour.trimmed().toLower();
  if (lower == u"safed") return QStringLiteral("white");
  if (lower == u"kala") return QStringLiteral("black");
  if (lower == u"grey") return QStringLiteral("gray");
  return lower;
}

void requireModel(const QString& words, const QString& product) {
  const std::vector<foundation::RegexMatch> models = modelPattern().matchAll(words);
  if (models.empty()) return;
  const QString normalized = normalize(product);
  for (const foundation::RegexMatch& model : models) {
    // The product must end with the model, so a request for "iPhone 15" accepts "Apple iPhone 15"
    // but refuses "Apple iPhone 15 Pro". When the user's text names several models, matching one
    // of them is enough.
    if (normalized.endsWith(normalize(model.captured()))) return;
  }
  throw foundation::StateError(QStringLiteral(
      "The proposed cart product differs from the requested model. Keep the exact model or ask the user to "
      "clarify."));
}

void requireColour(const QString& words, const QString& colour) {
  const std::vector<foundation::RegexMatch> colours = colourPattern().matchAll(words);
  // The last colour in the user's text decides, so one named further on replaces an earlier one.
  // If none was named, whatever colour is proposed passes.
  if (colours.empty() || canonicalColour(colour) == canonicalColour(colours.back().captured())) return;
  throw foundation::StateError(
      QStringLiteral("The requested colour must be supplied and verified before adding to cart."));
}

void requireStorage(const QString& words, const QString& storage) {
  const std::vector<foundation::RegexMatch> sizes = storagePattern().matchAll(words);
  // The last size named must appear somewhere in the proposed storage, which may hold more: "8 GB
  // RAM, 256 GB" passes for "256GB".
  if (sizes.empty() || normalize(storage).contains(normalize(sizes.back().captured()))) return;
  throw foundation::StateError(
      QStringLiteral("The requested storage must be supplied and verified before adding to cart."));
}

// Covers an answer without a unit, which storagePattern() cannot find. The answer "256" accepts
// "256 GB" but refuses "128 GB", and also a bare "256".
void requireAnsweredStorage(const std::optional<QString>& answer, const QString& storage) {
  if (!answer || !bareNumber().test(*answer)) return;
  // The answer is known to be digits only here, so it needs no escaping. The leading boundary
  // stops "56" from matching inside "256 GB".
  const foundation::Regex withUnit(QStringLiteral("\\b") + *answer + QStringLiteral("\\s*(?:GB|TB)\\b"),
                                   u"i");
  if (withUnit.test(storage)) return;
  throw foundation::StateError(QStringLiteral(
      "Use the storage capacity supplied in the user clarification and verify its unit on the product "
      "page."));
}

// Starts at one item and lets the last count in the text win. With the storage answer "64", a line
// reading just "64" is skipped and the result stays 1.
int requestedQuantity(const QString& words, const std::optional<QString>& storageAnswer) {
  int requested = 1;
  for (const foundation::RegexMatch& match : quantityPattern().matchAll(words)) {
    // A line holding only the number the user gave as the storage answer is that answer, not a count.
    if (match.matched(3) && storageAnswer && match.captured(3).toInt() == storageAnswer->toInt() &&
        bareNumber().test(*storageAnswer)) {
      continue;
    }
    for (int group = 1; group <= 3; ++group) {
      if (match.matched(group)) requested = match.captured(group).toInt();
    }
  }
  return requested;
}

void requireQuantity(const QString& words, const std::optional<QString>& storageAnswer,
                     const QString& quantity) {
  // Text that is not a whole number, including an empty quantity, leaves ok false and is refused.
  bool ok = false;
  const int given = quantity.toInt(&ok);
  if (ok && given == requestedQuantity(words, storageAnswer)) return;
  throw foundation::StateError(
      QStringLiteral("Use the user-requested quantity, or one item when no quantity was requested."));
}

[[noreturn]] void refuseUnverified(const QString& correction) {
  throw agent::AgentPlanValidationException(QStringLiteral("The requested cart item has not been verified."),
                                            QStringLiteral("cart_unverified"), correction);
}

}  // namespace

// A key absent from the selection reads as an empty string, so leaving out a colour, model or
// storage the user named fails just like a wrong one.
void CartChecks::validateRequestedVariant(const QMap<QString, QString>& selection) const {
  const QString words = host_.authorizedUserContext();
  const std::optional<QString> storageAnswer = host_.storageAnswer();
  requireModel(words, selection.value(QStringLiteral("product")));
  requireColour(words, selection.value(QStringLiteral("color")));
  requireStorage(words, selection.value(QStringLiteral("storage")));
  requireAnsweredStorage(storageAnswer, selection.value(QStringLiteral("storage")));
  requireQuantity(words, storageAnswer, selection.value(QStringLiteral("quantity")));
}

void CartChecks::validateCompletion(const agent::AgentDecision& decision) const {
  if (decision.action && decision.action->type == AgentActionType::addToCart) {
    try {
      validateRequestedVariant(decision.action->arguments);
    } catch (const foundation::StateError& mismatch) {
      // Keeps the text of the broken rule and appends how to correct it, so the planner learns
      // which part of the selection was wrong.
      throw agent::AgentPlanValidationException(
          QStringLiteral("The cart selection does not match the requested variant."),
          QStringLiteral("cart_variant_mismatch"),
          mismatch.message() +
              QStringLiteral(" Correct the action using the user request and actual userClarifications. Ask "
                             "only for a variant the user has not supplied."));
    }
    // A valid add skips the finish rules below, which could not yet be met.
    return;
  }
  if (!decision.summary || !decision.success) return;
  const std::optional<AgentCartAttempt> attempt = currentAttempt();
  // An attempt in this session must be resolved even if the user's words show no cart intent.
  // Without either, the finish passes.
  if (!attempt && !security::AgentSafetyPolicy::hasCartIntent(host_.authorizedUserContext())) return;
  if (!attempt) {
    refuseUnverified(
        QStringLiteral("The user requested a cart addition, but no verified cart action has occurred. "
                       "Complete the requested "
                       "exact product/variant/quantity flow, waitForUser if login or clarification is "
                       "needed, or finish with "
                       "success:false and explain what remains incomplete."));
  }
  if (!attempt->cartVerified) {
    refuseUnverified(QStringLiteral(
        "An Add to cart attempt is unresolved. Open the observed cart link on the same website and use "
        "readCart to verify the exact product, variant and quantity. Do not repeat the add. If that cannot "
        "be "
        "verified, finish with success:false and explain the incomplete cart result."));
  }
}

std::optional<AgentCartAttempt> CartChecks::currentAttempt() const {
  // An attempt from another session stays stored but reads as absent until a new one overwrites
  // it.
  if (attempt_ && attempt_->session == host_.agentSession()) return attempt_;
  return std::nullopt;
}

void CartChecks::recordCartRead(quint64 session, bool cartVerified, std::optional<bool> emptyCart) {
  // A script may answer after the stored attempt has changed; the session test keeps its result
  // off another task's attempt.
  if (!attempt_ || attempt_->session != session) return;
  // Overwritten on each read, so a later read that cannot confirm the item withdraws an earlier
  // confirmation. An absent emptyCart leaves the stored value alone.
  attempt_->cartVerified = cartVerified;
  if (emptyCart) attempt_->emptyCart = *emptyCart;
}

}  // namespace varnel::browser
