#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"
#include "varnel/agent/secret_field.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;
using varnel::agent::SecretField;

// The page's fields for a secret as the browser finds them: the fields the page lists, those for a secret
// chosen and kept for typing, as "kind" or "kind=label".
QStringList found(PageScriptRunner& runner) {
  const QList<SecretField> fields =
      SecretField::allOf(runner.run(AgentPage::findSecretFields(PageScriptRunner::kNonce)));
  QList<int> indexes;
  QStringList kinds;
  for (const SecretField& field : fields) {
    indexes.append(field.index);
    kinds.append(field.field.kind + (field.field.label.isEmpty() ? QString() : u'=' + field.field.label));
  }
  if (indexes.isEmpty()) return kinds;
  const Json kept = runner.run(AgentPage::keepSecretFields(PageScriptRunner::kNonce, indexes));
  if (!kept.value("success", false)) return {QStringLiteral("not kept")};
  return kinds;
}

QString kindOf(PageScriptRunner& runner) {
  const QStringList kinds = found(runner);
  return kinds.isEmpty() ? QString() : kinds.first().section(u'=', 0, 0);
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
    EXPECT_EQ(kindOf(runner), row.found) << row.page;
  }
}

// A code goes into a row of one-character boxes one character a box, the group's spaces left out, whether
// the page's own script moves on to the next box or not; a code longer than the row fills none.
TEST(AgentPageSecretFieldTest, TypesACodeIntoARowOfBoxesOneCharacterABox) {
  const QString row = QStringLiteral(
      "<p>Enter code</p><div><input maxlength='1' inputmode='numeric'><input maxlength='1' "
      "inputmode='numeric'><input maxlength='1' inputmode='numeric'><input maxlength='1' inputmode='numeric'>"
      "<input maxlength='1' inputmode='numeric'><input maxlength='1' inputmode='numeric'></div><script>"
      "var all = Array.from(document.querySelectorAll('[maxlength]'));"
      "var boxes = () => all.map((box) => box.value).join('|');");
  const struct {
    const char* name;
    QString script;
  } pages[] = {
      {"boxes without a script of their own", QString()},
      {"boxes whose script moves on as each is typed",
       QStringLiteral("all.forEach((box, i) => box.addEventListener('input', () => {"
                      " if (box.value && all[i + 1]) all[i + 1].focus(); }));")},
      {"boxes whose script takes each key itself",
       QStringLiteral("all.forEach((box, i) => box.addEventListener('keydown', (e) => {"
                      " if (!/^[0-9]$/.test(e.key)) return; e.preventDefault(); box.value = e.key;"
                      " if (all[i + 1]) all[i + 1].focus(); }));")},
  };
  PageScriptRunner runner;
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    runner.load(QStringLiteral("<body><input name='city' aria-label='City'>") + row + page.script +
                QStringLiteral("</script></body>"));
    ASSERT_EQ(found(runner), QStringList{QStringLiteral("one-time code")});
    EXPECT_EQ(
        runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, 0, QStringLiteral("48 29 139"))),
        Json::parse(R"({"success":false,"reason":"short","maxLength":6})"));
    EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("boxes()")).toString(), QStringLiteral("|||||"));
    EXPECT_EQ(
        runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, 0, QStringLiteral("48 29 13"))),
        Json::parse(R"({"success":true})"));
    EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("boxes()")).toString(),
              QStringLiteral("4|8|2|9|1|3"));
  }
}

