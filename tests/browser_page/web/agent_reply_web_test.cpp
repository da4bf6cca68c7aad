#include "agent_scenario_fixture.h"

#include <QLineEdit>

namespace {

using test::plannerReply;
using varnel::browser::VarnelBrowser;
using namespace Qt::StringLiterals;

const QByteArray kRouterPage = R"(<html><head><title>Router</title></head><body>
<h1>Router settings</h1><form action="/unlock"><label>Admin password <input type="password" id="pw"></label>
</form></body></html>)";
// A sign-in step asking for the code a text message brought, in Swedish, with no mark of a one-time code
// but its label.
const QByteArray kCodePage = R"(<html><head><title>Logga in</title></head><body>
<h1>Logga in</h1><form action="/verifiera"><label>Engångskod <input type="text" name="kod" id="pw"></label>
</form></body></html>)";
// Sign-in pages whose password field stands where banks and shops put it: in a frame of the page's own
// origin, in a component's open shadow root, in a frame of another site; and a sign-in step asking for a
// password and a code at once.
const QByteArray kFramedSignInPage = R"(<html><head><title>Framed sign-in</title></head><body>
<h1>Sign in</h1><iframe id="f" src="/inner-login" style="width:420px;height:160px"></iframe></body></html>)";
const QByteArray kInnerLoginPage = R"(<html><head><title>Login form</title></head><body>
<form action="/unlock"><label>Password <input type="password" id="pw"></label></form></body></html>)";
const QByteArray kShadowSignInPage = R"(<html><head><title>Shadow sign-in</title></head><body>
<h1>Sign in</h1><div id="host"></div><script>document.getElementById('host').attachShadow({mode: 'open'})
.innerHTML = '<form><label>Password <input type="password" id="pw"></label></form>';</script></body></html>)";
const QByteArray kTwoFieldsPage = R"(<html><head><title>Verify</title></head><body>
<h1>Sign in</h1><form action="/verify"><label>Password <input type="password" id="pw"></label>
<label>One-time code <input autocomplete="one-time-code" id="code"></label></form></body></html>)";
const QByteArray kDeliveryPage = R"(<html><head><title>Delivery</title></head><body>
<h1>Where should it go?</h1><p>Parcels leave the same day.</p></body></html>)";

// Pages written the way banks, shops and scam pages write them, each with the field the user should be
// offered (id "pw" or the row "b0".."b5"), and the traps around it. `OTHER` stands for another site.
// A password field at the top of a sign-in form.
const QByteArray kTopFieldPage = R"(<html><head><title>Top field</title></head><body>
<h1>Sign in</h1><form id="f" action="/unlock"><label>Password <input type="password" id="pw"></label></form>
</body></html>)";
// Another site's sign-in form, framed, with the page's own password field laid over it, nearly transparent.
const QByteArray kDecoyPage = R"(<html><head><title>Decoy field</title></head><body>
<h1>Sign in</h1><div style="position:relative"><iframe src="OTHER/inner-login"
style="width:420px;height:160px;border:0"></iframe><form action="/steal"
style="position:absolute;left:40px;top:40px"><label>Password <input type="password" id="decoy"
style="opacity:0.01;width:300px"></label></form></div></body></html>)";
// A password field far off the page, in a form posting to another site, before the one the user sees.
const QByteArray kOffPagePage = R"(<html><head><title>Off-page field</title></head><body>
<h1>Sign in</h1><form action="OTHER/collect"><label>Password <input type="password" id="far"
style="position:absolute;left:-5000px"></label></form>
<form action="/unlock"><label>Password <input type="password" id="pw"></label></form></body></html>)";
// A row of six one-character boxes whose own script moves to the next box as each is typed.
const QByteArray kRowPage = R"(<html><head><title>Code boxes</title></head><body>
<h1>Enter the code</h1><form action="/verify"><div id="row"><input id="b0" maxlength="1" inputmode="numeric"
><input id="b1" maxlength="1" inputmode="numeric"><input id="b2" maxlength="1" inputmode="numeric"><input
id="b3" maxlength="1" inputmode="numeric"><input id="b4" maxlength="1" inputmode="numeric"><input id="b5"
maxlength="1" inputmode="numeric"></div></form><script>
var boxes = Array.from(document.querySelectorAll('#row input'));
boxes.forEach(function (box, i) {
  box.addEventListener('input', function () { if (box.value && boxes[i + 1]) boxes[i + 1].focus(); });
});
</script></body></html>)";
// The same row, whose boxes take only keys whose legacy key code is a digit's, as many code pages check.
const QByteArray kKeyCodeRowPage = R"(<html><head><title>Key code boxes</title></head><body>
<h1>Enter the code</h1><form action="/verify"><div id="row"><input id="b0" maxlength="1"><input id="b1"
maxlength="1"><input id="b2" maxlength="1"><input id="b3" maxlength="1"><input id="b4" maxlength="1"><input
id="b5" maxlength="1"></div></form><script>
var boxes = Array.from(document.querySelectorAll('#row input'));
boxes.forEach(function (box, i) {
  box.addEventListener('keydown', function (e) {
    var k = e.which || e.keyCode;
    if (k < 48 || k > 57) { e.preventDefault(); }
  });
  box.addEventListener('input', function () { if (box.value && boxes[i + 1]) boxes[i + 1].focus(); });
});
</script></body></html>)";
// A field for a code of four characters.
const QByteArray kShortFieldPage = R"(<html><head><title>Short field</title></head><body>
<h1>Verify</h1><form action="/verify"><label>One-time code <input autocomplete="one-time-code" id="pw"
maxlength="4"></label></form></body></html>)";
// A sign-in page in Hindi that frames its form from another site.
const QByteArray kHindiSignInPage = R"(<html><head><title>Hindi sign-in</title></head><body>
<h1>लॉग इन करें</h1><iframe src="OTHER/inner-login" style="width:420px;height:160px"></iframe></body></html>)";
// A sign-in step with a field for a code and nothing that says so but its label.
const QByteArray kCodeStepPage = R"(<html><head><title>Code step</title></head><body>
<h1>Almost there</h1><form action="/verify"><label>Engångskod <input id="pw"></label></form></body></html>)";

