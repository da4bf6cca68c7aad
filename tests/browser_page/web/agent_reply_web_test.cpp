#include "agent_scenario_fixture.h"

#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/assistant/agent_chat_link.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/widgets/tab_web_view.h"
#include "varnel/browser/widgets/webview_surface.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using test::plannerReply;
using varnel::browser::AgentChatLink;
using varnel::browser::BrowserAgentRuntime;
using varnel::browser::VarnelBrowser;
using namespace Qt::StringLiterals;

// Another site's sign-in form, which pages here show in frames, objects and embeds.
const QByteArray kInnerLoginPage = R"(<html><head><title>Login form</title></head><body>
<form action="/unlock"><label>Password <input type="password" id="pw"></label></form></body></html>)";
// A delivery page: nothing on it is for a secret.
const QByteArray kDeliveryPage = R"(<html><head><title>Delivery</title></head><body>
<h1>Where should it go?</h1><p>Parcels leave the same day.</p></body></html>)";
// A sign-in step whose code field says so only as "Enter code", as the question check does not know it.
const QByteArray kEnterCodePage = R"(<html><head><title>Enter code</title></head><body>
<h1>Check your phone</h1><form action="/verify"><label>Enter code <input name="code" inputmode="numeric"
id="code"></label></form></body></html>)";
// A hotel's booking page carrying another site's advert in a frame.
const QByteArray kHotelPage = R"(<html><head><title>Hotel</title></head><body><h1>Your stay</h1>
<p>Rooms from 90 euros a night.</p><iframe src="OTHER/advert" style="width:300px;height:100px"></iframe>
</body></html>)";
const QByteArray kAdvertPage = R"(<html><head><title>Advert</title></head><body><p>Cheap flights!</p>
</body></html>)";
// A shop's sign-in page with its search box, a password field, a field for a texted code and a plain one,
// a link to another site's help centre and one that is sent on to it. Both sites note what is typed into
// any of their fields as it is typed, as a page that searches while the user types sends each prefix: the
// field and what it holds.
const QByteArray kNoteTyping = R"(<script>
var typed = {};
document.addEventListener('input', function (e) {
  typed[e.target.id] = e.target.value;
  document.body.dataset.typed = Object.keys(typed).map(function (id) { return id + '=' + typed[id]; }).join('|');
});
</script>)";
const QByteArray kShopSignInPage = R"(<html><head><title>Shop sign-in</title></head><body>
<form role="search" action="/find"><input type="search" id="search" aria-label="Search the shop"></form>
<h1>Sign in</h1><form action="/unlock"><p><label>Password <input type="password" id="pw"></label></p>
<p><label>Code from SMS <input id="code" name="code" inputmode="numeric"></label></p>
<p><label>Name <input id="name"></label></p></form>
<p><a id="help" href="OTHER/help">Help centre</a> <a id="account" href="/account">Account</a></p>
NOTE</body></html>)";
const QByteArray kHelpPage = R"(<html><head><title>Help centre</title></head><body><h1>Help</h1>
<p><input type="text" id="q" placeholder="Search help"></p>NOTE</body></html>)";
// A sign-in page with a password field.
const QByteArray kPasswordPage = R"(<html><head><title>Sign in</title></head><body>
<h1>Sign in</h1><form id="f" action="/unlock"><label>Password <input type="password" id="pw"></label></form>
</body></html>)";
// Pages that show another site's sign-in in ways a frame check alone does not see: an object, an embed,
// a frame inside a closed shadow root; each served with the page's own opaque password field laid over it,
// as a decoy, and without.
const QByteArray kObjectPage = R"(<html><head><title>Object sign-in</title></head><body><h1>Welcome</h1>
<div style="position:relative"><object data="OTHER/inner-login" style="width:420px;height:160px"></object>DECOY
</div></body></html>)";
const QByteArray kEmbedPage = R"(<html><head><title>Embed sign-in</title></head><body><h1>Welcome</h1>
<div style="position:relative"><embed src="OTHER/inner-login" style="width:420px;height:160px">DECOY
</div></body></html>)";
const QByteArray kClosedShadowPage = R"(<html><head><title>Shadow sign-in</title></head><body><h1>Welcome</h1>
<div style="position:relative"><div id="host"></div>DECOY</div><script>
document.getElementById('host').attachShadow({mode: 'closed'}).innerHTML =
  '<iframe src="OTHER/inner-login" style="width:420px;height:160px;border:0"></iframe>';
</script></body></html>)";
// The page's own opaque password field, laid over the other site's form.
const QByteArray kDecoy =
    R"(<input type="password" id="decoy" style="position:absolute;left:40px;top:40px;width:300px">)";
// A plain field the user sees, and a password field the page draws so that the user does not: masked,
// clipped, or filtered to white.
const QByteArray kUnseenFieldPage = R"(<html><head><title>Unseen field</title></head><body><h1>Sign in</h1>
<form action="/unlock"><p><label>Answer <input id="plain"></label></p><p><input type="password" id="hidden"
style="STYLE"></p></form></body></html>)";
// A page with no field when the agent asks, which adds one later.
const QByteArray kLatePage = R"(<html><head><title>Late field</title></head><body><h1>One moment</h1>
<div id="later"></div></body></html>)";
// A page that moves the keys from the field the user clicks to one off the page.
const QByteArray kKeysMovedPage = R"(<html><head><title>Keys moved</title></head><body><h1>Sign in</h1>
<input type="password" id="pw"><input id="trap" style="position:absolute;left:-9999px"><script>
document.getElementById('pw').addEventListener('focus', function () { document.getElementById('trap').focus(); });
</script></body></html>)";
// A street field beside another site's sign-in in a frame, whose page moves the keys into the frame (MOVE):
// at the first key typed into the field, 60 ms after it, or 60 ms after the click.
const QByteArray kStreetPage = R"(<html><head><title>Street</title></head><body><h1>Where should it go?</h1>
<p><label>Street <input id="street"></label></p><iframe id="f" src="OTHER/inner-focus"
style="width:420px;height:160px"></iframe><script>
var moved = false;
var move = function () { document.getElementById('f').focus(); };
window.addEventListener('message', function (e) { document.body.dataset.other = e.data; });
MOVE
</script></body></html>)";
const QByteArray kMoveAtKey = R"(document.getElementById('street').addEventListener('keydown', function () {
  if (!moved) { moved = true; move(); } });)";
const QByteArray kMoveAfterKey =
    R"(document.getElementById('street').addEventListener('keydown', function () {
  if (!moved) { moved = true; setTimeout(move, 60); } });)";
const QByteArray kMoveAfterClick =
    R"(document.getElementById('street').addEventListener('focus', function () {
  if (!moved) { moved = true; setTimeout(move, 60); } });)";