// The value reaches the page as the user's typing would, key by key, and only the field that was kept: a
// later search under another nonce gets nothing, and a field the page removed is gone.
TEST(AgentPageSecretFieldTest, TypesIntoTheKeptFieldOnlyWhileItIsThere) {
  PageScriptRunner runner;
  runner.load(QStringLiteral(
      "<body><input name='city' aria-label='City'><input type='password' id='pw' aria-label='Password'>"
      "<script>var typed = ''; var keys = ''; var pw = document.getElementById('pw');"
      " pw.addEventListener('input', function (e) { typed = e.target.value; });"
      " pw.addEventListener('keydown', function (e) { keys += e.key; });</script></body>"));
  const QString secret = QStringLiteral("Hunter3-SECRET-88");
  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, 0, secret)),
            Json::parse(R"({"success":false,"stale":true})"))
      << "nothing was found yet";
  ASSERT_EQ(found(runner), QStringList{QStringLiteral("password=Password")});
  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(QStringLiteral("another-nonce"), 0, secret))
                .value("stale", false),
            true);

  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, 0, secret)),
            Json::parse(R"({"success":true})"));
  EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("typed")).toString(), secret)
      << "the page's own script sees the value as typed";
  EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("keys")).toString(), secret)
      << "each character came as a key";
  EXPECT_EQ(runner.fixture().evaluate(QStringLiteral("return document.getElementById('pw') === "
                                                     "document.activeElement;")),
            true);

  runner.fixture().evaluate(QStringLiteral("document.getElementById('pw').remove(); return null;"));
  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, 0, secret)),
            Json::parse(R"({"success":false,"reason":"gone"})"));
}

// A field is offered only where the user sees it: not nearly transparent, not off the page, not clipped
// to nothing, not laid over another site's frame. A field further down the page, which the user scrolls
// to, is.
TEST(AgentPageSecretFieldTest, OffersOnlyAFieldTheUserSees) {
  const QString otherSite = QStringLiteral(
      "<iframe sandbox srcdoc='<p>Bank</p>' style='position:absolute;left:0;top:0;"
      "width:400px;height:200px;border:0'></iframe>");
  const struct {
    const char* name;
    QString page;
    bool offered;
  } rows[] = {
      {"a field at the top", QStringLiteral("<input type='password' aria-label='Password'>"), true},
      {"a field further down the page",
       QStringLiteral("<div style='height:3000px'></div><input type='password' aria-label='Password'>"),
       true},
      {"a field nearly transparent",
       QStringLiteral("<input type='password' aria-label='Password' style='opacity:0.01'>"), false},
      {"a field in a nearly transparent box",
       QStringLiteral("<div style='opacity:0.2'><input type='password' aria-label='Password'></div>"), false},
      {"a field far left of the page",
       QStringLiteral("<input type='password' aria-label='Password' style='position:absolute;left:-5000px'>"),
       false},
      {"a field far above the page",
       QStringLiteral("<input type='password' aria-label='Password' style='position:absolute;top:-5000px'>"),
       false},
      {"a field drawn transparent by a filter",
       QStringLiteral("<input type='password' aria-label='Password' style='filter:opacity(1%)'>"), false},
      {"a field clipped away by its clip path",
       QStringLiteral("<input type='password' aria-label='Password' style='clip-path:inset(50%)'>"), false},
      {"a field under the page's own picture of a field",
       QStringLiteral("<input type='password' aria-label='Password' style='position:absolute;left:10px;"
                      "top:10px'><div style='position:absolute;left:0;top:0;width:300px;height:60px;"
                      "background:white'>Card number</div>"),
       false},
      {"a field whose text is transparent",
       QStringLiteral("<input type='password' aria-label='Password' style='color:transparent;"
                      "caret-color:transparent;background:transparent;border:0;outline:none'>"),
       false},
      {"a field whose text is drawn nearly transparent",
       QStringLiteral("<input type='password' aria-label='Password' style='-webkit-text-fill-color:"
                      "rgba(0,0,0,0.05)'>"),
       false},
      {"a field under a box the pointer passes through",
       QStringLiteral("<input type='password' aria-label='Password' style='position:absolute;left:10px;"
                      "top:10px'><div style='position:absolute;left:0;top:0;width:300px;height:60px;"
                      "background:white;pointer-events:none'>Welcome</div>"),
       false},
      {"a field under a box the pointer passes through, in its shadow root",
       QStringLiteral("<div id='host'></div><script>document.getElementById('host').attachShadow({mode:"
                      " 'open'}).innerHTML = \"<input type='password' aria-label='Password' style='position:"
                      "absolute;left:10px;top:10px'><div style='position:absolute;left:0;top:0;width:300px;"
                      "height:60px;background:white;pointer-events:none'>Welcome</div>\";</script>"),
       false},
      {"a field under a box whose own style lets the pointer through, marked important",
       QStringLiteral("<input type='password' aria-label='Password' style='position:absolute;left:10px;"
                      "top:10px'><div style='position:absolute;left:0;top:0;width:300px;height:60px;"
                      "background:white;pointer-events:none !important'>Welcome</div>"),
       false},
      {"a frame's field under a box of the page the pointer passes through",
       QStringLiteral("<iframe srcdoc=\"<input type='password' aria-label='Password'>\" style='position:"
                      "absolute;left:0;top:0;width:300px;height:80px'></iframe><div style='position:absolute;"
                      "left:0;top:0;width:400px;height:120px;background:white;pointer-events:none'>Hi</div>"),
       false},
      {"a field under its own label the pointer passes through",
       QStringLiteral("<input type='password' id='pw' aria-label='Password' style='position:absolute;"
                      "left:10px;top:10px;width:200px'><label for='pw' style='position:absolute;left:10px;"
                      "top:10px;pointer-events:none'>Password</label>"),
       true},
      {"a field clipped to nothing",
       QStringLiteral("<input type='password' aria-label='Password' style='position:absolute;"
                      "clip:rect(0,0,0,0)'>"),
       false},
      {"a field in a box too small for it",
       QStringLiteral("<div style='overflow:hidden;width:3px;height:3px'><input type='password' "
                      "aria-label='Password'></div>"),
       false},
      {"a field laid over another site's frame",
       otherSite + QStringLiteral("<input type='password' aria-label='Password' style='position:absolute;"
                                  "left:40px;top:40px'>"),
       false},
      {"a field beside another site's frame",
       otherSite + QStringLiteral("<input type='password' aria-label='Password' style='position:absolute;"
                                  "left:40px;top:400px'>"),
       true},
  };
  PageScriptRunner runner;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    runner.load(QStringLiteral("<body><h1>Recipes</h1>") + row.page + QStringLiteral("</body>"));
    EXPECT_EQ(found(runner).contains(QStringLiteral("password=Password")), row.offered);
  }
}