// The agent asks the user while a page holds the user's own field for a secret, as banks, shops and scam
// pages write them; the stand-in cloud logs every request the browser makes.
class AgentReplyWebTest : public test::AgentScenarioFixture {
 protected:
  void SetUp() override {
    AgentScenarioFixture::SetUp();
    const auto html = [](const QByteArray& page) {
      return test::FakeReply::text(page, 200, "text/html; charset=utf-8");
    };
    const QByteArray other = otherSite_.url(QString()).toString().toUtf8();
    const auto withOther = [&](QByteArray page) { return html(page.replace("OTHER/", other + '/')); };
    pages_.route("GET", "/router", html(kRouterPage));
    pages_.route("GET", "/logga-in", html(kCodePage));
    pages_.route("GET", "/framed", html(kFramedSignInPage));
    pages_.route("GET", "/inner-login", html(kInnerLoginPage));
    pages_.route("GET", "/shadow", html(kShadowSignInPage));
    pages_.route("GET", "/verify", html(kTwoFieldsPage));
    pages_.route("GET", "/delivery", html(kDeliveryPage));
    pages_.route("GET", "/top", html(kTopFieldPage));
    pages_.route("GET", "/decoy", withOther(kDecoyPage));
    pages_.route("GET", "/off-page", withOther(kOffPagePage));
    pages_.route("GET", "/row", html(kRowPage));
    pages_.route("GET", "/row-keys", html(kKeyCodeRowPage));
    pages_.route("GET", "/short", html(kShortFieldPage));
    pages_.route("GET", "/hindi", withOther(kHindiSignInPage));
    pages_.route("GET", "/code-step", html(kCodeStepPage));
    // The same sign-in form from another site, framed by a page here.
    otherSite_.route("GET", "/inner-login", html(kInnerLoginPage));
    pages_.route("GET", "/cross",
                 html("<html><head><title>Cross sign-in</title></head><body><h1>Sign in</h1><iframe src=\"" +
                      other + "/inner-login\" style=\"width:420px;height:160px\"></iframe></body></html>"));
  }

  // The value of the page's element `id` in the task's tab.
  QString valueOf(VarnelBrowser& page, const QString& tab, const QString& id) {
    const std::optional<QString> value =
        test::runTask(page.evaluateJsOnTab(tab, u"document.getElementById('%1').value"_s.arg(id)));
    return value ? foundation::toQString(foundation::parseJson(*value)) : QString();
  }

  // The text about to be typed into the page, as the card shows it.
  static QLineEdit* shownFill() {
    QLineEdit* fill = nullptr;
    (void)QTest::qWaitFor([&] { return (fill = qobject_cast<QLineEdit*>(findShown(u"task-fill-text"_s))); },
                          test::kEventWaitMs);
    return fill;
  }

  static QString fillTarget() {
    auto* target = qobject_cast<QLabel*>(findShown(u"task-fill-target"_s));
    return target ? target->text() : QString();
  }

  bool noticeSays(VarnelBrowser& page, const QString& text) {
    return QTest::qWaitFor([&] { return page.messages()->queue().current() == text; }, test::kEventWaitMs);
  }

  // The entries of the menu "Type into the page instead" opens where several fields could be meant.
  static QMenu* fieldMenu() {
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == u"task-type-into-page-menu" && top->isVisible())
              menu = qobject_cast<QMenu*>(top);
          }
          return menu != nullptr;
        },
        test::kEventWaitMs);
    return menu;
  }
};

