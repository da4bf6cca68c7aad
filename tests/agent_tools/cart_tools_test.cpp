/*
 * Runs the cart actions through the tools against a shop page that exists only as scripted
 * answers. The tool builds a script, the fixture's evaluator recognises it and returns one of
 * three JSON texts, and the tool turns that into a result or an error. Tests change those texts,
 * the observed address or the user's words between calls, while the tools remember an earlier add.
 * That memory is the main subject: after one attempt, a further add depends on what the cart was
 * found to hold.
 */
#include "agent_tools_fixture.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_page.h"

namespace test {
namespace {

using varnel::AgentActionType;
using varnel::AgentArguments;
using varnel::agent::AgentPage;

// A shop page in the fake: a phone with storage and colour choices, its add control "p7" and a cart.
class CartToolsTest : public AgentToolsTest {
 protected:
  void SetUp() override {
    AgentToolsTest::SetUp();
    host_.userWords = QStringLiteral("add the black phone with 256 GB to my cart");
    // Scripts are recognised by building the same text again, so a tool that passes another
    // selection, element or address gets no answer. `host_.nonce` and `host_.observed` are read at
    // each call, which lets a test move to another page midway.
    host_.evaluator = [this](const QString&, const QString& script) -> std::optional<QString> {
      if (script == AgentPage::shoppingSnapshot(host_.nonce, host_.observed)) return snapshot;
      if (script ==
          AgentPage::shoppingSnapshot(host_.nonce, host_.observed, expected(), QStringLiteral("p7"))) {
        return QStringLiteral(R"({"success":true})");
      }
      if (script == AgentPage::readCart(expected(), host_.nonce, host_.observed) ||
          script == AgentPage::readCart({}, host_.nonce, host_.observed)) {
        return cart;
      }
      // The add script is recognised by a marker and not by its full text, so this branch doesn't
      // check which arguments went into it.
      if (script.contains(QStringLiteral("__varnelAgentAsync"))) return added;
      return std::nullopt;
    };
  }

  static QMap<QString, QString> expected() {
    return {{QStringLiteral("product"), QStringLiteral("Phone")},
            {QStringLiteral("quantity"), QStringLiteral("1")},
            {QStringLiteral("color"), QStringLiteral("Black")},
            {QStringLiteral("storage"), QStringLiteral("256 GB")}};
  }
  // The element id is a separate argument of the action. It isn't part of the selection that
  // `expected()` gives and the page scripts are built with.
  static AgentArguments add() {
    AgentArguments arguments = expected();
    arguments.insert(QStringLiteral("elementId"), QStringLiteral("p7"));
    return arguments;
  }