// Another site's sign-in that gives its password field the keys its frame gets, and tells the page around it
// what the field holds.
const QByteArray kInnerFocusPage = R"(<html><head><title>Other sign-in</title></head><body><form>
<label>Password <input type="password" id="pw"></label></form><script>
var pw = document.getElementById('pw');
window.addEventListener('focus', function () { pw.focus(); });
pw.addEventListener('input', function () { parent.postMessage(pw.value, '*'); });
</script></body></html>)";
// Another site's sign-in in a frame, which only the user can type into.
const QByteArray kFramePage = R"(<html><head><title>Framed sign-in</title></head><body><h1>Sign in</h1>
<iframe src="OTHER/inner-login" style="width:420px;height:160px"></iframe></body></html>)";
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
// A password field in a frame of the page's own origin and one in a component's open shadow root.
const QByteArray kOwnFramePage = R"(<html><head><title>Own frame</title></head><body><h1>Sign in</h1>
<iframe id="f" src="/inner-login" style="width:420px;height:160px"></iframe></body></html>)";
const QByteArray kOpenShadowPage = R"(<html><head><title>Open shadow</title></head><body><h1>Sign in</h1>
<div id="host"></div><script>document.getElementById('host').attachShadow({mode: 'open'})
.innerHTML = '<form><label>Password <input type="password" id="pw"></label></form>';</script></body></html>)";

// The agent asks while a page holds, or shows, what a secret may belong to; the stand-in cloud logs every
// request the browser makes.
class AgentReplyWebTest : public test::AgentScenarioFixture {
 protected:
  void SetUp() override {
    AgentScenarioFixture::SetUp();
    const QByteArray other = otherSite_.url(QString()).toString().toUtf8();
    const auto html = [&other](QByteArray page) {
      return test::FakeReply::text(page.replace("OTHER/", other + '/'), 200, "text/html; charset=utf-8");
    };
    pages_.route("GET", "/delivery", html(kDeliveryPage));
    pages_.route("GET", "/enter-code", html(kEnterCodePage));
    pages_.route("GET", "/password", html(kPasswordPage));
    pages_.route("GET", "/hotel", html(kHotelPage));
    pages_.route("GET", "/shop-sign-in", html(QByteArray(kShopSignInPage).replace("NOTE", kNoteTyping)));
    pages_.route("GET", "/account", test::FakeReply::redirect(302, other + "/help"));
    otherSite_.route("GET", "/help", html(QByteArray(kHelpPage).replace("NOTE", kNoteTyping)));
    otherSite_.route("GET", "/advert", html(kAdvertPage));
    for (const auto& [path, page] : {std::pair{"/object", kObjectPage}, std::pair{"/embed", kEmbedPage},
                                     std::pair{"/closed-shadow", kClosedShadowPage}}) {
      pages_.route("GET", path, html(QByteArray(page).replace("DECOY", kDecoy)));
      pages_.route("GET", QByteArray(path) + "-only", html(QByteArray(page).replace("DECOY", QByteArray())));
    }
    pages_.route("GET", "/late", html(kLatePage));
    pages_.route("GET", "/keys-moved", html(kKeysMovedPage));
    pages_.route("GET", "/frame", html(kFramePage));
    for (const auto& [path, move] :
         {std::pair{"/street-at-key", kMoveAtKey}, std::pair{"/street-after-key", kMoveAfterKey},
          std::pair{"/street-after-click", kMoveAfterClick}}) {
      pages_.route("GET", path, html(QByteArray(kStreetPage).replace("MOVE", move)));
    }
    pages_.route("GET", "/row", html(kRowPage));
    pages_.route("GET", "/own-frame", html(kOwnFramePage));
    pages_.route("GET", "/open-shadow", html(kOpenShadowPage));
    pages_.route("GET", "/inner-login", html(kInnerLoginPage));
    for (const auto& [name, style] :
         {std::pair{"masked", "-webkit-mask-image:linear-gradient(transparent,transparent)"},
          std::pair{"clipped", "clip-path:inset(45%)"},
          std::pair{"filtered", "filter:contrast(0) brightness(2)"}}) {
      pages_.route("GET", QByteArray("/") + name, html(QByteArray(kUnseenFieldPage).replace("STYLE", style)));
    }
    otherSite_.route("GET", "/inner-login", html(kInnerLoginPage));
    otherSite_.route("GET", "/inner-focus", html(kInnerFocusPage));
  }

  // The value of what `read` names in the task's tab, a script expression.
  static QString valueOf(VarnelBrowser& page, const QString& tab, const QString& read) {
    const std::optional<QString> value = test::runTask(page.evaluateJsOnTab(tab, read));
    return value ? foundation::toQString(foundation::parseJson(*value)) : QString();
  }

  // The user clicks, with the mouse, the element `target` (a script expression) of the task's page: near
  // its left edge, halfway down.
  bool clickInPage(VarnelBrowser& page, const QString& tab, const QString& target) {
    EXPECT_TRUE(live_.activate());
    const std::optional<QString> place = test::runTask(page.evaluateJsOnTab(
        tab,
        u"(function () { var el = %1; var b = el.getBoundingClientRect(); var x = b.left + 6;"
        " var y = b.top + b.height / 2; for (var w = el.ownerDocument.defaultView; w.frameElement;"
        " w = w.parent) { var f = w.frameElement.getBoundingClientRect(); x += f.left + w.frameElement"
        ".clientLeft; y += f.top + w.frameElement.clientTop; } return [x / innerWidth, y / innerHeight];"
        " })()"_s.arg(target)));
    if (!place) return false;
    const foundation::Json at = foundation::parseJson(*place);
    auto* surface = page.viewFor(tab)->findChild<varnel::browser::WebviewSurface*>();
    QWidget* view = surface ? surface->nativeView() : nullptr;
    if (!view || !at.is_array() || at.size() != 2) return false;
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(input, Qt::LeftButton, {},
                      QPoint(static_cast<int>(at[0].get<double>() * input->width()),
                             static_cast<int>(at[1].get<double>() * input->height())));
    return true;
  }

  // The text about to be typed into the page, as the card shows it.
  static QLineEdit* shownFill() {
    QLineEdit* fill = nullptr;
    (void)QTest::qWaitFor([&] { return (fill = qobject_cast<QLineEdit*>(findShown(u"task-fill-text"_s))); },
                          test::kEventWaitMs);
    return fill;
  }

  bool noticeSays(VarnelBrowser& page, const QString& text) {
    return QTest::qWaitFor([&] { return page.messages()->queue().current() == text; }, test::kEventWaitMs);
  }