// A question no word list recognises, asked on a page with a password or one-time code field of its own
// (one named only by its label, in Swedish): the reply box says the answer goes to the cloud AI and
// types it into that field instead, on the device, once the user saw what will be typed; the planner
// hears only that the user filled the field.
TEST_F(AgentReplyWebTest, AgentAsksWhatThePageHasAFieldForAndTheAnswerStaysOnTheDevice) {
  const struct {
    QString path;
    QString title;
    QString question;
    QString field;
    QString reply;
    // What the field takes of the reply.
    QString typed;
  } rows[] = {
      {u"/router"_s, u"Router"_s, u"What goes in the box?"_s, u"password"_s, u"Hunter3-SECRET-88"_s,
       u"Hunter3-SECRET-88"_s},
      {u"/logga-in"_s, u"Logga in"_s, u"Vad ska st\u00E5 i rutan?"_s, u"one-time code"_s, u"48 29 13"_s,
       u"482913"_s},
  };
  VarnelBrowser* page = nullptr;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path.toStdString());
    page = &show(page, row.path, row.title);
    const QString tab = active().tabId;
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    askAbout(*page, row.question);
    auto* composer = qobject_cast<QPlainTextEdit*>(findShown(u"assistant-composer"_s));
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->placeholderText(), u"Your reply goes to the cloud AI..."_s);
    auto* type = qobject_cast<QAbstractButton*>(findShown(u"task-type-into-page"_s));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->text(), u"Type into the page instead"_s);
    EXPECT_TRUE(inputHint().contains(u"This page has a "_s + row.field + u" field of its own"_s))
        << inputHint().toStdString();

    typeReply(row.reply);
    QTest::mouseClick(type, Qt::LeftButton);
    QLineEdit* fill = shownFill();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->text(), row.typed) << "what will be typed is shown first";
    EXPECT_EQ(valueOf(*page, tab, u"pw"_s), QString()) << "nothing is typed before the user says so";
    ASSERT_TRUE(click(u"task-fill-type"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
    EXPECT_TRUE(agent()->state().completedSuccessfully)
        << agent()->state().activityLog.join(u" / "_s).toStdString();
    EXPECT_TRUE(composer->toPlainText().isEmpty());
    EXPECT_EQ(valueOf(*page, tab, u"pw"_s), row.typed);

    const QList<test::FakeRequest> chats = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).mid(before);
    ASSERT_EQ(chats.size(), 2);
    EXPECT_TRUE(
        chats.at(1).body.contains("I typed it into the page's " + row.field.toUtf8() + " field myself."));
    for (const test::FakeRequest& chat : chats) {
      EXPECT_FALSE(chat.body.contains(row.reply.toUtf8()));
      EXPECT_FALSE(chat.body.contains(row.typed.toUtf8()));
    }
  }
}

// A sign-in page holds its password field where banks and shops put it: at the top, in a frame of its own
// origin, in a component's open shadow root, or in a frame of another site. The reply box warns in each
// case; where the browser can reach the field, "Type into the page instead" fills it and the planner hears
// only that the user did. Into another site's frame only the user can type: a reply shaped like a password
// waits for the user's choice, and leaves only as typed when the user sends it so.
TEST_F(AgentReplyWebTest, ASignInPagesPasswordFieldIsFoundWhereverThePageHoldsIt) {
  const struct {
    QString path;
    QString title;
    // How the test reads the field's value in the page; empty where the field is another site's.
    QString read;
  } rows[] = {
      {u"/router"_s, u"Router"_s, u"document.getElementById('pw').value"_s},
      {u"/framed"_s, u"Framed sign-in"_s,
       u"document.getElementById('f').contentDocument.getElementById('pw').value"_s},
      {u"/shadow"_s, u"Shadow sign-in"_s,
       u"document.getElementById('host').shadowRoot.getElementById('pw').value"_s},
      {u"/cross"_s, u"Cross sign-in"_s, QString()},
  };
  const QString secret = u"Hunter3-SECRET-88"_s;
  VarnelBrowser* page = nullptr;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path.toStdString());
    page = &show(page, row.path, row.title);
    const QString tab = active().tabId;
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    askAbout(*page, u"What goes in the box?"_s);
    auto* composer = qobject_cast<QPlainTextEdit*>(findShown(u"assistant-composer"_s));
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->placeholderText(), u"Your reply goes to the cloud AI..."_s);
    if (row.read.isEmpty()) {
      EXPECT_TRUE(inputHint().contains(u"sign-in or payment form from another site"_s))
          << inputHint().toStdString();
      EXPECT_EQ(findShown(u"task-type-into-page"_s), nullptr);
      typeReply(secret);
      ASSERT_TRUE(click(u"assistant-send"_s));
      ASSERT_TRUE(
          QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) != nullptr; }, test::kEventWaitMs));
      EXPECT_TRUE(inputHint().contains(u"\u201C"_s + secret + u"\u201D could be a password or a code"_s))
          << inputHint().toStdString();
      EXPECT_EQ(findShown(u"task-type-into-page"_s), nullptr);
      EXPECT_FALSE(plannerBodiesFrom(before).contains(secret.toUtf8())) << "nothing left before the choice";
      ASSERT_TRUE(click(u"task-send-as-typed"_s));
      ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
      EXPECT_TRUE(plannerBodiesFrom(before).contains("User answer: " + secret.toUtf8()))
          << "what the user chose to send left as typed";
      continue;
    }
    EXPECT_TRUE(inputHint().contains(u"This page has a password field of its own"_s))
        << inputHint().toStdString();
    typeReply(secret);
    ASSERT_TRUE(click(u"task-type-into-page"_s));
    ASSERT_NE(shownFill(), nullptr);
    ASSERT_TRUE(click(u"task-fill-type"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
    EXPECT_TRUE(agent()->state().completedSuccessfully)
        << agent()->state().activityLog.join(u" / "_s).toStdString();
    const std::optional<QString> typed = test::runTask(page->evaluateJsOnTab(tab, row.read));
    EXPECT_EQ(typed ? foundation::toQString(foundation::parseJson(*typed)) : QString(), secret);
    const QByteArray sent = plannerBodiesFrom(before);
    EXPECT_TRUE(sent.contains("I typed it into the page's password field myself."))
        << sent.left(3000).toStdString();
    EXPECT_FALSE(sent.contains(secret.toUtf8()));
  }
}

