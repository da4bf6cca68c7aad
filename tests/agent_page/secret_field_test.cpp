#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"
#include "varnel/agent/secret_field.h"

#include <QPointF>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;
using varnel::agent::SecretField;
using varnel::agent::TypeInKind;

// The page's fields for a secret as the browser finds them, by kind.
QStringList found(PageScriptRunner& runner) {
  QStringList kinds;
  for (const varnel::AiSecretField& field : SecretField::allOf(runner.run(AgentPage::findSecretFields())))
    kinds.append(field.kind);
  return kinds;
}

QString kindOf(PageScriptRunner& runner) {
  const QStringList kinds = found(runner);
  return kinds.isEmpty() ? QString() : kinds.first();
}

// Fields the agent never observes, as sites write them in the languages the question check knows: the
// reply box offers to type into them instead of sending a secret to the AI. A postal, promo or discount
// code is no secret.
TEST(AgentPageSecretFieldTest, FindsThePagesOwnFieldForAPasswordACodeOrACard) {
  const QString password = QStringLiteral("password");
  const QString code = QStringLiteral("one-time code");
  const QString card = QStringLiteral("card");
  const QString none;
  const struct {
    const char* page;
    QString found;
  } rows[] = {
      {"<form action='/login'><input name='user'><input type='password' name='pw' "
       "aria-label='Password'></form>",
       password},
      {"<label>Code <input autocomplete='one-time-code' inputmode='numeric'></label>", code},
      {"<label>Enter code <input name='code' inputmode='numeric' id='code'></label>", code},
      {"<label>Code <input type='number' name='c'></label>", code},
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
       "<label>Postal code <input name='zip2' inputmode='numeric'></label>"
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
    EXPECT_EQ(kindOf(runner), row.found) << row.page;
  }
}

// Sign-in and payment forms drawn by components or frames: a field is found in the page, in an open
// shadow root and in a frame of the page's own origin, each by the words the page shows for it; the frame
// of another site counts where the page or the frame is one for signing in or paying.
TEST(AgentPageSecretFieldTest, FindsFieldsWhereverThePageHoldsThem) {
  const QString shadow = QStringLiteral(
      "<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML = "
      "\"<label>Password <input type='password'></label>\";</script>");
  const struct {
    const char* name;
    QString page;
    QStringList found;
  } rows[] = {
      {"the page",
       QStringLiteral("<form><label>Password <input type='password'></label></form>"),
       {QStringLiteral("password")}},
      {"a frame of the same origin",
       QStringLiteral("<iframe srcdoc=\"<label>Password <input type='password'></label>\"></iframe>"),
       {QStringLiteral("password")}},
      {"an open shadow root", QStringLiteral("<div id='host'></div>") + shadow, {QStringLiteral("password")}},
      {"a shadow root in a frame",
       QStringLiteral("<iframe srcdoc=\"<div id='host'></div><script>document.getElementById('host')."
                      "attachShadow({mode: 'open'}).innerHTML = '<input autocomplete=one-time-code "
                      "aria-label=Code>';</script>\"></iframe>"),
       {QStringLiteral("one-time code")}},
      {"another site's frame on a sign-in page",
       QStringLiteral("<h1>Sign in</h1><iframe sandbox srcdoc=\"<input type='password'>\"></iframe>"),
       {QStringLiteral("other site")}},
      {"another site's frame on a sign-in page in Hindi",
       QStringLiteral("<h1>\u092A\u094D\u0930\u0935\u0947\u0936 \u0915\u0930\u0947\u0902</h1><iframe sandbox "
                      "srcdoc='<p>x</p>'></iframe>"),
       {QStringLiteral("other site")}},
      {"another site's payment frame",
       QStringLiteral("<h1>Your order</h1><iframe sandbox title='Secure card payment input frame' "
                      "srcdoc=\"<input>\"></iframe>"),
       {QStringLiteral("other site")}},
      {"another site's frame on a page of recipes",
       QStringLiteral("<h1>Recipes</h1><iframe sandbox srcdoc='<p>Ad</p>'></iframe>"),
       {}},
      {"a hidden frame on a sign-in page",
       QStringLiteral("<h1>Sign in</h1><iframe sandbox style='display:none' srcdoc='<p>x</p>'></iframe>"),
       {}},
      {"a password and a one-time code",
       QStringLiteral("<label>Password <input type='password'></label><label>One-time code <input "
                      "autocomplete='one-time-code'></label>"),
       {QStringLiteral("password"), QStringLiteral("one-time code")}},
  };
  PageScriptRunner runner;
  for (const auto& row : rows) {
    runner.load(QStringLiteral("<body>") + row.page + QStringLiteral("</body>"));
    EXPECT_EQ(found(runner), row.found) << row.name;
  }
}