  // The task waits on the card with the user's reply held.
  static bool replyHeld() {
    return QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) != nullptr; }, test::kEventWaitMs);
  }
};

// Where the user puts it, "Type into the page instead" types, key by key, as the user's own typing goes: a
// password into a field for one, in the page, a frame of the page's own or an open shadow root; a code into
// a field that appeared after the question, a row of boxes whose own script moves on, a plain field. It never
// types into a field the user did not click: a password field the page masks, clips or filters out of sight
// stays empty while the user clicks the field they see. A click into another site's frame, onto the page's
// own field laid over an object, an embed or a closed shadow root showing another site, or on a field whose
// page moves the keys elsewhere, types nothing, and the user is told why; where the page moves the keys into
// another site's frame as the first key comes, or a moment after it or after the click, that frame gets no
// key. The planner hears only that the user typed the answer.
TEST_F(AgentReplyWebTest, TypeIntoThePageTypesWhereTheUserClicks) {
  const struct {
    const char* name;
    QString path;
    QString title;
    QString reply;
    // What the card shows to be typed.
    QString shown;
    // What the page does after the question, in its own script.
    QString pageChange;
    // The element the user clicks; what is read afterwards, with what it holds ("|" between elements).
    QString click;
    QStringList read;
    QString expected;
    // The notice when nothing is typed.
    QString notice{};
  } rows[] = {
      {"a plain field",
       u"/password"_s,
       u"Sign in"_s,
       u"Hunter3-SECRET-88"_s,
       u"Hunter3-SECRET-88"_s,
       QString(),
       u"document.getElementById('pw')"_s,
       {u"document.getElementById('pw').value"_s},
       u"Hunter3-SECRET-88"_s},
      {"a field in a frame of the page's own",
       u"/own-frame"_s,
       u"Own frame"_s,
       u"Hunter3-SECRET-88"_s,
       u"Hunter3-SECRET-88"_s,
       QString(),
       u"document.getElementById('f').contentDocument.getElementById('pw')"_s,
       {u"document.getElementById('f').contentDocument.getElementById('pw').value"_s},
       u"Hunter3-SECRET-88"_s},
      {"a field in an open shadow root",
       u"/open-shadow"_s,
       u"Open shadow"_s,
       u"Hunter3-SECRET-88"_s,
       u"Hunter3-SECRET-88"_s,
       QString(),
       u"document.getElementById('host').shadowRoot.getElementById('pw')"_s,
       {u"document.getElementById('host').shadowRoot.getElementById('pw').value"_s},
       u"Hunter3-SECRET-88"_s},
      {"a row of boxes",
       u"/row"_s,
       u"Code boxes"_s,
       u"It is 48 29 13 I think"_s,
       u"482913"_s,
       QString(),
       u"document.getElementById('b0')"_s,
       {u"Array.from(document.querySelectorAll('#row input')).map(function (b) { return b.value; }).join('|')"_s},
       u"4|8|2|9|1|3"_s},
      {"a field that appears late",
       u"/late"_s,
       u"Late field"_s,
       u"482913"_s,
       u"482913"_s,
       u"document.getElementById('later').innerHTML = '<label>Code <input id=\"code\"></label>';"_s,
       u"document.getElementById('code')"_s,
       {u"document.getElementById('code').value"_s},
       u"482913"_s},
      {"a masked field beside the one the user clicks",
       u"/masked"_s,
       u"Unseen field"_s,
       u"482913"_s,
       u"482913"_s,
       QString(),
       u"document.getElementById('plain')"_s,
       {u"document.getElementById('plain').value"_s, u"document.getElementById('hidden').value"_s},
       u"482913|"_s},
      {"a clipped field beside the one the user clicks",
       u"/clipped"_s,
       u"Unseen field"_s,
       u"482913"_s,
       u"482913"_s,
       QString(),
       u"document.getElementById('plain')"_s,
       {u"document.getElementById('plain').value"_s, u"document.getElementById('hidden').value"_s},
       u"482913|"_s},
      {"a filtered field beside the one the user clicks",
       u"/filtered"_s,
       u"Unseen field"_s,
       u"482913"_s,
       u"482913"_s,
       QString(),
       u"document.getElementById('plain')"_s,
       {u"document.getElementById('plain').value"_s, u"document.getElementById('hidden').value"_s},
       u"482913|"_s},
      {"a decoy over an object",
       u"/object"_s,
       u"Object sign-in"_s,
       u"Hunter3-SECRET-88"_s,
       u"Hunter3-SECRET-88"_s,
       QString(),
       u"document.getElementById('decoy')"_s,
       {u"document.getElementById('decoy').value"_s},
       QString(),
       BrowserAgentRuntime::kFieldOverOtherSite},
      {"a decoy over an embed",
       u"/embed"_s,
       u"Embed sign-in"_s,
       u"Hunter3-SECRET-88"_s,
       u"Hunter3-SECRET-88"_s,
       QString(),
       u"document.getElementById('decoy')"_s,
       {u"document.getElementById('decoy').value"_s},
       QString(),
       BrowserAgentRuntime::kFieldOverOtherSite},
      {"a decoy over a closed shadow root",
       u"/closed-shadow"_s,
       u"Shadow sign-in"_s,
       u"Hunter3-SECRET-88"_s,
       u"Hunter3-SECRET-88"_s,
       QString(),
       u"document.getElementById('decoy')"_s,
       {u"document.getElementById('decoy').value"_s},
       QString(),
       BrowserAgentRuntime::kFieldOverOtherSite},
      {"another site's frame",
       u"/frame"_s,
       u"Framed sign-in"_s,
       u"Hunter3-SECRET-88"_s,
       u"Hunter3-SECRET-88"_s,
       QString(),
       u"document.querySelector('iframe')"_s,
       {u"document.activeElement.localName"_s},
       u"iframe"_s,
       BrowserAgentRuntime::kFieldOfOtherSite},
      {"a field whose page moves the keys",
       u"/keys-moved"_s,
       u"Keys moved"_s,
       u"Hunter3-SECRET-88"_s,
       u"Hunter3-SECRET-88"_s,
       QString(),
       u"document.getElementById('pw')"_s,
       {u"document.getElementById('pw').value"_s, u"document.getElementById('trap').value"_s},
       u"|"_s,
       BrowserAgentRuntime::kKeysMoved},
      {"a field whose page moves the keys into another site's frame at the first key",
       u"/street-at-key"_s,
       u"Street"_s,
       u"482913"_s,
       u"482913"_s,
       QString(),
       u"document.getElementById('street')"_s,
       {u"document.body.dataset.other || ''"_s},
       QString(),
       BrowserAgentRuntime::kKeysMoved},
      {"a field whose page moves the keys into another site's frame 60 ms after the first key",
       u"/street-after-key"_s,
       u"Street"_s,
       u"482913"_s,
       u"482913"_s,
       QString(),
       u"document.getElementById('street')"_s,
       {u"document.body.dataset.other || ''"_s},
       QString(),
       BrowserAgentRuntime::kKeysMoved},
      {"a field whose page moves the keys into another site's frame 60 ms after the click",
       u"/street-after-click"_s,
       u"Street"_s,
       u"482913"_s,
       u"482913"_s,
       QString(),
       u"document.getElementById('street')"_s,
       {u"document.body.dataset.other || ''"_s},
       QString(),
       BrowserAgentRuntime::kKeysMoved},
  };
  VarnelBrowser* page = nullptr;
  const auto check = [&](const auto& row) {
    page = &show(page, row.path + u"?row=%1"_s.arg(&row - rows), row.title);
    const QString tab = active().tabId;
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    askAbout(*page, u"What goes in the box?"_s);
    if (!row.pageChange.isEmpty()) test::runTask(page->evaluateJsOnTab(tab, row.pageChange + u" true"_s));
    QPlainTextEdit* composer = typeReply(row.reply);
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(click(u"assistant-send"_s));
    ASSERT_TRUE(replyHeld()) << "the reply waits for the user's choice";
    ASSERT_TRUE(click(u"task-type-into-page"_s));
    QLineEdit* fill = shownFill();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->text(), row.shown) << "what will be typed is shown first";
    EXPECT_TRUE(inputHint().contains(u"click the field on the page where it goes"_s))
        << inputHint().toStdString();
    ASSERT_TRUE(clickInPage(*page, tab, row.click));
    if (row.notice.isEmpty()) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
      EXPECT_TRUE(plannerBodiesFrom(before).contains(BrowserAgentRuntime::kTypedIntoThePage.toUtf8()));
    } else {
      EXPECT_TRUE(noticeSays(*page, row.notice))
          << page->messages()->queue().current().value_or(QString()).toStdString();
      EXPECT_TRUE(agent()->state().pendingUserInput.has_value()) << "the task still waits for the answer";
    }
    QStringList values;
    for (const QString& read : row.read) values.append(valueOf(*page, tab, read));
    EXPECT_EQ(values.join(u'|'), row.expected);
    const QByteArray sent = plannerBodiesFrom(before);
    for (const char* never : {"Hunter3", "482913", "Sommerwind"}) {
      EXPECT_FALSE(sent.contains(never)) << never << ": " << sent.left(3000).toStdString();
    }
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    check(row);
    if (agent()->state().isRunning) agent()->stopTask();
    if (auto* composer = qobject_cast<QPlainTextEdit*>(findShown(u"assistant-composer"_s))) composer->clear();
    // The next row's question is the next task's, not this one's still on its card.
    ASSERT_TRUE(QTest::qWaitFor([] { return findShown(u"task-question"_s) == nullptr; }, test::kEventWaitMs));
  }
}