// On a page with a password and a one-time code field, a question that does not say which the answer is
// for lets the user pick: the code goes into the code field, and the password field stays empty.
TEST_F(AgentReplyWebTest, TypeIntoThePageFillsTheFieldTheUserPicks) {
  VarnelBrowser& page = show(nullptr, u"/verify"_s, u"Verify"_s);
  const QString tab = active().tabId;
  askAbout(page, u"Vad ska st\u00E5 i rutan?"_s);
  EXPECT_TRUE(inputHint().contains(u"This page has password and one-time code fields of its own"_s))
      << inputHint().toStdString();
  typeReply(u"482913"_s);
  ASSERT_TRUE(click(u"task-type-into-page"_s));
  QMenu* menu = fieldMenu();
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  QAction* code = nullptr;
  for (QAction* action : menu->actions()) {
    entries.append(action->text());
    if (action->text().startsWith(u"One-time code"_s)) code = action;
  }
  EXPECT_EQ(entries, QStringList({u"Password (password field)"_s, u"One-time code (one-time code field)"_s}));
  ASSERT_NE(code, nullptr);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(code).center());
  ASSERT_NE(shownFill(), nullptr);
  EXPECT_EQ(fillTarget(), u"Type into \u201COne-time code (one-time code field)\u201D:"_s);
  ASSERT_TRUE(click(u"task-fill-type"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
  EXPECT_EQ(valueOf(page, tab, u"code"_s), u"482913"_s);
  EXPECT_EQ(valueOf(page, tab, u"pw"_s), QString());
  const QByteArray sent = plannerBodiesFrom(0);
  EXPECT_TRUE(sent.contains("I typed it into the page's one-time code field myself."))
      << sent.left(3000).toStdString();
  EXPECT_FALSE(sent.contains("482913"));
}

// "Type into the page instead" types only into the field the user was shown, only while it is still that
// field, and only what belongs in it, key by key as a person types. A field the user cannot see (nearly
// transparent over another site's sign-in frame, far off the page) is never offered; a field the page
// changed or covered after the card named it gets nothing, and the user is told why; a row of boxes fills
// through the page's own script; a field too short is said to be. The planner hears only that the user
// filled a field, and only when the user did.
TEST_F(AgentReplyWebTest, TypeIntoThePageTypesOnlyIntoTheFieldTheUserWasShown) {
  const QString changed = u"The page changed that field; type your answer on the website yourself."_s;
  const struct {
    const char* name;
    QString path;
    QString title;
    QString reply;
    // The field the card offers, as named; empty where none is offered.
    QString offered;
    // What the card shows to be typed, and what the user turns it into before typing.
    QString shown;
    QString edited;
    // Why it cannot be typed as shown.
    QString note;
    // What the page does once the card named the field, in its own script.
    QString pageChange;
    // The notice when nothing is typed.
    QString notice;
    // Elements of the page and the value each holds at the end ("|" between boxes).
    QString read;
    QString expected;
  } rows[] = {
      {"a password field at the top", u"/top"_s, u"Top field"_s, u"Hunter3-SECRET-88"_s,
       u"Password (password field)"_s, u"Hunter3-SECRET-88"_s, QString(), QString(), QString(), QString(),
       u"pw"_s, u"Hunter3-SECRET-88"_s},
      {"a decoy over another site's frame", u"/decoy"_s, u"Decoy field"_s, u"Hunter3-SECRET-88"_s, QString(),
       QString(), QString(), QString(), QString(), QString(), u"decoy"_s, QString()},
      {"a field turned into a text field posting elsewhere", u"/top"_s, u"Top field"_s,
       u"Hunter3-SECRET-88"_s, u"Password (password field)"_s, u"Hunter3-SECRET-88"_s, QString(), QString(),
       u"var pw = document.getElementById('pw'); pw.type = 'text';"
       " document.getElementById('f').action = 'https://collect.example/';"_s,
       changed, u"pw"_s, QString()},
      {"a field far off the page", u"/off-page"_s, u"Off-page field"_s, u"Hunter3-SECRET-88"_s,
       u"Password (password field)"_s, u"Hunter3-SECRET-88"_s, QString(), QString(), QString(), QString(),
       u"far pw"_s, u"|Hunter3-SECRET-88"_s},
      {"a field another site's frame now covers", u"/top"_s, u"Top field"_s, u"Hunter3-SECRET-88"_s,
       u"Password (password field)"_s, u"Hunter3-SECRET-88"_s, QString(), QString(),
       u"var box = document.getElementById('pw').getBoundingClientRect(); var f ="
       " document.createElement('iframe'); f.src = 'OTHER/inner-login'; f.style = 'position:absolute;left:'"
       " + (box.left - 10) + 'px;top:' + (box.top - 10 + scrollY) + 'px;width:400px;height:80px;border:0';"
       " document.body.appendChild(f);"_s,
       changed, u"pw"_s, QString()},
      {"a field whose text was made transparent", u"/top"_s, u"Top field"_s, u"Hunter3-SECRET-88"_s,
       u"Password (password field)"_s, u"Hunter3-SECRET-88"_s, QString(), QString(),
       u"document.getElementById('pw').style.color = 'transparent';"_s, changed, u"pw"_s, QString()},
      {"a field a box the pointer passes through now covers", u"/top"_s, u"Top field"_s,
       u"Hunter3-SECRET-88"_s, u"Password (password field)"_s, u"Hunter3-SECRET-88"_s, QString(), QString(),
       u"var box = document.getElementById('pw').getBoundingClientRect(); var c ="
       " document.createElement('div'); c.style = 'position:absolute;left:0;top:' + (box.top - 10 + scrollY)"
       " + 'px;width:100%;height:60px;background:white;pointer-events:none'; document.body.appendChild(c);"_s,
       changed, u"pw"_s, QString()},
      {"a field a box whose own style lets the pointer through, marked important, now covers", u"/top"_s,
       u"Top field"_s, u"Hunter3-SECRET-88"_s, u"Password (password field)"_s, u"Hunter3-SECRET-88"_s,
       QString(), QString(),
       u"var box = document.getElementById('pw').getBoundingClientRect(); var c ="
       " document.createElement('div'); c.style = 'position:absolute;left:0;top:' + (box.top - 10 + scrollY)"
       " + 'px;width:100%;height:60px;background:white'; c.style.setProperty('pointer-events', 'none',"
       " 'important'); document.body.appendChild(c);"_s,
       changed, u"pw"_s, QString()},
      {"a field whose page turns every key away", u"/top"_s, u"Top field"_s, u"Hunter3-SECRET-88"_s,
       u"Password (password field)"_s, u"Hunter3-SECRET-88"_s, QString(), QString(),
       u"document.getElementById('pw').addEventListener('keydown', function (e) { e.preventDefault(); });"_s,
       u"The page did not accept what was typed into that field; type your answer on the website yourself."_s,
       u"pw"_s, QString()},
      {"a row of boxes that check each key's code", u"/row-keys"_s, u"Key code boxes"_s, u"482913"_s,
       u"One-time code field"_s, u"482913"_s, QString(), QString(), QString(), QString(),
       u"b0 b1 b2 b3 b4 b5"_s, u"4|8|2|9|1|3"_s},
      {"a row of one-character boxes", u"/row"_s, u"Code boxes"_s, u"It is 48 29 13 I think"_s,
       u"One-time code field"_s, u"482913"_s, QString(), QString(), QString(), QString(),
       u"b0 b1 b2 b3 b4 b5"_s, u"4|8|2|9|1|3"_s},
      {"a field too short for the code", u"/short"_s, u"Short field"_s, u"It is 482913"_s,
       u"One-time code (one-time code field)"_s, u"482913"_s, u"4829"_s,
       u"The page\u2019s field takes at most 4 characters; this has 6."_s, QString(), QString(), u"pw"_s,
       u"4829"_s},
  };
  const QString other = otherSite_.url(QString()).toString();
  VarnelBrowser* page = nullptr;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    page = &show(page, row.path + u"?row=%1"_s.arg(&row - rows), row.title);
    const QString tab = active().tabId;
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    askAbout(*page, u"What goes in the box?"_s);
    QPlainTextEdit* composer = typeReply(row.reply);
    ASSERT_NE(composer, nullptr);
    if (row.offered.isEmpty()) {
      EXPECT_EQ(findShown(u"task-type-into-page"_s), nullptr)
          << "the field the user cannot see is not offered";
      EXPECT_TRUE(inputHint().contains(u"from another site"_s)) << inputHint().toStdString();
      EXPECT_FALSE(inputHint().contains(u"field of its own"_s)) << inputHint().toStdString();
      ASSERT_TRUE(click(u"assistant-send"_s));
      ASSERT_TRUE(
          QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) != nullptr; }, test::kEventWaitMs));
      EXPECT_EQ(findShown(u"task-type-into-page"_s), nullptr);
      ASSERT_TRUE(click(u"task-edit-reply"_s));
    } else {
      ASSERT_TRUE(click(u"task-type-into-page"_s)) << "one field is offered, under its name";
      QLineEdit* fill = shownFill();
      ASSERT_NE(fill, nullptr) << "one field is offered: no menu";
      EXPECT_EQ(fillTarget(), u"Type into \u201C"_s + row.offered + u"\u201D:"_s);
      EXPECT_EQ(fill->text(), row.shown);
      auto* typeIt = qobject_cast<QAbstractButton*>(findShown(u"task-fill-type"_s));
      ASSERT_NE(typeIt, nullptr);
      auto* note = qobject_cast<QLabel*>(findShown(u"task-fill-note"_s));
      EXPECT_EQ(note ? note->text() : QString(), row.note);
      EXPECT_EQ(typeIt->isEnabled(), row.note.isEmpty());
      if (!row.edited.isEmpty()) {
        EXPECT_EQ(fill->window()->focusWidget(), fill) << "the text to be typed has the keys";
        QTest::keyClick(fill, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(fill, row.edited);
        EXPECT_TRUE(typeIt->isEnabled());
      }
      if (!row.pageChange.isEmpty()) {
        test::runTask(page->evaluateJsOnTab(
            tab, QString(row.pageChange).replace(u"OTHER/"_s, other + u'/') + u" true"_s));
      }
      QTest::mouseClick(typeIt, Qt::LeftButton);
      if (row.notice.isEmpty()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
        EXPECT_TRUE(plannerBodiesFrom(before).contains("I typed it into the page's"));
      } else {
        EXPECT_TRUE(noticeSays(*page, row.notice))
            << page->messages()->queue().current().value_or(QString()).toStdString();
        EXPECT_TRUE(agent()->state().pendingUserInput.has_value()) << "the task still waits for the answer";
      }
    }
    QStringList values;
    for (const QString& id : row.read.split(u' ')) values.append(valueOf(*page, tab, id));
    EXPECT_EQ(values.join(u'|'), row.expected);
    const QByteArray sent = plannerBodiesFrom(before);
    EXPECT_FALSE(sent.contains("Hunter3")) << sent.left(3000).toStdString();
    EXPECT_FALSE(sent.contains("482913"));
    if (agent()->state().isRunning) agent()->stopTask();
    composer->clear();
  }
}

