#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;

// Fields the agent never observes, as sites write them: the reply box offers to type into them instead
// of sending a secret to the AI.
TEST(AgentPageSecretFieldTest, FindsThePagesOwnFieldForAPasswordACodeOrACard) {
  const struct {
    const char* page;
    Json found;
  } rows[] = {
      {"<form action='/login'><input name='user'><input type='password' name='pw' "
       "aria-label='Password'></form>",
       Json{{"kind", "password"}, {"label", "Password"}}},
      {"<label>Code <input autocomplete='one-time-code' inputmode='numeric'></label>",
       Json{{"kind", "one-time code"}, {"label", "Code"}}},
      {"<input name='otp' placeholder='6 digits'>", Json{{"kind", "one-time code"}, {"label", "6 digits"}}},
      {"<label for='n'>Card</label><input id='n' autocomplete='cc-number'>",
       Json{{"kind", "card"}, {"label", "Card"}}},
      {"<input name='cvc' aria-label='CVC'>", Json{{"kind", "card"}, {"label", "CVC"}}},
      {"<input type='password' disabled aria-label='Old'><input type='password' style='display:none'>"
       "<input name='city' aria-label='City'><input type='email' name='otp-mail'>",
       Json{{"kind", nullptr}}},
  };
  PageScriptRunner runner;
  for (const auto& row : rows) {
    runner.load(QStringLiteral("<body>") + QString::fromUtf8(row.page) + QStringLiteral("</body>"));
    EXPECT_EQ(runner.run(AgentPage::findSecretField(PageScriptRunner::kNonce)), row.found) << row.page;
  }
}

// The value reaches the page as the user's typing would, and only the field that was found: a page that
// replaced it, or a later search under another nonce, gets nothing.
TEST(AgentPageSecretFieldTest, TypesIntoTheFoundFieldOnlyWhileItIsThere) {
  PageScriptRunner runner;
  runner.load(QStringLiteral(
      "<body><input name='city' aria-label='City'><input type='password' id='pw' aria-label='Password'>"
      "<script>var typed = ''; document.getElementById('pw').addEventListener('input',"
      " function (e) { typed = e.target.value; });</script></body>"));
  const QString secret = QStringLiteral("Hunter3-SECRET-88");
  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, secret)),
            Json::parse(R"({"success":false,"stale":true})"))
      << "nothing was found yet";
  ASSERT_EQ(runner.run(AgentPage::findSecretField(PageScriptRunner::kNonce)).value("kind", Json()),
            "password");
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