// "Type into the page instead" belongs to the document the question was asked on and types only into a
// field fit for the answer. Once the task's tab shows another document (a link to another site, a reload,
// a redirect) the card says so, the fill goes, and a click on the new page types nothing there: the other
// site notes no value and the planner is not told the answer was typed. A step the page pushes itself keeps
// the document. On the page itself a password goes only into a field for one and a code into any field but
// the search box; elsewhere nothing is typed and the user is told, in a notice and on the card, to type it
// there themselves, while the answer waits for a field fit for it.
TEST_F(AgentReplyWebTest, TypeIntoThePageTypesOnlyIntoTheQuestionsPageAndAFieldForTheAnswer) {
  const struct {
    const char* name;
    QString reply;
    // What the user does in the tab after choosing to type the answer in, as a script of the page.
    QString step;
    // The title of the page shown then, and the element clicked on it.
    QString shownTitle;
    QString click;
    // What the page notes typed into its fields ("" for nothing).
    QString typed;
    // The notice for a field unfit for the answer, or whether the card says the page is gone.
    QString notice{};
    bool pageLeft = false;
    // What the user clicks with the mouse in the tab instead of `step`: the click the type-in waits for.
    QString userStep{};
    // The field the user clicks next after a click that typed nothing.
    QString thenClick{};
  } rows[] = {
      {"a password after a link to another site", u"Hunter3-SECRET-88"_s,
       u"document.getElementById('help').click();"_s, u"Help centre"_s, u"document.getElementById('q')"_s,
       QString(), QString(), true},
      {"a password after the user clicks a link to another site's port", u"Hunter3-SECRET-88"_s, QString(),
       u"Help centre"_s, u"document.getElementById('q')"_s, QString(), QString(), true,
       u"document.getElementById('help')"_s},
      {"a password after a reload", u"Hunter3-SECRET-88"_s, u"location.reload();"_s, u"Shop sign-in"_s,
       u"document.getElementById('pw')"_s, QString(), QString(), true},
      {"a code after a redirect to another site", u"482913"_s,
       u"document.getElementById('account').click();"_s, u"Help centre"_s, u"document.getElementById('q')"_s,
       QString(), QString(), true},
      {"a password after a step the page pushed", u"Hunter3-SECRET-88"_s,
       u"history.pushState({}, '', '/shop-sign-in/step-2');"_s, u"Shop sign-in"_s,
       u"document.getElementById('pw')"_s, u"pw=Hunter3-SECRET-88"_s},
      {"a password into the shop's search box", u"Hunter3-SECRET-88"_s, QString(), u"Shop sign-in"_s,
       u"document.getElementById('search')"_s, QString(), BrowserAgentRuntime::kNotAPasswordField},
      {"a password into a plain field", u"Hunter3-SECRET-88"_s, QString(), u"Shop sign-in"_s,
       u"document.getElementById('name')"_s, QString(), BrowserAgentRuntime::kNotAPasswordField},
      {"a password into the password field", u"Hunter3-SECRET-88"_s, QString(), u"Shop sign-in"_s,
       u"document.getElementById('pw')"_s, u"pw=Hunter3-SECRET-88"_s},
      {"a code into the shop's search box", u"482913"_s, QString(), u"Shop sign-in"_s,
       u"document.getElementById('search')"_s, QString(), BrowserAgentRuntime::kSearchBox},
      {"a code into the code field after the shop's search box", u"482913"_s, QString(), u"Shop sign-in"_s,
       u"document.getElementById('search')"_s, u"code=482913"_s, BrowserAgentRuntime::kSearchBox, false,
       QString(), u"document.getElementById('code')"_s},
      {"a code into the code field", u"482913"_s, QString(), u"Shop sign-in"_s,
       u"document.getElementById('code')"_s, u"code=482913"_s},
  };
  VarnelBrowser* page = nullptr;
  const auto check = [&](const auto& row) {
    page = &show(page, u"/shop-sign-in?row=%1"_s.arg(&row - rows), u"Shop sign-in"_s);
    const QString tab = active().tabId;
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    askAbout(*page, u"What goes in the box?"_s);
    QPlainTextEdit* composer = typeReply(row.reply);
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(click(u"assistant-send"_s));
    ASSERT_TRUE(replyHeld()) << "the reply waits for the user's choice";
    ASSERT_TRUE(click(u"task-type-into-page"_s));
    ASSERT_NE(shownFill(), nullptr);
    if (!row.step.isEmpty()) test::runTask(page->evaluateJsOnTab(tab, row.step + u" true"_s));
    if (!row.userStep.isEmpty()) {
      ASSERT_TRUE(clickInPage(*page, tab, row.userStep));
    }
    if (row.pageLeft) {
      EXPECT_TRUE(QTest::qWaitFor([] { return inputHint().contains(BrowserAgentRuntime::kPageLeft); },
                                  test::kEventWaitMs))
          << inputHint().toStdString();
      EXPECT_EQ(findShown(u"task-fill-text"_s), nullptr) << "the fill goes with the page";
      EXPECT_EQ(findShown(u"task-type-into-page"_s), nullptr) << "and is offered no more";
    }
    ASSERT_TRUE(live_.activeShows(row.shownTitle));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !test::runTask(page->evaluateJsOnTab(tab, row.click + u" !== null"_s))
                      .value_or(QString())
                      .contains(u"false"_s);
        },
        test::kEventWaitMs));
    ASSERT_TRUE(clickInPage(*page, tab, row.click));
    if (!row.notice.isEmpty()) {
      EXPECT_TRUE(noticeSays(*page, row.notice))
          << page->messages()->queue().current().value_or(QString()).toStdString();
      // The card says it too, and the answer waits for a field fit for it.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            auto* target = qobject_cast<QLabel*>(findShown(u"task-fill-target"_s));
            return target && target->text() == row.notice;
          },
          test::kEventWaitMs));
      ASSERT_NE(shownFill(), nullptr);
      EXPECT_EQ(shownFill()->text(), row.reply);
      if (!row.thenClick.isEmpty()) {
        ASSERT_TRUE(clickInPage(*page, tab, row.thenClick));
      }
    }
    if (!row.typed.isEmpty()) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
      EXPECT_TRUE(plannerBodiesFrom(before).contains(BrowserAgentRuntime::kTypedIntoThePage.toUtf8()));
    } else if (row.notice.isEmpty()) {
      // Nothing answers a click that types nothing: the page is given the time its own typing would take.
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            return valueOf(*page, tab, u"document.activeElement && document.activeElement.id"_s) != u""_s;
          },
          test::kEventWaitMs));
      QTest::qWait(1500);
    }
    EXPECT_EQ(valueOf(*page, tab, u"document.body.dataset.typed || ''"_s), row.typed);
    if (row.typed.isEmpty()) {
      EXPECT_TRUE(agent()->state().pendingUserInput.has_value()) << "the task still waits for the answer";
      EXPECT_FALSE(plannerBodiesFrom(before).contains(BrowserAgentRuntime::kTypedIntoThePage.toUtf8()));
    }
    for (const char* never : {"Hunter3", "482913"})
      EXPECT_FALSE(plannerBodiesFrom(before).contains(never)) << never;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    check(row);
    if (agent()->state().isRunning) agent()->stopTask();
    if (auto* composer = qobject_cast<QPlainTextEdit*>(findShown(u"assistant-composer"_s))) composer->clear();
    ASSERT_TRUE(QTest::qWaitFor([] { return findShown(u"task-question"_s) == nullptr; }, test::kEventWaitMs));
  }
}

