/*
 * Adds a product to a shop's cart and reads the cart back by running page scripts, with the
 * attempt kept in the shared cart checks. An add passes the variant rules and the duplicate check,
 * looks at the page, asks the user about open choices, verifies the element, and only then clicks.
 * A later cart read compares against the selection stored at that point and can confirm the
 * attempt or find the cart empty. Script answers are redacted before they are returned.
 */
#include "varnel/browser/agent_tools/cart_tools.h"

#include "foundation/errors.h"
#include "foundation/regex.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_page.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/script_value_text.h"
#include "varnel/security/privacy_redactor.h"

namespace varnel::browser {

namespace {

using foundation::Json;

// A snapshot value that is there and not empty as text.
bool hasText(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && !found->is_null() && !scriptValueText(*found).isEmpty();
}

// The scheme, host and port of a web address; none for anything else.
std::optional<QString> originOf(const QString& url) {
  const std::optional<QUrl> parsed = NavigationPolicy::webUri(url);
  if (!parsed) return std::nullopt;
  // Leaves only what a product page and a cart page of one site share, so their origins compare
  // equal. User info is dropped as well.
  return parsed->adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toString(QUrl::FullyEncoded);
}

QString redactedText(const Json& answer) {
  return QString::fromStdString(security::PrivacyRedactor::value(answer).dump());
}

}  // namespace

// Stops the add with a question when the page shows a storage or colour that the user never
// mentioned. It asks one question at a time, storage first.
void CartTools::askForOpenVariant(const Json& answer) const {
  const auto found = answer.find("shopping");
  // A missing or malformed "shopping" part becomes an empty object, so the lookups below need no
  // test of their own.
  const Json snapshot = found != answer.end() && found->is_object() ? *found : Json::object();
  const QString words = context_.host.authorizedUserContext();
  // "Add this one": the user means the variant the page shows.
  static const foundation::Regex pointing(QStringLiteral("\\b(?:this|current|selected|ye|yeh|isi)\\b"), u"i");
  if (pointing.test(words)) return;
  static const foundation::Regex bareNumber(QStringLiteral("^\\d{1,4}$"));
  static const foundation::Regex storage(QStringLiteral("\\b\\d+\\s*(?:GB|TB)\\b"), u"i");
  static const foundation::Regex colour(
      QStringLiteral("\\b(?:white|black|blue|green|red|pink|purple|yellow|orange|silver|gold|grey|gray|safed|"
                     "kala)\\b"),
      u"i");
  if (!scriptFlag(snapshot, "productIdentityObserved")) return;
  const std::optional<QString> storageAnswer = context_.host.storageAnswer();
  // A bare "256" has no unit and escapes the storage pattern. Without this flag, a user who had
  // already answered would be asked again.
  const bool storageAnswered = storageAnswer && bareNumber.test(*storageAnswer);
  if (hasText(snapshot, "storage") && !storageAnswered && !storage.test(words)) {
    throw agent::AgentClarificationRequired(QStringLiteral("Which storage size should I add to the cart?"));
  }
  if (hasText(snapshot, "color") && !colour.test(words)) {
    throw agent::AgentClarificationRequired(QStringLiteral("Which colour should I add to the cart?"));
  }
}

// The selection the action asks for: product and quantity, then colour, storage and size when given.
QMap<QString, QString> CartTools::expectedSelection(const AgentToolCall& call) {
  QMap<QString, QString> expected;
  expected.insert(QStringLiteral("product"), call.need(QStringLiteral("product")));
  expected.insert(QStringLiteral("quantity"), call.need(QStringLiteral("quantity")));
  for (const QString& key : {QStringLiteral("color"), QStringLiteral("storage"), QStringLiteral("size")}) {
    // Options not given are left out rather than stored empty, so the selection lists only what
    // the action asked for.
    if (const std::optional<QString> value = call.optional(key)) expected.insert(key, *value);
  }
  return expected;
}

void CartTools::refuseSecondAdd() const {
  const std::optional<AgentCartAttempt> attempt = context_.cart.currentAttempt();
  // Only an attempt whose cart was read as empty allows another add. A confirmed attempt and an
  // unresolved one both refuse it, with different advice.
  if (!attempt || attempt->emptyCart) return;
  throw foundation::StateError(
      attempt->cartVerified
          ? QStringLiteral("The requested item is already verified in the cart. Do not add it again.")
          : QStringLiteral(
                "A previous cart addition is unresolved. Open the cart and use readCart before any "
                "further add; do not risk a duplicate."));
}

// Every script is named before its co_await: g++ 12 mishandles temporaries built inside one.
QCoro::Task<QString> CartTools::addToCart(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const QMap<QString, QString> expected = expectedSelection(call);
  // Both refusals come before the first script, so a wrong variant or a repeated add never reaches
  // the page.
  context_.cart.validateRequestedVariant(expected);
  refuseSecondAdd();
  // Read once before the first wait, so all three scripts are built from the same observation even
  // if the host's values change meanwhile.
  const QString nonce = context_.host.observationNonce();
  const QString url = context_.host.observedUrl();
  const QString look = agent::AgentPage::shoppingSnapshot(nonce, url);
  const Json snapshot = co_await context_.runner.run(look);
  AgentToolErrors::ensureAlive(alive);
  askForOpenVariant(snapshot);
  const QString elementId = call.need(QStringLiteral("elementId"));
  const QString verify = agent::AgentPage::shoppingSnapshot(nonce, url, expected, elementId);
  // The answer is discarded; at this step only an exception stops the add.
  co_await context_.runner.run(verify);
  AgentToolErrors::ensureAlive(alive);
  // Stored before the click: an add that then fails or times out still blocks a second add.
  context_.cart.storeAttempt({call.session, expected, originOf(url).value_or(QString()), false, false});
  const QString add = agent::AgentPage::addToCart(expected, elementId, nonce, url);
  const Json answer = co_await context_.runner.run(add, true);
  AgentToolErrors::ensureAlive(alive);
  // Passes no emptyCart value, so the attempt keeps the false it was stored with. The add's own
  // answer can therefore confirm the item but cannot open the way for a second add.
  context_.cart.recordCartRead(call.session, scriptFlag(answer, "cartVerified"), std::nullopt);
  co_return redactedText(answer);
}

QCoro::Task<QString> CartTools::readCart(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const std::optional<AgentCartAttempt> attempt = context_.cart.currentAttempt();
  const QString url = context_.host.observedUrl();
  // A page that is not a web address yields no origin, which differs from any stored one, so it is
  // refused too.
  if (attempt && originOf(url) != attempt->origin) {
    throw foundation::StateError(
        QStringLiteral("Return to the website where the cart addition was attempted. Another platform cannot "
                       "verify that cart."));
  }
  // Without an attempt in this session the cart can still be read, but there is no selection to
  // compare and nothing is recorded.
  const QMap<QString, QString> expected = attempt ? attempt->expected : QMap<QString, QString>{};
  const QString script = agent::AgentPage::readCart(expected, context_.host.observationNonce(), url);
  const Json answer = co_await context_.runner.run(script);
  AgentToolErrors::ensureAlive(alive);
  if (attempt) {
    // If the cart turns out empty, this is what lets refuseSecondAdd() accept a new add.
    context_.cart.recordCartRead(call.session, scriptFlag(answer, "cartVerified"),
                                 scriptFlag(answer, "emptyCart"));
  }
  co_return redactedText(answer);
}

}  // namespace varnel::browser