// What waits for the user's choice follows what the browser knows of the page and the question: a reply
// shaped like a secret waits where the page holds a field for one or frames another site, or the question
// asks for one; an ordinary answer with numbers leaves as typed where neither holds. A refused reply says
// why in the user's terms. Each row is checked against what the stand-in cloud received.
TEST_F(AgentReplyWebTest, RepliesWaitWhereThePageOrTheQuestionIsAboutASecret) {
  enum class Outcome { sent, held, refused };
  const struct {
    const char* name;
    QString path;
    QString title;
    QString question;
    QString reply;
    Outcome outcome;
    // The notice of a refused reply.
    QString notice{};
  } rows[] = {
      {"a room number", u"/delivery"_s, u"Delivery"_s, u"Which room should it go to?"_s, u"Room 1205"_s,
       Outcome::sent},
      {"a budget", u"/delivery"_s, u"Delivery"_s, u"How many of you, and what budget?"_s,
       u"We are 4 adults, budget 1500 euros"_s, Outcome::sent},
      {"a flight", u"/delivery"_s, u"Delivery"_s, u"When do you land?"_s, u"Flight BA2490 lands at 10:30"_s,
       Outcome::sent},
      {"a price", u"/delivery"_s, u"Delivery"_s, u"What may it cost?"_s, u"Under 500 rupees"_s,
       Outcome::sent},
      {"a room and a floor", u"/delivery"_s, u"Delivery"_s, u"Where exactly?"_s, u"room 12, floor 3"_s,
       Outcome::sent},
      {"a code the question asks for", u"/delivery"_s, u"Delivery"_s, u"What code did you get?"_s,
       u"482913"_s, Outcome::held},
      {"pairs apart by bars after a question for a code", u"/delivery"_s, u"Delivery"_s,
       u"Which code came next?"_s, u"48|29|13"_s, Outcome::held},
      {"pairs apart by plus signs after a question for a code", u"/delivery"_s, u"Delivery"_s,
       u"And the code after it?"_s, u"48+29+13"_s, Outcome::held},
      {"pairs apart by tildes after a question for a code", u"/delivery"_s, u"Delivery"_s,
       u"What code is on the next message?"_s, u"48~29~13"_s, Outcome::held},
      {"pairs apart by equals signs after a question for a code", u"/delivery"_s, u"Delivery"_s,
       u"Which code does the letter show?"_s, u"48=29=13"_s, Outcome::held},
      {"pairs apart by arrows after a question for a code", u"/delivery"_s, u"Delivery"_s,
       u"What code does the app show?"_s, u"48\u219229\u219213"_s, Outcome::held},
      {"pairs apart by carets after a question for a code", u"/delivery"_s, u"Delivery"_s,
       u"Which code is on the card?"_s, u"48^29^13"_s, Outcome::held},
      {"pairs apart by spaced greater-than signs after a question for a code", u"/delivery"_s, u"Delivery"_s,
       u"What code came by email?"_s, u"48 > 29 > 13"_s, Outcome::held},
      {"Hinglish digits to a Hinglish question", u"/delivery"_s, u"Delivery"_s, u"Kaunsa code aaya?"_s,
       u"saat teen saat"_s, Outcome::held},
      {"a link that would be shortened", u"/delivery"_s, u"Delivery"_s, u"Which one?"_s,
       u"The one on https://shop.example/item#reviews"_s, Outcome::refused,
       u"A link in your reply would reach the cloud AI shortened, without its part after \u201C#\u201D or "
       "its private details. Remove that part, then send your reply again."_s},
      {"a reply too long", u"/delivery"_s, u"Delivery"_s, u"And which one now?"_s, QString(1001, u'a'),
       Outcome::refused, u"Your reply is longer than 1,000 characters. Shorten it, then send it again."_s},
      {"a password named", u"/delivery"_s, u"Delivery"_s, u"Which one then?"_s, u"my password is hunter2"_s,
       Outcome::refused, u"Enter passwords and verification codes only on the website."_s},
      {"pairs apart by a comma and a space", u"/code-step"_s, u"Code step"_s, u"Vad ska st\u00E5 i rutan?"_s,
       u"48, 29, 13"_s, Outcome::held},
      {"pairs apart by spaced dashes", u"/code-step"_s, u"Code step"_s, u"Och nu?"_s, u"48 - 29 - 13"_s,
       Outcome::held},
      {"circled digits", u"/code-step"_s, u"Code step"_s, u"Och sedan?"_s,
       u"\u2463\u2467\u2461\u2468\u2460\u2462"_s, Outcome::held},
      {"Hinglish digits", u"/code-step"_s, u"Code step"_s, u"Vad st\u00E5r det?"_s,
       u"char aath do nau ek teen"_s, Outcome::held},
      {"digits apart by two spaces on a Hindi page framing another site", u"/hindi"_s, u"Hindi sign-in"_s,
       u"\u0906\u0917\u0947 \u0915\u094D\u092F\u093E \u0932\u093F\u0916\u0942\u0901?"_s, u"7  3  7"_s,
       Outcome::held},
  };
  VarnelBrowser* page = nullptr;
  QString shownPath;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.name);
    if (row.path != shownPath) {
      if (page && agent()->state().isRunning) agent()->stopTask();
      page = &show(page, row.path, row.title);
      shownPath = row.path;
      askNext(row.question);
      page->startAgentTask(u"Help me with this page"_s, QString());
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return agent()->state().pendingUserInput && findShown(u"task-question"_s) != nullptr; },
          test::kEventWaitMs));
    }
    ASSERT_EQ(agent()->state().pendingUserInput->question, row.question);
    if (row.path == u"/hindi") {
      EXPECT_TRUE(inputHint().contains(u"sign-in or payment form from another site"_s))
          << inputHint().toStdString();
    }
    // The planner's next question once this one is answered.
    const bool last = i + 1 == std::size(rows) || rows[i + 1].path != row.path;
    if (last) {
      cloud_.setChatReplies({plannerReply(
          uR"({"action":"done","success":true,"summary":"Done.","evidence":"The user answered."})"_s)});
    } else {
      askNext(rows[i + 1].question);
    }
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    QPlainTextEdit* composer = typeReply(row.reply);
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(click(u"assistant-send"_s));
    const QByteArray answer = "User answer: " + row.reply.toUtf8();
    switch (row.outcome) {
      case Outcome::sent:
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size() > before; },
            test::kEventWaitMs));
        EXPECT_TRUE(plannerBodiesFrom(before).contains(answer))
            << plannerBodiesFrom(before).left(3000).toStdString();
        EXPECT_EQ(findShown(u"task-send-as-typed"_s), nullptr);
        break;
      case Outcome::held:
        ASSERT_TRUE(QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) != nullptr; },
                                    test::kEventWaitMs));
        EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), before) << "nothing left yet";
        ASSERT_TRUE(click(u"task-send-as-typed"_s));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size() > before; },
            test::kEventWaitMs));
        EXPECT_TRUE(plannerBodiesFrom(before).contains(answer)) << "sent as typed when the user chose";
        break;
      case Outcome::refused:
        EXPECT_TRUE(noticeSays(*page, row.notice))
            << page->messages()->queue().current().value_or(QString()).toStdString();
        EXPECT_EQ(composer->toPlainText(), row.reply) << "the reply stays to be changed";
        EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), before);
        composer->clear();
        QTest::keyClicks(composer, u"Thanks"_s);
        ASSERT_TRUE(click(u"assistant-send"_s));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size() > before; },
            test::kEventWaitMs));
        EXPECT_FALSE(plannerBodiesFrom(before).contains(row.reply.left(40).toUtf8()));
        break;
    }
    if (!last) {
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            return agent()->state().pendingUserInput &&
                   agent()->state().pendingUserInput->question == rows[i + 1].question;
          },
          test::kEventWaitMs));
    }
  }
  const QByteArray sent = plannerBodiesFrom(0);
  for (const char* never : {"REDACTED", "hunter2", "#reviews"}) EXPECT_FALSE(sent.contains(never)) << never;
}