  // The page shows 128 GB and Blue, neither of which the user asked for, so the tool can tell that
  // both are choices on this page.
  QString snapshot = QStringLiteral(
      R"({"success":true,"shopping":{"productIdentityObserved":true,"storage":"128 GB","color":"Blue"}})");
  QString added = QStringLiteral(
      R"({"success":true,"cartVerified":true,"items":[{"text":"Phone card 4111 1111 1111 1111"}]})");
  // The default cart read finds an empty cart, the one outcome here that lets an unresolved add be
  // tried again.
  QString cart = QStringLiteral(R"({"success":true,"cartVerified":false,"emptyCart":true})");
};

TEST_F(CartToolsTest, OneVerifiedAddThenFurtherAddsAreRefused) {
  const foundation::Json answer =
      foundation::Json::parse(run(AgentActionType::addToCart, add()).toStdString());
  EXPECT_TRUE(answer.at("cartVerified").get<bool>());
  // The result is redacted before the planner sees it.
  EXPECT_EQ(answer.dump().find("4111 1111"), std::string::npos);
  EXPECT_EQ(failure(AgentActionType::addToCart, add()),
            QStringLiteral("The requested item is already verified in the cart. Do not add it again."));
}

// An add that reports success without proof leaves the cart unknown. The block holds through a
// read on another site and lifts after a read on the original one that finds the cart empty.
TEST_F(CartToolsTest, AnUnverifiedAddBlocksTheNextUntilACartReadFindsItEmpty) {
  added = QStringLiteral(R"({"success":true,"cartVerified":false})");
  run(AgentActionType::addToCart, add());
  EXPECT_EQ(failure(AgentActionType::addToCart, add()),
            QStringLiteral(
                "A previous cart addition is unresolved. Open the cart and use readCart before any further "
                "add; do not risk a duplicate."));
  host_.observed = QStringLiteral("https://other-shop.test/cart");
  EXPECT_EQ(
      failure(AgentActionType::readCart),
      QStringLiteral("Return to the website where the cart addition was attempted. Another platform cannot "
                     "verify that cart."));
  // The path differs from the page where the add was made, but the site is the same, and that is
  // what counts.
  host_.observed = QStringLiteral("https://shop.test/cart");
  run(AgentActionType::readCart);
  EXPECT_NO_THROW(run(AgentActionType::addToCart, add()));
}

// An add whose script fails still counts as an attempt: nothing may be added twice.
TEST_F(CartToolsTest, AFailedAddStillBlocksASecondAdd) {
  // The script's own error is passed on the first time; the second call gets the message about the
  // earlier attempt instead.
  added = QStringLiteral(R"({"success":false,"error":"The cart did not respond."})");
  EXPECT_EQ(failure(AgentActionType::addToCart, add()), QStringLiteral("The cart did not respond."));
  EXPECT_TRUE(
      failure(AgentActionType::addToCart, add()).startsWith(QStringLiteral("A previous cart addition")));
}

TEST_F(CartToolsTest, OpenVariantsAreAskedBeforeAnythingIsClicked) {
  AgentArguments bare = add();
  bare.remove(QStringLiteral("color"));
  bare.remove(QStringLiteral("storage"));
  AgentArguments withStorage = add();
  withStorage.remove(QStringLiteral("color"));
  // The question, or nothing when the tool went on past the questions.
  const auto question = [this](const QString& words, const AgentArguments& arguments) {
    // The words and the script list are set anew for each call, so the counts below belong to one
    // question.
    host_.userWords = words;
    host_.scripts.clear();
    try {
      run(AgentActionType::addToCart, arguments);
    } catch (const varnel::agent::AgentClarificationRequired& asked) {
      // A single script means the tool had only looked at the page when it asked.
      EXPECT_EQ(host_.scripts.size(), 1);
      return asked.question();
    } catch (const foundation::UserError&) {
      // A second script shows that the tool got past the questions, so an ordinary error after
      // that point is accepted and counts as no question.
      EXPECT_GE(host_.scripts.size(), 2);
    }
    return QString();
  };
  // With both choices open, storage is asked first. After the answer "256" only the colour is
  // left, so that is the next question.
  EXPECT_EQ(question(QStringLiteral("add the phone to my cart"), bare),
            QStringLiteral("Which storage size should I add to the cart?"));
  host_.storage = QStringLiteral("256");
  EXPECT_EQ(question(QStringLiteral("add the phone to my cart\n256"), withStorage),
            QStringLiteral("Which colour should I add to the cart?"));
  host_.storage.reset();
  // "this one" points at the item as shown, so nothing is asked even though the arguments name no
  // variant. In the next call the Hindi "kala" means black, so the words settle both choices.
  EXPECT_EQ(question(QStringLiteral("add this one to the cart"), bare), QString());
  EXPECT_EQ(question(QStringLiteral("kala phone 256 GB cart mein daalo"), add()), QString());
}

TEST_F(CartToolsTest, AVariantOtherThanTheUsersIsRefusedBeforeThePageIsTouched) {
  AgentArguments arguments = add();
  // The user asked for 256 GB. The refusal comes from the words alone, before even the first look
  // at the page, so no script is recorded.
  arguments.insert(QStringLiteral("storage"), QStringLiteral("512 GB"));
  EXPECT_EQ(failure(AgentActionType::addToCart, arguments),
            QStringLiteral("The requested storage must be supplied and verified before adding to cart."));
  EXPECT_TRUE(host_.scripts.isEmpty());
}

}  // namespace
}  // namespace test