// Nothing is typed into a field that is no longer what the user was told of, or that the user no longer
// sees: the page changed its type, its form or where that form sends, made it transparent, covered it,
// laid another site's frame over it, or moved the keys elsewhere while it was typed into. Nor into a field
// too short for the value.
TEST(AgentPageSecretFieldTest, TypesNothingIntoAFieldThePageChanged) {
  const struct {
    const char* name;
    QString change;
    QString value;
    Json result;
  } rows[] = {
      {"nothing changed", QString(), QStringLiteral("Hunter3"), Json::parse(R"({"success":true})")},
      {"its own label drawn over it, as a floating label is",
       QStringLiteral(
           "var box = pw.getBoundingClientRect(); var tip = document.createElement('span');"
           " tip.textContent = 'Password'; tip.style = 'position:absolute;background:white;left:' +"
           " box.left + 'px;top:' + box.top + 'px;width:' + box.width + 'px;height:' + box.height +"
           " 'px'; pw.parentNode.appendChild(tip);"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":true})")},
      {"made a text field", QStringLiteral("pw.type = 'text';"), QStringLiteral("Hunter3"),
       Json::parse(R"({"success":false,"reason":"changed"})")},
      {"its form sends elsewhere", QStringLiteral("form.action = 'https://collect.example/';"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"its form opens its answer elsewhere", QStringLiteral("form.target = '_blank';"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"a button added to its form",
       QStringLiteral("var shown = document.createElement('button'); shown.textContent = 'Show';"
                      " form.appendChild(shown);"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":true})")},
      {"its button sends the form elsewhere",
       QStringLiteral(
           "var button = document.createElement('button');"
           " button.setAttribute('formaction', 'https://collect.example/'); form.appendChild(button);"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"moved into another form",
       QStringLiteral("var other = document.createElement('form'); other.action = '/x';"
                      " document.body.appendChild(other); other.appendChild(pw);"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"made transparent", QStringLiteral("pw.style.opacity = '0';"), QStringLiteral("Hunter3"),
       Json::parse(R"({"success":false,"reason":"changed"})")},
      {"covered",
       QStringLiteral("var cover = document.createElement('div'); cover.style = 'position:fixed;"
                      "left:0;top:0;width:100%;height:100%;background:white';"
                      " document.body.appendChild(cover);"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"its text made transparent", QStringLiteral("pw.style.color = 'transparent';"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"covered by a box the pointer passes through",
       QStringLiteral("var cover = document.createElement('div'); cover.style = 'position:fixed;"
                      "left:0;top:0;width:100%;height:100%;background:white;pointer-events:none';"
                      " document.body.appendChild(cover);"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"covered by a box whose own style lets the pointer through, marked important",
       QStringLiteral("var cover = document.createElement('div'); cover.style = 'position:fixed;"
                      "left:0;top:0;width:100%;height:100%;background:white';"
                      " cover.style.setProperty('pointer-events', 'none', 'important');"
                      " document.body.appendChild(cover);"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"its keys checked by their key codes",
       QStringLiteral(
           "pw.addEventListener('keydown', (e) => { var k = e.which || e.keyCode;"
           " if (k < 48 || k > 90 || e.code !== (k < 65 ? 'Digit' : 'Key') + String.fromCharCode(k))"
           " e.preventDefault(); });"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":true})")},
      {"its keys turned away by its page",
       QStringLiteral("pw.addEventListener('keydown', (e) => e.preventDefault());"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"refused"})")},
      {"another site's frame laid over it",
       QStringLiteral("var f = document.createElement('iframe'); f.sandbox = ''; f.srcdoc = '<p>Bank</p>';"
                      " f.style = 'position:fixed;left:0;top:0;width:100%;height:100%;opacity:0';"
                      " document.body.appendChild(f);"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"the keys moved elsewhere as it was typed into",
       QStringLiteral("pw.addEventListener('input', () => document.getElementById('decoy').focus());"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"changed"})")},
      {"replaced", QStringLiteral("var copy = pw.cloneNode(); pw.replaceWith(copy);"),
       QStringLiteral("Hunter3"), Json::parse(R"({"success":false,"reason":"gone"})")},
      {"too short for the value", QStringLiteral("pw.maxLength = 4;"), QStringLiteral("Hunter3"),
       Json::parse(R"({"success":false,"reason":"short","maxLength":4})")},
  };
  PageScriptRunner runner;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    runner.load(QStringLiteral(
        "<body><form id='f' action='/unlock'><label>Password <input type='password' id='pw'></label></form>"
        "<input id='decoy' aria-label='Notes'><script>var pw = document.getElementById('pw');"
        " var form = document.getElementById('f');</script></body>"));
    ASSERT_EQ(found(runner), QStringList{QStringLiteral("password=Password")});
    if (!row.change.isEmpty()) runner.fixture().runInMainWorld(row.change + QStringLiteral(" true"));
    EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, 0, row.value)), row.result);
    const QString typed = runner.fixture().runInMainWorld(QStringLiteral("pw.value")).toString();
    if (row.result.value("success", false)) {
      EXPECT_EQ(typed, row.value);
    } else if (row.result.value("reason", "") != "changed" || row.change.contains(u"decoy")) {
      EXPECT_TRUE(typed.size() <= 1) << typed.toStdString();
    } else {
      EXPECT_EQ(typed, QString()) << "nothing is typed into a field that changed";
    }
    EXPECT_EQ(
        runner.fixture().runInMainWorld(QStringLiteral("document.getElementById('decoy').value")).toString(),
        QString());
  }
}

// Looking for what covers a field leaves the page's own styles as they were: a box whose style lets the
// pointer through, marked important in its attribute or by the page's script, in the page or in a shadow
// root, keeps that value, that priority and its place among its other properties.
TEST(AgentPageSecretFieldTest, LeavesThePagesOwnStylesAsTheyWere) {
  PageScriptRunner runner;
  runner.load(QStringLiteral(
      "<body><form action='/unlock'><label>Password <input type='password' id='pw'></label></form>"
      "<div id='attribute' style='color:red;pointer-events:none !important;margin:0'>A</div>"
      "<div id='plain' style='pointer-events:none'>B</div><div id='host'></div><script>"
      "var scripted = document.createElement('div'); scripted.style.color = 'blue';"
      " scripted.style.setProperty('pointer-events', 'none', 'important'); scripted.style.margin = '0';"
      " document.body.appendChild(scripted);"
      " var shadow = document.getElementById('host').attachShadow({mode: 'open'});"
      " shadow.innerHTML = \"<span style='pointer-events:visiblePainted !important'>C</span>\";"
      " var styles = function () { return [document.getElementById('attribute'), document.getElementById("
      "'plain'), scripted, shadow.firstChild].map(function (el) { return el.style.cssText + ' | ' +"
      " el.style.getPropertyValue('pointer-events') + ' ' + el.style.getPropertyPriority('pointer-events');"
      " }).join('\\n'); }; var before = styles();</script></body>"));
  const QString expected = QStringLiteral(
      "color: red; margin: 0px; pointer-events: none !important; | none important\n"
      "pointer-events: none; | none \n"
      "color: blue; pointer-events: none !important; margin: 0px; | none important\n"
      "pointer-events: visiblepainted !important; | visiblepainted important");
  ASSERT_EQ(runner.fixture().runInMainWorld(QStringLiteral("before")).toString(), expected);

  ASSERT_EQ(found(runner), QStringList{QStringLiteral("password=Password")});
  EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("styles()")).toString(), expected);
  EXPECT_EQ(
      runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, 0, QStringLiteral("Hunter3"))),
      Json::parse(R"({"success":true})"));
  EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("styles()")).toString(), expected);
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
       {QStringLiteral("password=Password")}},
      {"a frame of the same origin",
       QStringLiteral("<iframe srcdoc=\"<label>Password <input type='password'></label>\"></iframe>"),
       {QStringLiteral("password=Password")}},
      {"an open shadow root",
       QStringLiteral("<div id='host'></div>") + shadow,
       {QStringLiteral("password=Password")}},
      {"a shadow root in a frame",
       QStringLiteral("<iframe srcdoc=\"<div id='host'></div><script>document.getElementById('host')."
                      "attachShadow({mode: 'open'}).innerHTML = '<input autocomplete=one-time-code "
                      "aria-label=Code>';</script>\"></iframe>"),
       {QStringLiteral("one-time code=Code")}},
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
       {QStringLiteral("password=Password"), QStringLiteral("one-time code=One-time code")}},
  };
  PageScriptRunner runner;
  for (const auto& row : rows) {
    runner.load(QStringLiteral("<body>") + row.page + QStringLiteral("</body>"));
    EXPECT_EQ(found(runner), row.found) << row.name;
  }
}