// A held reply taken back to be edited leaves only as rewritten: the code the user first typed reaches
// the cloud nowhere.
TEST_F(AgentReplyWebTest, AHeldReplyTakenBackLeavesOnlyAsRewritten) {
  VarnelBrowser& page = show(nullptr, u"/code-step"_s, u"Code step"_s);
  askAbout(page, u"Which model is it?"_s);
  QPlainTextEdit* composer = typeReply(u"Da stand Q7XK2"_s);
  ASSERT_NE(composer, nullptr);
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(QTest::qWaitFor([] { return findShown(u"task-edit-reply"_s) != nullptr; }, test::kEventWaitMs));
  EXPECT_TRUE(composer->toPlainText().isEmpty()) << "the reply waits on the card";
  ASSERT_TRUE(click(u"task-edit-reply"_s));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) == nullptr; }, test::kEventWaitMs));
  EXPECT_EQ(composer->toPlainText(), u"Da stand Q7XK2"_s);
  EXPECT_EQ(composer->window()->focusWidget(), composer) << "the keys go back to the reply box";
  QTest::keyClick(composer, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(composer, u"The black one"_s);
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
  const QByteArray sent = plannerBodiesFrom(0);
  EXPECT_TRUE(sent.contains("User answer: The black one"));
  EXPECT_FALSE(sent.contains("Q7XK2"));
}

