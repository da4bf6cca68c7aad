#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"
#include "varnel/agent/secret_field.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;
using varnel::agent::SecretField;

// The page's field for a secret as the browser finds it: the fields the page lists, the first one for a
// secret chosen and kept for typing.
Json found(PageScriptRunner& runner) {
  const std::optional<SecretField> field =
      SecretField::firstOf(runner.run(AgentPage::findSecretFields(PageScriptRunner::kNonce)));
  if (!field) return Json{{"kind", nullptr}};
  const Json kept = runner.run(AgentPage::keepSecretField(PageScriptRunner::kNonce, field->index));
  return Json{{"kind", field->kind.toStdString()}, {"kept", kept.value("success", false)}};
}

// Fields the agent never observes, as sites write them in the languages the question check knows: the
// reply box offers to type into them instead of sending a secret to the AI. A postal, promo or discount
// code is no secret.
TEST(AgentPageSecretFieldTest, FindsThePagesOwnFieldForAPasswordACodeOrACard) {
  const Json password{{"kind", "password"}, {"kept", true}};
  const Json code{{"kind", "one-time code"}, {"kept", true}};
  const Json card{{"kind", "card"}, {"kept", true}};
  const Json none{{"kind", nullptr}};
  const struct {
    const char* page;
    Json found;
  } rows[] = {
      {"<form action='/login'><input name='user'><input type='password' name='pw' "
       "aria-label='Password'></form>",
       password},
      {"<label>Code <input autocomplete='one-time-code' inputmode='numeric'></label>", code},
      {"<input name='x1' autocomplete='section-login one-time-code'>", code},
      {"<input name='otp' placeholder='6 digits'>", code},
      {"<label>Eng\u00E5ngskod <input type='text' name='kod'></label>", code},
      {"<label for='t'>SMS-TAN</label><input id='t'>", code},
      {"<input name='c' placeholder='C\u00F3digo de verificaci\u00F3n'>", code},
      {"<input name='pin' aria-label='PIN'>", code},
      {"<label for='n'>Card</label><input id='n' autocomplete='cc-number'>", card},
      {"<input name='f1' autocomplete='billing cc-exp'>", card},
      {"<input name='cvc' aria-label='CVC'>", card},
      {"<span id='l'>SMS code</span><input aria-labelledby='x l'>", code},
      {"<p>Enter code</p><div><input maxlength='1' inputmode='numeric'><input maxlength='1' "
       "inputmode='numeric'><input maxlength='1' inputmode='numeric'><input maxlength='1' "
       "inputmode='numeric'><input maxlength='1' inputmode='numeric'><input maxlength='1' "
       "inputmode='numeric'></div>",
       code},
      {"<label>Wachtwoord <input type=text></label>", password},
      {"<input name='city' aria-label='City'><label>Engångskod <input type='password' name='k'></label>",
       password},
      {"<input type='password' disabled aria-label='Old'><input type='password' style='display:none'>"
       "<input name='city' aria-label='City'><input type='email' name='otp-mail'>"
       "<label>Postnummer <input name='zip'></label><label>Rabattkod <input name='kod'></label>"
       "<input name='promo' placeholder='Promo code'><input name='pc' placeholder='PIN code (delivery)'>"
       "<span id='d'>Delivery note</span><input aria-labelledby='d'>"
       "<input maxlength='1' name='a'><input maxlength='1' name='b'><input name='c'>"
       "<input maxlength='1'><input maxlength='1'><input maxlength='1'>"
       "<label>Passwort-Manager <input type=text name='pm'></label>",
       none},
  };
  PageScriptRunner runner;
  for (const auto& row : rows) {
    runner.load(QStringLiteral("<body>") + QString::fromUtf8(row.page) + QStringLiteral("</body>"));
    EXPECT_EQ(found(runner), row.found) << row.page;
  }
}

// A code goes into a row of one-character boxes one character a box, the group's spaces left out; a
// reply of another length fills none.
TEST(AgentPageSecretFieldTest, TypesACodeIntoARowOfBoxesOneCharacterABox) {
  PageScriptRunner runner;
  runner.load(QStringLiteral(
      "<body><input name='city' aria-label='City'><p>Enter code</p><div><input maxlength='1' "
      "inputmode='numeric'><input maxlength='1' inputmode='numeric'><input maxlength='1' inputmode='numeric'>"
      "<input maxlength='1' inputmode='numeric'><input maxlength='1' inputmode='numeric'><input "
      "maxlength='1' inputmode='numeric'></div><script>var boxes = () => Array.from("
      "document.querySelectorAll('[maxlength]'), (box) => box.value).join('|');</script></body>"));
  ASSERT_EQ(found(runner), Json({{"kind", "one-time code"}, {"kept", true}}));

  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, QStringLiteral("48 29 1"))),
            Json::parse(R"({"success":false})"));
  EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("boxes()")).toString(), QStringLiteral("|||||"));
  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, QStringLiteral("48 29 13"))),
            Json::parse(R"({"success":true})"));
  EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("boxes()")).toString(),
            QStringLiteral("4|8|2|9|1|3"));
}

// The value reaches the page as the user's typing would, and only the field that was kept: a page that
// replaced it, or a later search under another nonce, gets nothing.
TEST(AgentPageSecretFieldTest, TypesIntoTheKeptFieldOnlyWhileItIsThere) {
  PageScriptRunner runner;
  runner.load(QStringLiteral(
      "<body><input name='city' aria-label='City'><input type='password' id='pw' aria-label='Password'>"
      "<script>var typed = ''; document.getElementById('pw').addEventListener('input',"
      " function (e) { typed = e.target.value; });</script></body>"));
  const QString secret = QStringLiteral("Hunter3-SECRET-88");
  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, secret)),
            Json::parse(R"({"success":false,"stale":true})"))
      << "nothing was found yet";
  ASSERT_EQ(found(runner).value("kind", Json()), "password");
  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(QStringLiteral("another-nonce"), secret))
                .value("stale", false),
            true);

  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, secret)),
            Json::parse(R"({"success":true})"));
  EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("typed")).toString(), secret)
      << "the page's own script sees the value as typed";
  EXPECT_EQ(runner.fixture().evaluate(QStringLiteral("return document.getElementById('pw') === "
                                                     "document.activeElement;")),
            true);

  runner.fixture().evaluate(QStringLiteral("document.getElementById('pw').remove(); return null;"));
  EXPECT_EQ(
      runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, secret)).value("stale", false),
      true);
}

}  // namespace