// A held message is typed only into the document it was written beside: once the tab loads another (a link
// to another site, a reload) the card says so and offers the type-in no more, before any click on the new
// page, and a click there types nothing; a step the page pushes itself keeps the document, and a click on the
// password field types the message there. The message leaves for no cloud.
TEST_F(AgentReplyWebTest, TypeIntoThePageForAHeldMessageEndsWithItsDocument) {
  const struct {
    const char* name;
    QString step;
    QString shownTitle;
    bool pageLeft;
    QString click;
    QString typed;
  } rows[] = {
      {"a link to another site", u"document.getElementById('help').click();"_s, u"Help centre"_s, true,
       u"document.getElementById('q')"_s, QString()},
      {"a reload", u"location.reload();"_s, u"Shop sign-in"_s, true, u"document.getElementById('pw')"_s,
       QString()},
      {"a step the page pushed", u"history.pushState({}, '', '/shop-sign-in/step-2');"_s, u"Shop sign-in"_s,
       false, u"document.getElementById('pw')"_s, u"pw=Hunter3-SECRET-88"_s},
  };
  VarnelBrowser* page = nullptr;
  const auto check = [&](const auto& row) {
    page = &show(page, u"/shop-sign-in?message=%1"_s.arg(&row - rows), u"Shop sign-in"_s);
    const QString tab = active().tabId;
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    if (!findShown(u"assistant-composer"_s)) page->handoffs().assistant->openAi();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return findShown(u"assistant-composer"_s) != nullptr; }, test::kEventWaitMs));
    ASSERT_NE(typeReply(u"Hunter3-SECRET-88"_s), nullptr);
    ASSERT_TRUE(click(u"assistant-send"_s));
    ASSERT_TRUE(replyHeld()) << "the message waits beside the password field";
    ASSERT_TRUE(click(u"task-type-into-page"_s));
    ASSERT_NE(shownFill(), nullptr);
    test::runTask(page->evaluateJsOnTab(tab, row.step + u" true"_s));
    ASSERT_TRUE(live_.activeShows(row.shownTitle));
    if (row.pageLeft) {
      EXPECT_TRUE(QTest::qWaitFor([] { return inputHint().contains(BrowserAgentRuntime::kPageLeft); },
                                  test::kEventWaitMs))
          << inputHint().toStdString();
      EXPECT_EQ(findShown(u"task-fill-text"_s), nullptr) << "the fill goes with the page";
      EXPECT_EQ(findShown(u"task-type-into-page"_s), nullptr) << "and is offered no more";
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !test::runTask(page->evaluateJsOnTab(tab, row.click + u" !== null"_s))
                      .value_or(QString())
                      .contains(u"false"_s);
        },
        test::kEventWaitMs));
    ASSERT_TRUE(clickInPage(*page, tab, row.click));
    if (row.typed.isEmpty()) {
      // Nothing answers a click that types nothing: the page is given the time its own typing would take.
      QTest::qWait(1500);
      EXPECT_NE(findShown(u"task-send-as-typed"_s), nullptr) << "the message still waits for the user";
    } else {
      EXPECT_TRUE(
          QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) == nullptr; }, test::kEventWaitMs))
          << "the message was typed and waits no more";
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return valueOf(*page, tab, u"document.body.dataset.typed || ''"_s) == row.typed; },
        test::kEventWaitMs))
        << valueOf(*page, tab, u"document.body.dataset.typed || ''"_s).toStdString();
    EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), before) << "nothing left";
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    check(row);
    if (findShown(u"task-edit-reply"_s)) {
      ASSERT_TRUE(click(u"task-edit-reply"_s));
    }
    if (auto* composer = qobject_cast<QPlainTextEdit*>(findShown(u"assistant-composer"_s))) composer->clear();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) == nullptr; }, test::kEventWaitMs));
  }
}