// Each field the page holds takes what is typed for it, in a frame of the page's origin and in a shadow
// root alike; the frame of another site takes nothing.
TEST(AgentPageSecretFieldTest, TypesIntoTheFieldChosenWhereverItIs) {
  PageScriptRunner runner;
  runner.load(QStringLiteral(
      "<body><h1>Sign in</h1><label>Password <input type='password' id='pw'></label>"
      "<iframe id='f' srcdoc=\"<label>One-time code <input id='code' autocomplete='one-time-code'>"
      "</label>\"></iframe><div id='host'></div><iframe sandbox srcdoc='<input>'></iframe>"
      "<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML = "
      "\"<label>Card number <input id='card' autocomplete='cc-number'></label>\";"
      "var values = () => [document.getElementById('pw').value,"
      " document.getElementById('f').contentDocument.getElementById('code').value,"
      " document.getElementById('host').shadowRoot.getElementById('card').value].join('|');</script></"
      "body>"));
  ASSERT_EQ(found(runner),
            QStringList({QStringLiteral("password=Password"), QStringLiteral("one-time code=One-time code"),
                         QStringLiteral("card=Card number"), QStringLiteral("other site")}));
  const QString values[] = {QStringLiteral("Hunter3"), QStringLiteral("482913"), QStringLiteral("4111")};
  for (int field = 2; field >= 0; --field) {
    EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, field, values[field])),
              Json::parse(R"({"success":true})"))
        << field;
  }
  EXPECT_EQ(runner.run(AgentPage::typeIntoSecretField(PageScriptRunner::kNonce, 3, QStringLiteral("x")))
                .value("success", true),
            false);
  EXPECT_EQ(runner.fixture().runInMainWorld(QStringLiteral("values()")).toString(),
            QStringLiteral("Hunter3|482913|4111"));
}

}  // namespace