// The user answers with the keys alone after the first click: whichever way a reply went (held on the card,
// refused, sent with the arrow or as typed from the card), the keys are back in the reply box. A reply
// typed while another waits replaces it: refused, it leaves nothing stale on the card to send.
TEST_F(AgentReplyWebTest, RepliesLeaveTheKeysInTheReplyBoxAndNothingStaleOnTheCard) {
  VarnelBrowser& page = show(nullptr, u"/code-step"_s, u"Code step"_s);
  // Types where the window's keys are, as the user does, once the panel has settled.
  const auto typeWhereTheKeysAre = [&](const QString& text) {
    QTest::qWait(100);
    QWidget* focused = page.window()->focusWidget();
    if (focused) QTest::keyClicks(focused, text);
    return focused ? focused->objectName() + u' ' + QString::fromLatin1(focused->metaObject()->className())
                   : u"(nothing)"_s;
  };
  askNext(u"Which ZIP code should the parcel go to?"_s);
  page.startAgentTask(u"Send the headphones to my sister"_s, QString());
  ASSERT_TRUE(askedAfter(1));
  QPlainTextEdit* composer = typeReply(u"94103"_s);
  ASSERT_NE(composer, nullptr);
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) != nullptr; }, test::kEventWaitMs));

  // Held, then replaced by a reply the redactor would change: refused, it stays in the box to be changed,
  // and the card no longer offers the postcode.
  EXPECT_EQ(typeWhereTheKeysAre(u"my password is hunter2"_s), u"assistant-composer QPlainTextEdit"_s)
      << "after a held reply";
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return page.messages()->queue().current() ==
               u"Enter passwords and verification codes only on the website."_s;
      },
      test::kEventWaitMs));
  EXPECT_TRUE(
      QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) == nullptr; }, test::kEventWaitMs))
      << "the card still offers the reply the refused one replaced";
  EXPECT_EQ(findShown(u"task-edit-reply"_s), nullptr);
  EXPECT_EQ(composer->toPlainText(), u"my password is hunter2"_s);
  EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), 1);

  // An ordinary reply leaves with the arrow; the keys wait in the box for the next question.
  EXPECT_EQ(typeWhereTheKeysAre(QString()), u"assistant-composer QPlainTextEdit"_s)
      << "after a refused reply";
  composer->clear();
  QTest::keyClicks(composer, u"Leave it at the door"_s);
  askNext(u"Which model?"_s);
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(askedAfter(2));
  EXPECT_EQ(typeWhereTheKeysAre(u"WH-1000XM5"_s), u"assistant-composer QPlainTextEdit"_s)
      << "after a sent reply";

  // Held, then sent as typed from the card.
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) != nullptr; }, test::kEventWaitMs));
  cloud_.setChatReplies({plannerReply(
      uR"({"action":"done","success":true,"summary":"Sent.","evidence":"The order is placed."})"_s)});
  ASSERT_TRUE(click(u"task-send-as-typed"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
  EXPECT_EQ(typeWhereTheKeysAre(QString()), u"assistant-composer QPlainTextEdit"_s)
      << "after sending as typed";

  const QByteArray sent = plannerBodiesFrom(0);
  EXPECT_TRUE(sent.contains("User answer: Leave it at the door"));
  EXPECT_TRUE(sent.contains("User answer: WH-1000XM5"));
  for (const char* never : {"94103", "hunter2", "[REDACTED"}) EXPECT_FALSE(sent.contains(never)) << never;
}

}  // namespace