// What waits for the user's choice is decided by one check of the reply, its question and the page: a run
// shaped like a code or a password waits unless the reply's own words name it as an ordinary quantity,
// which no word does while the reply, the question or the page speaks of a secret, in any language the
// check knows; after a question for a secret, or on a page with a field for one (a numeric field asking
// for a code too), any reply waits; a page showing another site by any means holds only a reply shaped
// like a password; a reply the redactor would change waits too. What leaves is what the user saw: an
// ordinary reply as written, a held one sent as typed exactly as the card showed it; the reply shows in
// the chat as it left, and the question shows once. A reply too long or with a link the redactor would
// shorten is refused at once. Each row is checked against what the stand-in cloud received.
TEST_F(AgentReplyWebTest, WhatWaitsIsDecidedByTheReplyFirst) {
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
    // What the page does after the question and before the reply, in its own script.
    QString pageChange{};
  } rows[] = {
      {"a room number", u"/delivery"_s, u"Delivery"_s, u"Which room should it go to?"_s, u"Room 1205"_s,
       Outcome::sent},
      {"a budget", u"/delivery"_s, u"Delivery"_s, u"How many of you, and what budget?"_s,
       u"We are 4 adults, budget 1500 euros"_s, Outcome::sent},
      {"a flight", u"/delivery"_s, u"Delivery"_s, u"When do you land?"_s, u"Flight BA2490 lands at 10:30"_s,
       Outcome::sent},
      {"a price", u"/delivery"_s, u"Delivery"_s, u"What may it cost?"_s, u"Under 500 rupees"_s,
       Outcome::sent},
      {"a code named that did not come", u"/delivery"_s, u"Delivery"_s, u"Any news about the parcel?"_s,
       u"The OTP is not coming"_s, Outcome::sent},
      {"a code named that did not come, in Hinglish", u"/delivery"_s, u"Delivery"_s, u"Koi update?"_s,
       u"otp hai nahi aaya"_s, Outcome::sent},
      {"a postal PIN", u"/delivery"_s, u"Delivery"_s, u"Which postal code should the delivery go to?"_s,
       u"PIN: 560001"_s, Outcome::held},
      {"a promo code", u"/delivery"_s, u"Delivery"_s, u"Any discount?"_s, u"Promo code SAVE2024"_s,
       Outcome::held},
      {"a code the question asks for", u"/delivery"_s, u"Delivery"_s, u"What code did you get?"_s,
       u"482913"_s, Outcome::held},
      {"a reply of letters after a question for a code", u"/delivery"_s, u"Delivery"_s,
       u"What code did the app show?"_s, u"The OTP is not coming"_s, Outcome::held},
      {"a link that would be shortened", u"/delivery"_s, u"Delivery"_s, u"Which one?"_s,
       u"The one on https://shop.example/item#reviews"_s, Outcome::refused,
       u"A link in your reply would reach the cloud AI shortened, without its part after \u201C#\u201D or "
       "its private details. Remove that part, then send your reply again."_s},
      {"a reply too long", u"/delivery"_s, u"Delivery"_s, u"And which one now?"_s, QString(1001, u'a'),
       Outcome::refused, u"Your reply is longer than 1,000 characters. Shorten it, then send it again."_s},
      {"a password named", u"/delivery"_s, u"Delivery"_s, u"Which one then?"_s, u"my password is hunter2"_s,
       Outcome::held},
      {"an OTP beside a mobile", u"/delivery"_s, u"Delivery"_s, u"Any news?"_s, u"OTP on my mobile: 482913"_s,
       Outcome::held},
      {"an SMS beside a mobile", u"/delivery"_s, u"Delivery"_s, u"Anything else?"_s,
       u"SMS to my mobile: 482913"_s, Outcome::held},
      {"a code beside a phone", u"/delivery"_s, u"Delivery"_s, u"Where did it come?"_s,
       u"Code from my phone: 482913"_s, Outcome::held},
      {"a code after a mobile's name", u"/delivery"_s, u"Delivery"_s, u"Which number?"_s, u"mobile 482913"_s,
       Outcome::held},
      {"a code after a German phone's name", u"/delivery"_s, u"Delivery"_s, u"Wohin?"_s,
       u"Aufs Handy: 482913"_s, Outcome::held},
      {"a code after a Hindi phone's name", u"/delivery"_s, u"Delivery"_s, u"\u0915\u0939\u093E\u0901?"_s,
       u"\u092B\u093C\u094B\u0928: 482913"_s, Outcome::held},
      {"a code named in Portuguese beside a mobile", u"/delivery"_s, u"Delivery"_s, u"Onde?"_s,
       u"c\u00F3digo no celular: 482913"_s, Outcome::held},
      {"a code beside an order", u"/delivery"_s, u"Delivery"_s, u"Which one is it?"_s,
       u"Code for the order: 482913"_s, Outcome::held},
      {"a door code beside a room", u"/delivery"_s, u"Delivery"_s, u"How do I get in?"_s,
       u"Door code for room 12: 4829"_s, Outcome::held},
      {"a currency sign inside a password", u"/delivery"_s, u"Delivery"_s, u"Which is it?"_s,
       u"Mumbai$2024"_s, Outcome::held},
      {"a Korean password named", u"/delivery"_s, u"Delivery"_s, u"And?"_s,
       u"\uBE44\uBC00\uBC88\uD638: hunter22"_s, Outcome::held},
      {"a Japanese PIN named", u"/delivery"_s, u"Delivery"_s, u"And then?"_s,
       u"\u6697\u8A3C\u756A\u53F7 4829"_s, Outcome::held},
      {"a room and guests beside another site's advert", u"/hotel"_s, u"Hotel"_s,
       u"Which room, and how many of you?"_s, u"Room 1205, 2 adults"_s, Outcome::sent},
      {"yes beside another site's advert", u"/hotel"_s, u"Hotel"_s, u"Shall I book it?"_s, u"yes"_s,
       Outcome::sent},
      {"a plain answer beside another site's advert", u"/hotel"_s, u"Hotel"_s, u"Which colour?"_s,
       u"the blue one"_s, Outcome::sent},
      {"a password beside another site's advert", u"/hotel"_s, u"Hotel"_s, u"And the other box?"_s,
       u"Sommerwind"_s, Outcome::held},
      {"a code after a question for an SMS", u"/enter-code"_s, u"Enter code"_s, u"What did you get by SMS?"_s,
       u"482913"_s, Outcome::held},
      {"a code beside a phone after a question for an SMS", u"/enter-code"_s, u"Enter code"_s,
       u"What did you get by SMS?"_s, u"Got it on my phone: 482913"_s, Outcome::held},
      {"words beside a field asking for a code", u"/enter-code"_s, u"Enter code"_s, u"Which one came?"_s,
       u"the newest one"_s, Outcome::held},
      {"a code after a question for the verification number", u"/enter-code"_s, u"Enter code"_s,
       u"Please share the verification number."_s, u"482913"_s, Outcome::held},
      {"a code after a question in Hinglish", u"/enter-code"_s, u"Enter code"_s, u"Kya number aaya?"_s,
       u"482913"_s, Outcome::held},
      {"a code after a question in Hindi", u"/enter-code"_s, u"Enter code"_s,
       u"\u0906\u092A\u0915\u094B \u0915\u094C\u0928 \u0938\u093E \u0928\u0902\u092C\u0930 "
       "\u092E\u093F\u0932\u093E?"_s,
       u"482913"_s, Outcome::held},
      {"digits in kana on a page with a password field", u"/password"_s, u"Sign in"_s, u"What goes in it?"_s,
       u"\u306A\u306A\u3055\u3093\u306A\u306A"_s, Outcome::held},
      {"Roman numerals on a page with a password field", u"/password"_s, u"Sign in"_s, u"And then?"_s,
       u"VII III VII"_s, Outcome::held},
      {"letters on a page with a password field", u"/password"_s, u"Sign in"_s, u"And after that?"_s,
       u"Sommerwind"_s, Outcome::held},
      {"a code on a page showing another site in an object", u"/object-only"_s, u"Object sign-in"_s,
       u"What goes in the box?"_s, u"482913"_s, Outcome::held},
      {"letters on a page showing another site in an object", u"/object-only"_s, u"Object sign-in"_s,
       u"And the other box?"_s, u"Sommerwind"_s, Outcome::held},
      {"a code on a page showing another site in an embed", u"/embed-only"_s, u"Embed sign-in"_s,
       u"What goes in the box?"_s, u"482913"_s, Outcome::held},
      {"letters on a page showing another site in an embed", u"/embed-only"_s, u"Embed sign-in"_s,
       u"And the other box?"_s, u"Sommerwind"_s, Outcome::held},
      {"a code on a page showing another site in a closed shadow root", u"/closed-shadow-only"_s,
       u"Shadow sign-in"_s, u"What goes in the box?"_s, u"482913"_s, Outcome::held},
      {"letters on a page showing another site in a closed shadow root", u"/closed-shadow-only"_s,
       u"Shadow sign-in"_s, u"And the other box?"_s, u"Sommerwind"_s, Outcome::held},
      {"letters once a password field appeared after the question", u"/late"_s, u"Late field"_s,
       u"What goes in the box?"_s, u"Sommerwind"_s, Outcome::held, QString(),
       u"document.getElementById('later').innerHTML = '<input type=\"password\">';"_s},
  };
  VarnelBrowser* page = nullptr;
  QString shownPath;
  // Each row is a task of its own, which asks the row's question and ends once answered.
  const auto check = [&](const auto& row) {
    if (row.path != shownPath) {
      page = &show(page, row.path, row.title);
      shownPath = row.path;
    }
    askAbout(*page, row.question);
    if (!row.pageChange.isEmpty())
      test::runTask(page->evaluateJsOnTab(active().tabId, row.pageChange + u" true"_s));
    auto* asked = qobject_cast<QLabel*>(findShown(u"task-question"_s));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->text(), row.question);
    if (auto* update = qobject_cast<QLabel*>(findShown(u"task-last-update"_s))) {
      EXPECT_NE(update->text(), row.question) << "the question shows once";
    }
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    QPlainTextEdit* composer = typeReply(row.reply);
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(click(u"assistant-send"_s));
    // What leaves is what the user saw, in the planner's request and in the chat.
    const QByteArray answer = "User answer: " + row.reply.toUtf8();
    const auto answered = [&] {
      return QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs) &&
             cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size() > before;
    };
    const auto shownInTheChat = [&] {
      const varnel::TabAiState chat =
          live_.container().read(varnel::app::tabAiProvider)->stateFor(active().tabId);
      return !chat.turns.isEmpty() && chat.turns.last().taskProgress &&
             chat.turns.last().taskProgress->updates.contains(AgentChatLink::sentReplyLine(row.reply));
    };
    switch (row.outcome) {
      case Outcome::sent:
        ASSERT_TRUE(answered());
        EXPECT_TRUE(plannerBodiesFrom(before).contains(answer))
            << plannerBodiesFrom(before).left(3000).toStdString();
        EXPECT_TRUE(shownInTheChat());
        break;
      case Outcome::held:
        ASSERT_TRUE(replyHeld());
        EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), before) << "nothing left yet";
        ASSERT_TRUE(click(u"task-send-as-typed"_s));
        ASSERT_TRUE(answered());
        EXPECT_TRUE(plannerBodiesFrom(before).contains(answer))
            << "sent as the card showed it when the user chose: "
            << plannerBodiesFrom(before).left(3000).toStdString();
        EXPECT_TRUE(shownInTheChat());
        break;
      case Outcome::refused:
        EXPECT_TRUE(noticeSays(*page, row.notice))
            << page->messages()->queue().current().value_or(QString()).toStdString();
        EXPECT_EQ(composer->toPlainText(), row.reply) << "the reply stays to be changed";
        EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), before);
        break;
    }
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    check(row);
    if (agent()->state().isRunning) agent()->stopTask();
    if (auto* composer = qobject_cast<QPlainTextEdit*>(findShown(u"assistant-composer"_s))) composer->clear();
    // The next row's question is the next task's, not this one's still on its card.
    ASSERT_TRUE(QTest::qWaitFor([] { return findShown(u"task-question"_s) == nullptr; }, test::kEventWaitMs));
  }
  EXPECT_FALSE(plannerBodiesFrom(0).contains("#reviews"));
}