// Whether a page holds a field for a secret, which makes any reply to the agent wait for the user's
// choice, shown or not; and whether it holds a place the browser cannot see into, which makes a reply
// shaped like a password wait: a frame of another site, an object or an embed, whatever it shows; a shadow
// root the page closed, whose host draws what the browser cannot see, whether it holds a frame or not. What
// only looks alike (an open shadow root, a frame of the page's own, an empty box the page sized itself, a
// hidden frame) holds none.
TEST(AgentPageSecretFieldTest, ThePageHoldsWhatTheBrowserCannotSeeInto) {
  const QString closed = QStringLiteral(
      "<script>document.getElementById('host').attachShadow({mode: 'closed'})"
      ".innerHTML = \"%1\";</script>");
  const QString otherFrame = QStringLiteral("<iframe sandbox srcdoc='<p>Bank</p>'></iframe>");
  const struct {
    const char* name;
    QString page;
    // A field for a secret; a place the browser cannot see into.
    bool field;
    bool unseen = true;
  } rows[] = {
      {"a page of recipes", QStringLiteral("<h1>Recipes</h1><p>Stir well.</p>"), false, false},
      {"a password field the page hides",
       QStringLiteral("<input type='password' aria-label='Password' style='display:none'>"), true, false},
      {"a numeric field asking for a code",
       QStringLiteral("<label>Enter code <input name='code' inputmode='numeric'></label>"), true, false},
      {"a numeric field for a postcode",
       QStringLiteral("<label>Postal code <input name='zip' inputmode='numeric'></label>"), false, false},
      {"a frame of another site", otherFrame, false},
      {"a hidden frame of another site",
       QStringLiteral("<iframe sandbox style='display:none' srcdoc='<p>x</p>'></iframe>"), false, false},
      {"a frame of the page's own", QStringLiteral("<iframe srcdoc='<p>Ours</p>'></iframe>"), false, false},
      {"a frame of the page's own holding another site's",
       QStringLiteral("<iframe srcdoc=\"<iframe sandbox srcdoc='<p>Bank</p>'></iframe>\"></iframe>"), false},
      {"an object",
       QStringLiteral("<object data='data:text/html,<p>Bank</p>' width='300' height='150'></object>"), false},
      {"an embed", QStringLiteral("<embed src='data:text/html,<p>Bank</p>' width='300' height='150'>"),
       false},
      {"another site's frame in a closed shadow root of an empty box",
       QStringLiteral("<div id='host'></div>") + closed.arg(otherFrame), false},
      {"another site's frame in a closed shadow root of a box sized by the page",
       QStringLiteral("<div id='host' style='width:420px;height:160px'></div>") +
           closed.arg(QStringLiteral(
               "<iframe sandbox srcdoc='<p>Bank</p>' style='width:100%;height:100%'></iframe>")),
       false},
      {"a closed shadow root of a custom element",
       QStringLiteral("<sign-in id='host'></sign-in>") + closed.arg(QStringLiteral("<p>Hello</p>")), false},
      {"a closed shadow root that does not show the box's own text",
       QStringLiteral("<div id='host'><p>Loading</p></div>") + closed.arg(QStringLiteral("<b>Welcome</b>")),
       false},
      {"an open shadow root",
       QStringLiteral(
           "<div id='host'></div><script>document.getElementById('host').attachShadow({mode: 'open'})"
           ".innerHTML = '<p>Hello</p>';</script>"),
       false, false},
      {"an empty box the page sized itself", QStringLiteral("<div style='width:300px;height:120px'></div>"),
       false, false},
      {"an empty icon beside text", QStringLiteral("<p><span class='icon'></span> Stir well.</p>"), false,
       false},
  };
  PageScriptRunner runner;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    runner.load(QStringLiteral("<body>") + row.page + QStringLiteral("</body>"));
    const varnel::AiPageSecrets secrets = SecretField::secretsOf(runner.run(AgentPage::findSecretFields()));
    EXPECT_EQ(secrets.field, row.field);
    EXPECT_EQ(secrets.unseen, row.unseen);
  }
}

