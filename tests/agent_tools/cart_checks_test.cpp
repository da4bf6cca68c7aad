/*
 * Checks the cart rules on their own, with a fake host and no page or scripts. The rules compare a
 * proposed selection with the user's words, and decide whether the agent may finish while a cart
 * addition is unproven. They read the words, the storage answer and the session from the host, so
 * a test changes those fields between calls to move from one situation to the next.
 * `validateCompletion` serves both purposes: it judges a finish by the stored attempt and a
 * proposed add by the variant rules.
 */
#include "varnel/browser/agent_tools/cart_checks.h"
#include "fake_agent_tool_host.h"
#include "varnel/agent/agent_plan_validation_exception.h"

#include <gtest/gtest.h>

namespace test {
namespace {

using varnel::browser::AgentCartAttempt;
using varnel::browser::CartChecks;

// These messages are compared whole, so rewording a rule means changing it here too. `kColour` is
// also expected at the start of the feedback in the last test.
const QString kModel = QStringLiteral(
    "The proposed cart product differs from the requested model. Keep the exact model or ask the user to "
    "clarify.");
const QString kColour =
    QStringLiteral("The requested colour must be supplied and verified before adding to cart.");
const QString kStorage =
    QStringLiteral("The requested storage must be supplied and verified before adding to cart.");
const QString kAnswered = QStringLiteral(
    "Use the storage capacity supplied in the user clarification and verify its unit on the product page.");
const QString kQuantity =
    QStringLiteral("Use the user-requested quantity, or one item when no quantity was requested.");

// One case: what the user wrote, with later messages on lines of their own, the answer to a
// storage question if one was asked, and the selection the agent proposes.
struct VariantRow {
  const char* words;
  std::optional<const char*> storageAnswer;
  QMap<QString, QString> selection;
  QString expected;  // empty: passes
};

// A colour or storage that isn't given leaves its key out of the map, which is how a selection
// says nothing about it.
QMap<QString, QString> select(const char* product, const char* quantity, const char* color = nullptr,
                              const char* storage = nullptr) {
  QMap<QString, QString> selection{{QStringLiteral("product"), QString::fromUtf8(product)},
                                   {QStringLiteral("quantity"), QString::fromUtf8(quantity)}};
  if (color) selection.insert(QStringLiteral("color"), QString::fromUtf8(color));
  if (storage) selection.insert(QStringLiteral("storage"), QString::fromUtf8(storage));
  return selection;
}

TEST(CartChecksTest, VariantRulesHoldTheSelectionToTheUsersWords) {
  // "Apple" before the model is harmless, but an added "Max" or "256GB" makes another product. The
  // later line wins, so "black" then "white" means white, and the Hindi "safed" is accepted as
  // white. Spacing and case in "256GB" don't matter. A bare "2" on its own line is a count, so two
  // phones pass, unless it was the storage answer; then the quantity stays at one and "2 TB"
  // passes. An answer of "256" has no unit, so the selection has to supply it.
  const QList<VariantRow> rows{
      {"add an iPhone 15 Pro to the cart", std::nullopt, select("Apple iPhone 15 Pro", "1"), {}},
      {"add an iPhone 15 Pro to the cart", std::nullopt, select("Apple iPhone 15 Pro Max", "1"), kModel},
      {"add an iPhone 15 Pro to the cart", std::nullopt, select("iPhone 15 Pro 256GB", "1"), kModel},
      {"add black phone\nwhite", std::nullopt, select("Phone", "1", "White"), {}},
      {"add black phone\nwhite", std::nullopt, select("Phone", "1", "black"), kColour},
      {"safed wala phone cart mein daalo", std::nullopt, select("Phone", "1", "white"), {}},
      {"safed wala phone cart mein daalo", std::nullopt, select("Phone", "1", "safed"), {}},
      {"add the phone", std::nullopt, select("Phone", "1"), {}},
      {"add phone 256 GB", std::nullopt, select("Phone", "1", nullptr, "256GB"), {}},
      {"add phone 256 GB", std::nullopt, select("Phone", "1", nullptr, "256 gb"), {}},
      {"add phone 256 GB", std::nullopt, select("Phone", "1", nullptr, "128 GB / 256 GB"), {}},
      {"add phone 256 GB", std::nullopt, select("Phone", "1", nullptr, "512 GB"), kStorage},
      {"add phone\n256", "256", select("Phone", "1", nullptr, "256 GB"), {}},
      {"add phone\n256", "256", select("Phone", "1", nullptr, "256"), kAnswered},
      {"add phone", std::nullopt, select("Phone", "2"), kQuantity},
      {"add 2 units of the phone", std::nullopt, select("Phone", "2"), {}},
      {"add phone qty: 2", std::nullopt, select("Phone", "1"), kQuantity},
      {"add phone\n2", std::nullopt, select("Phone", "2"), {}},
      // A line with only the storage answer is not a count.
      {"add phone\n2", "2", select("Phone", "1", nullptr, "2 TB"), {}},
      {"add phone", std::nullopt, select("Phone", "one"), kQuantity},
  };
  for (const VariantRow& row : rows) {
    // A new host for each row keeps one row's words and storage answer out of the next.
    FakeAgentToolHost host;
    host.userWords = QString::fromUtf8(row.words);
    if (row.storageAnswer) host.storage = QString::fromUtf8(*row.storageAnswer);
    const CartChecks checks(host);
    // Stays empty when nothing is thrown, so the one comparison below covers passing and refused
    // rows alike.
    QString message;
    try {
      checks.validateRequestedVariant(row.selection);
    } catch (const foundation::StateError& error) {
      message = error.message();
    }
    EXPECT_EQ(message, row.expected) << row.words << " / " << row.selection.value("product").toStdString()
                                     << " " << row.selection.value("color").toStdString()
                                     << row.selection.value("storage").toStdString()
                                     << row.selection.value("quantity").toStdString();
  }
}

// Leaves `action` unset, which makes the decision a finish and not a proposed step.
varnel::agent::AgentDecision finish(bool success) {
  varnel::agent::AgentDecision decision;
  decision.summary = QStringLiteral("Done.");
  decision.success = success;
  return decision;
}

// Gives the code of the refusal, or nothing when the decision is accepted. Other kinds of
// exception pass through and fail the test.
std::optional<QString> rejection(const CartChecks& checks, const varnel::agent::AgentDecision& decision) {
  try {
    checks.validateCompletion(decision);
  } catch (const varnel::agent::AgentPlanValidationException& error) {
    return error.code();
  }
  return std::nullopt;
}

TEST(CartChecksTest, AFinishNeedsAVerifiedAttemptWhileOneExistsOrTheUserAskedForTheCart) {
  FakeAgentToolHost host;
  CartChecks checks(host);
  host.userWords = QStringLiteral("what is this phone's price");
  EXPECT_EQ(rejection(checks, finish(true)), std::nullopt);
  host.userWords = QStringLiteral("add this phone to the cart");
  EXPECT_EQ(rejection(checks, finish(true)), QStringLiteral("cart_unverified"));
  // Admitting failure is allowed without a verified cart; only a claim of success needs proof.
  EXPECT_EQ(rejection(checks, finish(false)), std::nullopt);

  // The words no longer mention the cart, so from here on a refusal can come only from the stored
  // attempt.
  host.userWords = QStringLiteral("what is this phone's price");
  checks.storeAttempt(
      AgentCartAttempt{host.session, select("Phone", "1"), QStringLiteral("https://shop.test")});
  EXPECT_EQ(rejection(checks, finish(true)), QStringLiteral("cart_unverified"));
  checks.recordCartRead(host.session, true, false);
  EXPECT_EQ(rejection(checks, finish(true)), std::nullopt);

  // A cart read that found an empty cart leaves nothing verified.
  checks.recordCartRead(host.session, false, true);
  // The attempt outlives the empty read and still blocks a successful finish, even though the
  // user's words ask only for a price.
  EXPECT_EQ(rejection(checks, finish(true)), QStringLiteral("cart_unverified"));
}

TEST(CartChecksTest, AnAttemptOfAnEarlierTaskIsIgnored) {
  FakeAgentToolHost host;
  CartChecks checks(host);
  checks.storeAttempt(
      AgentCartAttempt{host.session, select("Phone", "1"), QStringLiteral("https://shop.test")});
  // A new session number stands for a new task. The attempt carries the old number, so it no
  // longer counts as current.
  host.session = 2;
  EXPECT_FALSE(checks.currentAttempt());
  EXPECT_EQ(rejection(checks, finish(true)), std::nullopt);
  // A late answer of the old task changes nothing of the new one.
  checks.recordCartRead(1, true, false);
  EXPECT_FALSE(checks.currentAttempt());
}

TEST(CartChecksTest, AProposedAddWithTheWrongVariantIsSentBackWithTheRule) {
  FakeAgentToolHost host;
  host.userWords = QStringLiteral("add the blue iPhone 15 to my cart");
  const CartChecks checks(host);
  varnel::agent::AgentDecision decision;
  varnel::AgentAction add;
  add.type = varnel::AgentActionType::addToCart;
  add.arguments = select("iPhone 15", "1", "black");
  decision.action = add;
  // Written out instead of using `rejection`, because the message and the feedback are checked
  // along with the code.
  try {
    checks.validateCompletion(decision);
    ADD_FAILURE() << "the add passed";
  } catch (const varnel::agent::AgentPlanValidationException& error) {
    EXPECT_EQ(error.code(), QStringLiteral("cart_variant_mismatch"));
    EXPECT_EQ(error.message(), QStringLiteral("The cart selection does not match the requested variant."));
    // Only the beginning is fixed: the broken rule comes first, then a space and further guidance.
    EXPECT_TRUE(error.feedback().startsWith(kColour + QLatin1Char(' ')));
  }
  // "Blue" satisfies "blue", since case is ignored. The same decision passes once its colour is
  // right, so the colour alone caused the refusal.
  decision.action->arguments = select("iPhone 15", "1", "Blue");
  EXPECT_NO_THROW(checks.validateCompletion(decision));
}

}  // namespace
}  // namespace test