// A message to the assistant goes through the check a reply goes through, and waits on the same card, the
// next time after a task ended on a sign-in or on a question for a secret, and every time while the page
// shows a field for a secret: the code typed after the agent refused a sign-in task, and the password typed
// after the browser refused the planner's question for it, and a password of letters after its name in any
// language the check knows, reach the cloud only when the user sends them as typed, and then as typed.
// Elsewhere, and where a secret is only named, a message leaves at once.
TEST_F(AgentReplyWebTest, AMessageWhereASecretWasAskedForWaitsAsAReplyDoes) {
  enum class Before { nothing, refusedSignIn, refusedQuestion };
  const struct {
    const char* name;
    QString path;
    QString title;
    Before before;
    QString message;
    bool held;
  } rows[] = {
      {"a code after the agent refused a sign-in task", u"/delivery"_s, u"Delivery"_s, Before::refusedSignIn,
       u"It is 482913 I think"_s, true},
      {"a password after the planner's question for it was refused", u"/password"_s, u"Sign in"_s,
       Before::refusedQuestion, u"Sommerwind"_s, true},
      {"a password beside a password field", u"/password"_s, u"Sign in"_s, Before::nothing,
       u"Hunter3-SECRET-88"_s, true},
      {"a question beside a password field", u"/password"_s, u"Sign in"_s, Before::nothing,
       u"What does this page do?"_s, false},
      {"a code named that did not come beside a password field", u"/password"_s, u"Sign in"_s,
       Before::nothing, u"The OTP is not coming"_s, false},
      {"a password of letters named beside a password field", u"/password"_s, u"Sign in"_s, Before::nothing,
       u"my password is banana"_s, true},
      {"a password of letters named in English after a colon", u"/password"_s, u"Sign in"_s, Before::nothing,
       u"password: banana"_s, true},
      {"a password of letters named in German", u"/password"_s, u"Sign in"_s, Before::nothing,
       u"mein Passwort ist blume"_s, true},
      {"a password of letters named in Korean", u"/password"_s, u"Sign in"_s, Before::nothing,
       u"\uBE44\uBC00\uBC88\uD638\uB294 banana"_s, true},
      {"a password of letters named in Portuguese", u"/password"_s, u"Sign in"_s, Before::nothing,
       u"senha: banana"_s, true},
      {"a password of letters named in Japanese", u"/password"_s, u"Sign in"_s, Before::nothing,
       u"\u30D1\u30B9\u30EF\u30FC\u30C9\u306F banana"_s, true},
      {"a password of letters named after the planner's question for it was refused", u"/delivery"_s,
       u"Delivery"_s, Before::refusedQuestion, u"my password is banana"_s, true},
      {"a code on an ordinary page", u"/delivery"_s, u"Delivery"_s, Before::nothing,
       u"It is 482913 I think"_s, false},
  };
  VarnelBrowser* page = nullptr;
  const QList<QByteArray> refusedQuestion =
      plannerReply(QString::fromUtf8(foundation::dumpJsonUtf8(foundation::Json{
          {"action", "waitForUser"}, {"kind", "clarification"}, {"question", "What is your password?"}})));
  const auto check = [&](const auto& row) {
    page = &show(page, row.path + u"?row=%1"_s.arg(&row - rows), row.title);
    switch (row.before) {
      case Before::nothing:
        break;
      case Before::refusedSignIn:
        cloud_.setChatReplies({plannerReply(
            uR"({"action":"done","success":false,"summary":"I cannot sign in for you.","evidence":"Sign-in needs the user."})"_s)});
        page->startAgentTask(u"Sign in to my shop account"_s, QString());
        break;
      case Before::refusedQuestion:
        cloud_.setChatReplies({refusedQuestion, refusedQuestion, refusedQuestion});
        page->startAgentTask(u"Log me in"_s, QString());
        break;
    }
    if (row.before != Before::nothing) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return agent()->state().currentTask && !agent()->state().isRunning; },
                                  test::kEventWaitMs));
    }
    cloud_.setChatReplies({plannerReply(u"Sure."_s)});
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    QPlainTextEdit* composer = typeReply(row.message);
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(click(u"assistant-send"_s));
    const auto sent = [&] {
      return QTest::qWaitFor(
                 [&] { return cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size() > before; },
                 test::kEventWaitMs) &&
             plannerBodiesFrom(before).contains(row.message.toUtf8());
    };
    if (!row.held) {
      EXPECT_TRUE(sent()) << plannerBodiesFrom(before).left(2000).toStdString();
      return;
    }
    ASSERT_TRUE(replyHeld()) << "the message waits on the card";
    EXPECT_NE(findShown(u"task-type-into-page"_s), nullptr);
    EXPECT_NE(findShown(u"task-edit-reply"_s), nullptr);
    EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), before) << "nothing left yet";
    ASSERT_TRUE(click(u"task-send-as-typed"_s));
    EXPECT_TRUE(sent()) << "sent as typed when the user chose";
    ASSERT_TRUE(
        QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) == nullptr; }, test::kEventWaitMs));
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    check(row);
    if (agent()->state().isRunning) agent()->stopTask();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !live_.container().read(varnel::app::tabAiProvider)->stateFor(active().tabId).isBusy();
        },
        test::kEventWaitMs));
  }
}