// The document a question was asked on, or a held message was written beside, stays the page's through the
// steps it takes itself (a hash, a history entry it pushed) and ends with a load of another, even of the
// same address.
TEST(AgentPageSecretFieldTest, TheAnswersDocumentEndsOnlyWithALoad) {
  using varnel::agent::DocumentMark;
  const DocumentMark asked{DocumentMark::kObserved, QStringLiteral("asked")};
  const DocumentMark written{DocumentMark::kMessage, QStringLiteral("written")};
  const Json same = Json::parse(R"({"same":true})");
  const Json other = Json::parse(R"({"same":false})");
  PageScriptRunner runner;
  runner.load(QStringLiteral("<body><p>Sign in</p></body>"));
  runner.run(AgentPage::observe(asked.value));
  runner.run(AgentPage::markDocument(written.value));
  EXPECT_EQ(runner.run(AgentPage::isDocument(asked)), same);
  EXPECT_EQ(runner.run(AgentPage::isDocument(written)), same);
  runner.fixture().runInMainWorld(QStringLiteral(
      "history.pushState({}, '', '/step2'); location.hash = 'x'; window.__varnelMessageDocument "
      "= 'forged'; true"));
  EXPECT_EQ(runner.run(AgentPage::isDocument(asked)), same);
  EXPECT_EQ(runner.run(AgentPage::isDocument(written)), same) << "the page cannot reach the mark";
  EXPECT_EQ(runner.run(AgentPage::isDocument({DocumentMark::kObserved, QStringLiteral("other")})), other);
  runner.load(QStringLiteral("<body><p>Sign in</p></body>"));
  EXPECT_EQ(runner.run(AgentPage::isDocument(asked)), other);
  EXPECT_EQ(runner.run(AgentPage::isDocument(written)), other);
}