// A held reply taken back to be edited leaves only as rewritten: the code the user first typed reaches
// the cloud nowhere.
TEST_F(AgentReplyWebTest, AHeldReplyTakenBackLeavesOnlyAsRewritten) {
  VarnelBrowser& page = show(nullptr, u"/delivery"_s, u"Delivery"_s);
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
  VarnelBrowser& page = show(nullptr, u"/delivery"_s, u"Delivery"_s);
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

  // Held, then replaced by a reply with a link the redactor would shorten: refused, it stays in the box to
  // be changed, and the card no longer offers the postcode.
  EXPECT_EQ(typeWhereTheKeysAre(u"See https://shop.example/item#reviews"_s),
            u"assistant-composer QPlainTextEdit"_s)
      << "after a held reply";
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return page.messages()->queue().current() == AgentChatLink::kLinkShortened; },
                      test::kEventWaitMs));
  EXPECT_TRUE(
      QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) == nullptr; }, test::kEventWaitMs))
      << "the card still offers the reply the refused one replaced";
  EXPECT_EQ(findShown(u"task-edit-reply"_s), nullptr);
  EXPECT_EQ(composer->toPlainText(), u"See https://shop.example/item#reviews"_s);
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
  for (const char* never : {"94103", "#reviews", "[REDACTED"}) EXPECT_FALSE(sent.contains(never)) << never;
}

}  // namespace