// The field the keys are in after the user's click, as the browser types into it: only a field of the
// page's own that the click reached, in the page, an open shadow root or a frame of the page's origin,
// whatever its style draws; none where the keys are in another site's frame, an object, an embed or a
// closed shadow root, where the field lies over one of them (a decoy over another site's form), or where
// the page moved the keys away from what the click reached.
TEST(AgentPageSecretFieldTest, TheFieldTheUsersClickGaveTheKeys) {
  const QString decoy = QStringLiteral(
      "<input type='password' id='f' style='position:absolute;left:40px;top:40px;width:200px'>");
  const struct {
    const char* name;
    QString page;
    // What has the keys, in the page's own script, and the element the click reached.
    QString focused;
    QString clicked;
    Json result;
    // What is typed: a code goes into any field but a search box, a password only into a field for one.
    TypeInKind kind = TypeInKind::code;
    // The document the answer belongs to: the one observed, or one the tab showed before.
    QString document = QStringLiteral("observed");
  } rows[] = {
      {"a plain field", QStringLiteral("<input type='password' id='f'>"), QStringLiteral("f"),
       QStringLiteral("f"), Json::parse(R"({"field":true,"kind":"password"})")},
      {"a field drawn transparent",
       QStringLiteral("<input id='f' style='opacity:0.01;filter:contrast(0) brightness(2)'>"),
       QStringLiteral("f"), QStringLiteral("f"), Json::parse(R"({"field":true,"kind":"text"})")},
      {"a field by its label", QStringLiteral("<label id='l' for='f'>Code</label> <input id='f'>"),
       QStringLiteral("f"), QStringLiteral("l"), Json::parse(R"({"field":true,"kind":"text"})")},
      {"a field in an open shadow root",
       QStringLiteral("<div id='host'></div><script>var root = document.getElementById('host').attachShadow("
                      "{mode: 'open'}); root.innerHTML = \"<input id='f'>\";"
                      " var inner = root.getElementById('f');</script>"),
       QStringLiteral("inner"), QStringLiteral("inner"), Json::parse(R"({"field":true,"kind":"text"})")},
      {"a field in a frame of the page's own",
       QStringLiteral("<iframe id='fr' srcdoc=\"<textarea id='f'></textarea>\"></iframe><script>"
                      "var inner = null; document.getElementById('fr').onload = function () {"
                      " inner = this.contentDocument.getElementById('f'); };</script>"),
       QStringLiteral("inner"), QStringLiteral("inner"), Json::parse(R"({"field":true,"kind":"textarea"})")},
      {"no field", QStringLiteral("<p id='p'>Stir well.</p>"), QString(), QStringLiteral("p"),
       Json::parse(R"({"field":false,"reason":"none"})")},
      {"a frame of another site", QStringLiteral("<iframe id='fr' sandbox srcdoc='<input>'></iframe>"),
       QStringLiteral("fr"), QStringLiteral("fr"), Json::parse(R"({"field":false,"reason":"other site"})")},
      {"a field in a closed shadow root",
       QStringLiteral(
           "<div id='host'></div><script>var root = document.getElementById('host').attachShadow("
           "{mode: 'closed'}); root.innerHTML = \"<input id='f'>\";"
           " var inner = root.getElementById('f'); var host = document.getElementById('host');</script>"),
       QStringLiteral("inner"), QStringLiteral("host"),
       Json::parse(R"({"field":false,"reason":"other site"})")},
      {"a decoy over an object",
       QStringLiteral("<object data='data:text/html,<p>Bank</p>' style='position:absolute;left:0;top:0;"
                      "width:400px;height:200px'></object>") +
           decoy,
       QStringLiteral("f"), QStringLiteral("f"),
       Json::parse(R"({"field":false,"reason":"over other site"})")},
      {"a decoy over an embed",
       QStringLiteral("<embed src='data:text/html,<p>Bank</p>' style='position:absolute;left:0;top:0;"
                      "width:400px;height:200px'>") +
           decoy,
       QStringLiteral("f"), QStringLiteral("f"),
       Json::parse(R"({"field":false,"reason":"over other site"})")},
      {"a decoy over a closed shadow root",
       QStringLiteral("<div id='host' style='position:absolute;left:0;top:0'></div><script>document."
                      "getElementById('host').attachShadow({mode: 'closed'}).innerHTML = \"<iframe sandbox "
                      "srcdoc='<p>Bank</p>' style='width:400px;height:200px'></iframe>\";</script>") +
           decoy,
       QStringLiteral("f"), QStringLiteral("f"),
       Json::parse(R"({"field":false,"reason":"over other site"})")},
      {"a decoy over a frame of the page's own holding another site's",
       QStringLiteral(
           "<iframe srcdoc=\"<iframe sandbox srcdoc='<p>Bank</p>' style='width:380px;height:180px'>"
           "</iframe>\" style='position:absolute;left:0;top:0;width:400px;height:200px'></iframe>") +
           decoy,
       QStringLiteral("f"), QStringLiteral("f"),
       Json::parse(R"({"field":false,"reason":"over other site"})")},
      {"a field the page moved the keys to",
       QStringLiteral("<input id='f'><input id='g' style='margin-top:100px;display:block'>"),
       QStringLiteral("g"), QStringLiteral("f"), Json::parse(R"({"field":false,"reason":"elsewhere"})")},
      {"a password into a password field", QStringLiteral("<input type='password' id='f'>"),
       QStringLiteral("f"), QStringLiteral("f"), Json::parse(R"({"field":true,"kind":"password"})"),
       TypeInKind::password},
      {"a password into a plain field", QStringLiteral("<input id='f'>"), QStringLiteral("f"),
       QStringLiteral("f"), Json::parse(R"({"field":false,"reason":"not password"})"), TypeInKind::password},
      {"a password into a search box", QStringLiteral("<input type='search' id='f'>"), QStringLiteral("f"),
       QStringLiteral("f"), Json::parse(R"({"field":false,"reason":"not password"})"), TypeInKind::password},
      {"a code into a search box", QStringLiteral("<input type='search' id='f'>"), QStringLiteral("f"),
       QStringLiteral("f"), Json::parse(R"({"field":false,"reason":"search"})")},
      {"a code into a search box by its role", QStringLiteral("<input role='searchbox' id='f'>"),
       QStringLiteral("f"), QStringLiteral("f"), Json::parse(R"({"field":false,"reason":"search"})")},
      {"a code into a field of a search form",
       QStringLiteral("<form role='search'><input id='f' name='q'></form>"), QStringLiteral("f"),
       QStringLiteral("f"), Json::parse(R"({"field":false,"reason":"search"})")},
      {"a code into a field of a document shown after the question", QStringLiteral("<input id='f'>"),
       QStringLiteral("f"), QStringLiteral("f"), Json::parse(R"({"field":false,"reason":"left"})"),
       TypeInKind::code, QStringLiteral("earlier")},
  };
  PageScriptRunner runner;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    runner.load(QStringLiteral("<body style='margin:0'>") + row.page + QStringLiteral("</body>"));
    runner.run(AgentPage::observe(QStringLiteral("observed")));
    const auto element = [](const QString& id) {
      return QStringLiteral(
                 "(typeof %1 === 'object' && %1 !== null && %1.nodeType ? %1 : "
                 "document.getElementById('%1'))")
          .arg(id);
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return runner.fixture().runInMainWorld(element(row.clicked) + QStringLiteral(" !== null")) == true;
        },
        test::kEventWaitMs));
    if (!row.focused.isEmpty())
      runner.fixture().runInMainWorld(element(row.focused) + QStringLiteral(".focus(); true"));
    const QVariant at = runner.fixture().runInMainWorld(
        QStringLiteral(
            "var b = %1.getBoundingClientRect(); var fr = %1.ownerDocument.defaultView.frameElement;"
            " var o = fr ? fr.getBoundingClientRect() : {left: 0, top: 0};"
            " [(o.left + b.left + 5) / innerWidth, (o.top + b.top + b.height / 2) / innerHeight]")
            .arg(element(row.clicked)));
    const QVariantList point = at.toList();
    ASSERT_EQ(point.size(), 2);
    EXPECT_EQ(runner.runAsync(AgentPage::fieldWithKeys(
                  QPointF(point.at(0).toDouble(), point.at(1).toDouble()), QStringLiteral("t"),
                  {varnel::agent::DocumentMark::kObserved, row.document}, row.kind)),
              row.result);
  }
}

}  // namespace
