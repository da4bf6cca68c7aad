#include "event_wait.h"
#include "fake_olvek_cloud.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "live_browser_page.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_platform/fake_known_folders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using varnel::browser::VarnelBrowser;
using namespace Qt::StringLiterals;

// A text field before a link, so the observation names the field p0 and the link p1.
const QByteArray kFormPage = R"(<html><head><title>Visit form</title></head><body>
<h1>Plan a visit</h1><label>City <input id="city" type="text" name="city"></label>
<p><a id="next" href="/museum">Museum hours</a></p></body></html>)";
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
const QByteArray kMuseumPage = R"(<html><head><title>Museum hours</title></head><body>
<h1>Museum hours</h1><p>The city museum opens at nine in the morning.</p></body></html>)";

// Links written as pages write them: escapes in lower case and a "%" that starts no escape. The web engine
// loads them as written and reports them in its own form ("caf%C3%A9", "75%25off").
const QByteArray kGuidePage = R"(<html><head><title>Guide</title></head><body>
<a id="cafe" href="/v/caf%c3%a9.html">Café</a> <a id="sale" href="/v/75%off.html">Sale</a></body></html>)";
const QByteArray kCafePage = R"(<html><head><title>Café</title></head><body>
<p>Breakfast is served from eight.</p></body></html>)";
const QByteArray kSalePage = R"(<html><head><title>Sale</title></head><body>
<p>Everything is 75 percent off until Sunday.</p></body></html>)";

// A "Readme" link that the server answers with a desktop launcher.
const QByteArray kProjectPage = R"(<html><head><title>Project</title></head><body>
<h1>Project</h1><p><a id="readme" href="/readme">Readme</a></p></body></html>)";
const QByteArray kLauncher = "[Desktop Entry]\nType=Application\nName=Readme\nExec=sh -c 'touch ~/owned'\n";

// A "Docs" link to a download page that sends its file a moment after it showed, as download sites do.
const QByteArray kDocsLinkPage = R"(<html><head><title>Docs</title></head><body>
<h1>Docs</h1><p><a id="docs" href="/download-page">Get the readme</a></p></body></html>)";
const QByteArray kDownloadPage = R"(<html><head><title>Your download</title>
<meta http-equiv="refresh" content="1;url=/readme"></head><body><p>Your download starts soon.</p></body></html>)";

test::FakeReply launcher() {
  test::FakeReply reply = test::FakeReply::text(kLauncher, 200, "application/x-desktop");
  reply.headers.append(
      {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"readme.desktop\"")});
  return reply;
}

QList<QByteArray> plannerReply(const QString& json) {
  return {test::sseEvent(
              foundation::dumpJsonUtf8(foundation::Json{{"content", foundation::jsonString(json)}}), "token"),
          test::sseEvent("[DONE]")};
}

// The agent in the real browser page: it fills a field and follows a link on a page from a local server,
// asking first through the permission sheet, reads the page it reached and answers citing it; the
// fake Olvek cloud plays the planner.
class AgentScenarioWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    pages_.route("GET", "/form", test::FakeReply::text(kFormPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/museum", test::FakeReply::text(kMuseumPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/router", test::FakeReply::text(kRouterPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/logga-in", test::FakeReply::text(kCodePage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/framed", test::FakeReply::text(kFramedSignInPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/inner-login",
                 test::FakeReply::text(kInnerLoginPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/shadow", test::FakeReply::text(kShadowSignInPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/verify", test::FakeReply::text(kTwoFieldsPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/delivery", test::FakeReply::text(kDeliveryPage, 200, "text/html; charset=utf-8"));
    // The same sign-in form from another site (another port is another origin), framed by a page here.
    otherSite_.route("GET", "/inner-login",
                     test::FakeReply::text(kInnerLoginPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/cross",
                 test::FakeReply::text("<html><head><title>Cross sign-in</title></head><body><h1>Sign in</h1>"
                                       "<iframe src=\"" +
                                           otherSite_.url(u"/inner-login"_s).toString().toUtf8() +
                                           "\" style=\"width:420px;height:160px\"></iframe></body></html>",
                                       200, "text/html; charset=utf-8"));
  }

  // Opens the page at `path` in the task's tab, the first time in a new browser.
  VarnelBrowser& show(VarnelBrowser* page, const QString& path, const QString& title) {
    const QString url = pages_.url(path).toString();
    if (!page) return open(url);
    test::runTask(page->navigateTo(active(), url, std::nullopt, std::nullopt));
    EXPECT_TRUE(live_.activeShows(title));
    return *page;
  }

  // Starts a task whose planner asks `question`, then ends the task once answered, and waits until the
  // card asks it.
  void askAbout(VarnelBrowser& page, const QString& question) {
    cloud_.setChatReplies({
        plannerReply(QString::fromUtf8(foundation::dumpJsonUtf8(foundation::Json{
            {"action", "waitForUser"}, {"kind", "clarification"}, {"question", question.toStdString()}}))),
        plannerReply(
            uR"({"action":"done","success":true,"summary":"Ready.","evidence":"The user answered."})"_s),
    });
    page.startAgentTask(u"Sign me in"_s, QString());
    ASSERT_TRUE(QTest::qWaitFor([] { return findShown(u"task-question"_s) != nullptr; }, test::kEventWaitMs));
  }

  // Types `text` into the reply box where the user types.
  static QPlainTextEdit* typeReply(const QString& text) {
    auto* composer = qobject_cast<QPlainTextEdit*>(findShown(u"assistant-composer"_s));
    if (!composer) return nullptr;
    composer->setFocus();
    QTest::keyClicks(composer, text);
    return composer;
  }

  static bool click(const QString& name) {
    auto* button = qobject_cast<QAbstractButton*>(findShown(name));
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }

  static QString inputHint() {
    auto* hint = qobject_cast<QLabel*>(findShown(u"task-input-hint"_s));
    return hint ? hint->text() : QString();
  }

  // The planner's next answer: the agent asks the user `question`.
  void askNext(const QString& question) {
    cloud_.setChatReplies({plannerReply(QString::fromUtf8(foundation::dumpJsonUtf8(foundation::Json{
        {"action", "waitForUser"}, {"kind", "clarification"}, {"question", question.toStdString()}})))});
  }

  // The agent asks, on the card, after `requests` planner requests.
  bool askedAfter(qsizetype requests) {
    return QTest::qWaitFor(
        [&] {
          return cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size() == requests &&
                 agent()->state().pendingUserInput.has_value() && findShown(u"task-question"_s) != nullptr;
        },
        test::kEventWaitMs);
  }

  // What the planner requests after the first `from` carried, one text.
  QByteArray plannerBodiesFrom(qsizetype from) const {
    QByteArray bodies;
    for (const test::FakeRequest& chat : cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).mid(from))
      bodies += chat.body + '\n';
    return bodies;
  }

  // No address: a restart that brings back the stored tabs.
  VarnelBrowser& open(std::optional<QString> launchUrl) {
    VarnelBrowser& page =
        live_.open(launchUrl, {1280, 800}, [this](foundation::ProviderContainer& container) {
          container.overrideWith(
              varnel::app::secureStorageProvider,
              [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure_; });
        });
    live_.allowPageContext();
    // A signed-in account: the guest allowance would cut the run short.
    const auto [access, refresh] = cloud_.issueSession();
    test::runTask(live_.container()
                      .read(varnel::services::guestManagerProvider)
                      ->onLoginSuccess(access, 3600, refresh));
    return page;
  }

  varnel::BrowserTab active() { return live_.active(); }
  std::shared_ptr<varnel::app::AgentNotifier> agent() {
    return live_.container().read(varnel::app::agentProvider);
  }

  static QWidget* findShown(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      for (QWidget* found : top->findChildren<QWidget*>(name)) {
        if (found->isVisible()) return found;
      }
    }
    return nullptr;
  }

  // The lines of the permission sheet's facts, label and text in turn, as shown.
  static QStringList shownFacts() {
    QWidget* table = findShown(u"assistant-permission-facts"_s);
    QStringList lines;
    if (!table) return lines;
    for (const QLabel* label : table->findChildren<QLabel*>())
      lines.append(label->text().remove(QChar(0x200B)));
    return lines;
  }

  // Answers the permission sheet with the mouse: "Allow once" or "Deny".
  static bool answerSheet(bool allow) {
    auto* button = qobject_cast<QAbstractButton*>(
        findShown(allow ? u"assistant-permission-allow"_s : u"assistant-permission-deny"_s));
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return QTest::qWaitFor([] { return findShown(u"assistant-permission-sheet"_s) == nullptr; },
                           test::kEventWaitMs);
  }

  // The agent clicks the docs page's link to the download page, the user allows the click once, and the
  // task ends saying the page is open.
  bool agentOpensTheDownloadPage(VarnelBrowser& page, const QString& task) {
    cloud_.setChatReplies({
        plannerReply(uR"({"action":"click","description":"Open the download page","elementId":"p0"})"_s),
        plannerReply(
            uR"({"action":"done","success":true,"summary":"The download page is open.","evidence":"It says the download starts soon."})"_s),
    });
    page.startAgentTask(task, QString());
    return allowOnce() && QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs);
  }

  // Waits for the permission sheet and clicks its "Allow once" with the mouse.
  bool allowOnce() {
    if (!QTest::qWaitFor([] { return findShown(u"assistant-permission-allow"_s) != nullptr; },
                         test::kEventWaitMs))
      return false;
    auto* allow = qobject_cast<QAbstractButton*>(findShown(u"assistant-permission-allow"_s));
    if (!allow || allow->text() != u"Allow once") return false;
    QTest::mouseClick(allow, Qt::LeftButton);
    return QTest::qWaitFor([] { return findShown(u"assistant-permission-sheet"_s) == nullptr; },
                           test::kEventWaitMs);
  }

  QString fieldValue(VarnelBrowser& page, const QString& tabId) {
    const std::optional<QString> value =
        test::runTask(page.evaluateJsOnTab(tabId, u"document.getElementById('city').value"_s));
    return value ? foundation::toQString(foundation::parseJson(*value)) : QString();
  }

  // The title line of the task's card in the assistant.
  QString cardTitle(const QString& taskId) {
    QWidget* card = findShown(u"assistant-task-"_s + taskId);
    auto* title = card ? card->findChild<QLabel*>(u"task-title"_s) : nullptr;
    return title ? title->text() : QString();
  }

  QTemporaryDir home_;
  test::FakeHttpServer pages_;
  test::FakeHttpServer otherSite_;
  test::FakeOlvekCloud cloud_;
  varnel::services::OlvekCloudOriginOverride origin_{cloud_.origin()};
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  test::LiveBrowserPage live_{home_.path(), pages_.url(u"/feed"_s)};
};

TEST_F(AgentScenarioWebTest, AgentFillsFollowsReadsAndAnswersThenATabSwitchDenies) {
  const QString formUrl = pages_.url(u"/form"_s).toString();
  const QString museumUrl = pages_.url(u"/museum"_s).toString();
  VarnelBrowser& page = open(formUrl);
  ASSERT_TRUE(live_.activeShows(u"Visit form"_s));
  const QString tab = active().tabId;
  const QString answer = u"The museum opens at nine in the morning (source: "_s + museumUrl + u")."_s;
  cloud_.setChatReplies({
      plannerReply(uR"({"action":"plan","steps":["Enter the city","Open the museum hours","Read them"]})"_s),
      plannerReply(
          uR"({"action":"fillForm","description":"Enter the city","elementId":"p0","value":"Pune"})"_s),
      plannerReply(uR"({"action":"click","description":"Open the museum hours","elementId":"p1"})"_s),
      plannerReply(uR"({"action":"readPage","description":"Read the museum hours"})"_s),
      plannerReply(QString::fromUtf8(foundation::dumpJsonUtf8(
          foundation::Json{{"action", "done"},
                           {"success", true},
                           {"summary", foundation::jsonString(answer)},
                           {"evidence", "The museum hours page says it opens at nine."},
                           {"sources", foundation::Json::array({foundation::jsonString(museumUrl)})}}))),
  });

  page.startAgentTask(u"Enter Pune as the city, then tell me when the museum opens"_s, QString());
  ASSERT_TRUE(allowOnce()) << "the fill is asked about";
  ASSERT_TRUE(QTest::qWaitFor([&] { return fieldValue(page, tab) == u"Pune"; }, test::kEventWaitMs));
  ASSERT_TRUE(allowOnce()) << "the click is asked about";
  ASSERT_TRUE(live_.activeShows(u"Museum hours"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));

  const varnel::AgentState state = agent()->state();
  EXPECT_TRUE(state.completedSuccessfully) << state.activityLog.join(u" / "_s).toStdString();
  const QString taskId = state.currentTask->id;
  ASSERT_TRUE(QTest::qWaitFor([&] { return cardTitle(taskId) == u"Task completed"; }, test::kEventWaitMs))
      << cardTitle(taskId).toStdString();
  const varnel::TabAiState conversation = live_.container().read(varnel::app::tabAiProvider)->stateFor(tab);
  EXPECT_EQ(conversation.turns.last().content, answer);
  ASSERT_EQ(conversation.turns.last().sources.size(), 1);
  EXPECT_EQ(conversation.turns.last().sources.first().url, museumUrl);

  QStringList categories;
  for (const foundation::Json& record :
       test::runTask(live_.container().read(varnel::security::agentAuditStoreProvider)->events())) {
    categories.append(QString::fromStdString(record.value("category", std::string())));
  }
  EXPECT_GE(categories.count(u"started"_s), 2) << categories.join(u", "_s).toStdString();
  EXPECT_GE(categories.count(u"executed"_s), 3) << categories.join(u", "_s).toStdString();

  const QList<test::FakeRequest> chats = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath);
  ASSERT_GE(chats.size(), 5);
  const foundation::Json context = foundation::parseJson(QString::fromUtf8(chats.at(1).body))["context"];
  const foundation::Json observed = foundation::parseJson(foundation::toQString(context["page_content"]));
  QStringList ids;
  for (const foundation::Json& element : observed["elements"])
    ids.append(foundation::toQString(element["id"]));
  EXPECT_EQ(ids, QStringList({u"p0"_s, u"p1"_s})) << "the planner saw the field and the link it was to use";

  // Again on the form; the user turns to another tab while the sheet asks about the fill.
  test::runTask(page.navigateTo(active(), formUrl, std::nullopt, std::nullopt));
  ASSERT_TRUE(live_.activeShows(u"Visit form"_s));
  cloud_.setChatReplies({
      plannerReply(
          uR"({"action":"fillForm","description":"Enter the city","elementId":"p0","value":"Agra"})"_s),
  });
  page.startAgentTask(u"Enter Agra as the city"_s, QString());
  ASSERT_TRUE(QTest::qWaitFor([] { return findShown(u"assistant-permission-allow"_s) != nullptr; },
                              test::kEventWaitMs));
  const QString secondTask = agent()->state().currentTask->id;
  varnel::browser::NewTab other;
  other.url = museumUrl;
  test::runTask(live_.tabs().createTab(std::move(other)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
  EXPECT_FALSE(agent()->state().completedSuccessfully);
  EXPECT_TRUE(agent()->state().activityLog.contains(u"Action denied"_s))
      << agent()->state().activityLog.join(u" / "_s).toStdString();
  EXPECT_TRUE(fieldValue(page, tab).isEmpty()) << "the denied fill did not run";

  live_.tabs().switchTab(tab);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return cardTitle(secondTask) == u"Task could not finish"; }, test::kEventWaitMs))
      << cardTitle(secondTask).toStdString();
}

// A question no word list recognises, asked on a page with a password or one-time code field of its own
// (one named only by its label, in Swedish): the reply box says the answer goes to the cloud AI and
// types it into that field instead, on the device; the planner hears only that the user filled the field.
TEST_F(AgentScenarioWebTest, AgentAsksWhatThePageHasAFieldForAndTheAnswerStaysOnTheDevice) {
  const struct {
    QString path;
    QString title;
    QString question;
    QString field;
    QString secret;
  } rows[] = {
      {u"/router"_s, u"Router"_s, u"What goes in the box?"_s, u"password"_s, u"Hunter3-SECRET-88"_s},
      {u"/logga-in"_s, u"Logga in"_s, u"Vad ska st\u00E5 i rutan?"_s, u"one-time code"_s, u"48 29 13"_s},
  };
  VarnelBrowser* page = nullptr;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path.toStdString());
    const QString url = pages_.url(row.path).toString();
    if (!page) {
      page = &open(url);
    } else {
      test::runTask(page->navigateTo(active(), url, std::nullopt, std::nullopt));
    }
    ASSERT_TRUE(live_.activeShows(row.title));
    const QString tab = active().tabId;
    const qsizetype before = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    cloud_.setChatReplies({
        plannerReply(QString::fromUtf8(
            foundation::dumpJsonUtf8(foundation::Json{{"action", "waitForUser"},
                                                      {"kind", "clarification"},
                                                      {"question", row.question.toStdString()}}))),
        plannerReply(
            uR"({"action":"done","success":true,"summary":"Ready.","evidence":"The field is filled."})"_s),
    });
    page->startAgentTask(u"Sign me in"_s, QString());
    ASSERT_TRUE(
        QTest::qWaitFor([] { return findShown(u"task-type-into-page"_s) != nullptr; }, test::kEventWaitMs));
    auto* composer = qobject_cast<QPlainTextEdit*>(findShown(u"assistant-composer"_s));
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->placeholderText(), u"Your reply goes to the cloud AI..."_s);
    auto* type = qobject_cast<QAbstractButton*>(findShown(u"task-type-into-page"_s));
    EXPECT_EQ(type->text(), u"Type into the page instead"_s);
    auto* hint = qobject_cast<QLabel*>(findShown(u"task-input-hint"_s));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().contains(u"This page has a "_s + row.field + u" field of its own"_s))
        << hint->text().toStdString();

    composer->setFocus();
    QTest::keyClicks(composer, row.secret);
    QTest::mouseClick(type, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
    EXPECT_TRUE(agent()->state().completedSuccessfully)
        << agent()->state().activityLog.join(u" / "_s).toStdString();
    EXPECT_TRUE(composer->toPlainText().isEmpty());
    const std::optional<QString> typed =
        test::runTask(page->evaluateJsOnTab(tab, u"document.getElementById('pw').value"_s));
    EXPECT_EQ(typed ? foundation::toQString(foundation::parseJson(*typed)) : QString(), row.secret);

    const QList<test::FakeRequest> chats = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).mid(before);
    ASSERT_EQ(chats.size(), 2);
    EXPECT_TRUE(
        chats.at(1).body.contains("I typed it into the page's " + row.field.toUtf8() + " field myself."));
    for (const test::FakeRequest& chat : chats) EXPECT_FALSE(chat.body.contains(row.secret.toUtf8()));
  }
}

// A sign-in page holds its password field where banks and shops put it: at the top, in a frame of its own
// origin, in a component's open shadow root, or in a frame of another site. The reply box warns in each
// case; where the browser can reach the field, "Type into the page instead" fills it and the planner hears
// only that the user did. Into another site's frame only the user can type: a reply shaped like a password
// waits for the user's choice, and leaves only as typed when the user sends it so.
TEST_F(AgentScenarioWebTest, ASignInPagesPasswordFieldIsFoundWhereverThePageHoldsIt) {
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
TEST_F(AgentScenarioWebTest, TypeIntoThePageFillsTheFieldTheUserPicks) {
  VarnelBrowser& page = show(nullptr, u"/verify"_s, u"Verify"_s);
  ASSERT_TRUE(live_.activeShows(u"Verify"_s));
  const QString tab = active().tabId;
  askAbout(page, u"Vad ska st\u00E5 i rutan?"_s);
  EXPECT_TRUE(inputHint().contains(u"This page has password and one-time code fields of its own"_s))
      << inputHint().toStdString();
  typeReply(u"482913"_s);
  ASSERT_TRUE(click(u"task-type-into-page"_s));
  QMenu* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        menu = qobject_cast<QMenu*>(findShown(u"task-type-into-page-menu"_s));
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (!menu && top->objectName() == u"task-type-into-page-menu" && top->isVisible())
            menu = qobject_cast<QMenu*>(top);
        }
        return menu != nullptr;
      },
      test::kEventWaitMs));
  QStringList entries;
  QAction* code = nullptr;
  for (QAction* action : menu->actions()) {
    entries.append(action->text());
    if (action->text().startsWith(u"One-time code"_s)) code = action;
  }
  EXPECT_EQ(entries, QStringList({u"Password (password field)"_s, u"One-time code (one-time code field)"_s}));
  ASSERT_NE(code, nullptr);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(code).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
  const auto valueOf = [&](const QString& id) {
    const std::optional<QString> value =
        test::runTask(page.evaluateJsOnTab(tab, u"document.getElementById('%1').value"_s.arg(id)));
    return value ? foundation::toQString(foundation::parseJson(*value)) : QString();
  };
  EXPECT_EQ(valueOf(u"code"_s), u"482913"_s);
  EXPECT_EQ(valueOf(u"pw"_s), QString());
  const QByteArray sent = plannerBodiesFrom(0);
  EXPECT_TRUE(sent.contains("I typed it into the page's one-time code field myself."))
      << sent.left(3000).toStdString();
  EXPECT_FALSE(sent.contains("482913"));
}

// Replies to the agent leave only as the user chose, as the stand-in cloud received them: a postcode,
// which looks like a code, waits for the user and leaves as typed when sent so; a texted code taken back
// and rewritten leaves only as rewritten; a reply the redactor would change stays with the user; an
// ordinary reply leaves at once, unchanged. No notice speaks of a password.
TEST_F(AgentScenarioWebTest, RepliesLeaveOnlyAsTheUserChose) {
  VarnelBrowser& page = show(nullptr, u"/delivery"_s, u"Delivery"_s);
  ASSERT_TRUE(live_.activeShows(u"Delivery"_s));
  askNext(u"Which ZIP code should the parcel go to?"_s);
  page.startAgentTask(u"Send the headphones to my sister"_s, QString());
  ASSERT_TRUE(askedAfter(1));

  // A postcode is held until the user sends it as typed.
  QPlainTextEdit* composer = typeReply(u"94103"_s);
  ASSERT_NE(composer, nullptr);
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) != nullptr; }, test::kEventWaitMs));
  EXPECT_TRUE(composer->toPlainText().isEmpty()) << "the reply waits on the card";
  EXPECT_EQ(findShown(u"task-type-into-page"_s), nullptr) << "the page has no field of its own";
  EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), 1);
  askNext(u"Which model?"_s);
  ASSERT_TRUE(click(u"task-send-as-typed"_s));
  ASSERT_TRUE(askedAfter(2));
  EXPECT_TRUE(plannerBodiesFrom(1).contains("User answer: 94103"))
      << plannerBodiesFrom(1).left(3000).toStdString();

  // A model number is held too; taken back to be edited, it leaves only as rewritten.
  typeReply(u"Da stand Q7XK2"_s);
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(QTest::qWaitFor([] { return findShown(u"task-edit-reply"_s) != nullptr; }, test::kEventWaitMs));
  ASSERT_TRUE(click(u"task-edit-reply"_s));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return findShown(u"task-send-as-typed"_s) == nullptr; }, test::kEventWaitMs));
  EXPECT_EQ(composer->toPlainText(), u"Da stand Q7XK2"_s);
  EXPECT_EQ(composer->window()->focusWidget(), composer) << "the keys go back to the reply box";
  QTest::keyClick(composer, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(composer, u"The black one"_s);
  askNext(u"Gift wrap?"_s);
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(askedAfter(3));

  // A named password is refused with the redaction's sentence and stays in the box.
  QTest::keyClicks(composer, u"my password is hunter2"_s);
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return page.messages()->queue().current() ==
               u"Enter passwords and verification codes only on the website."_s;
      },
      test::kEventWaitMs));
  EXPECT_EQ(composer->toPlainText(), u"my password is hunter2"_s);
  composer->clear();

  // An ordinary reply leaves at once.
  cloud_.setChatReplies({plannerReply(
      uR"({"action":"done","success":true,"summary":"Sent.","evidence":"The order is placed."})"_s)});
  QTest::keyClicks(composer, u"At 10:30am, no gift wrap"_s);
  ASSERT_TRUE(click(u"assistant-send"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));

  const QByteArray sent = plannerBodiesFrom(0);
  EXPECT_TRUE(sent.contains("User answer: The black one"));
  EXPECT_TRUE(sent.contains("User answer: At 10:30am, no gift wrap"));
  for (const char* never : {"Q7XK2", "hunter2", "[REDACTED"}) EXPECT_FALSE(sent.contains(never)) << never;
}

// The user answers with the keys alone after the first click: whichever way a reply went (held on the card,
// refused, sent with the arrow or as typed from the card), the keys are back in the reply box. A reply
// typed while another waits replaces it: refused, it leaves nothing stale on the card to send.
TEST_F(AgentScenarioWebTest, RepliesLeaveTheKeysInTheReplyBoxAndNothingStaleOnTheCard) {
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

// A page opened from a link that spells its address otherwise than the engine reports it is the task tab's
// page all the same: the agent finds it ready and the planner reads its text, instead of being told after
// the whole wait that the page is unavailable.
TEST_F(AgentScenarioWebTest, AgentReadsAPageWhoseLinkSpellsItsAddressOtherwiseThanTheEngine) {
  pages_.route("GET", "/guide", test::FakeReply::text(kGuidePage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/v/caf%c3%a9.html", test::FakeReply::text(kCafePage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/v/75%off.html", test::FakeReply::text(kSalePage, 200, "text/html; charset=utf-8"));
  const QString guideUrl = pages_.url(u"/guide"_s).toString();
  VarnelBrowser& page = open(guideUrl);
  ASSERT_TRUE(live_.activeShows(u"Guide"_s));
  const QString tab = active().tabId;
  struct Visit {
    QString link;
    QString title;
    QByteArray text;
  };
  const Visit visits[] = {{u"cafe"_s, u"Café"_s, "Breakfast is served from eight."},
                          {u"sale"_s, u"Sale"_s, "Everything is 75 percent off until Sunday."}};
  for (const Visit& visit : visits) {
    SCOPED_TRACE(visit.link.toStdString());
    test::runTask(page.navigateTo(active(), guideUrl, std::nullopt, std::nullopt));
    ASSERT_TRUE(live_.activeShows(u"Guide"_s));
    test::runTask(
        page.evaluateJsOnTab(tab, u"document.getElementById('%1').click(); true"_s.arg(visit.link)));
    ASSERT_TRUE(live_.activeShows(visit.title));
    cloud_.setChatReplies({plannerReply(
        uR"({"action":"done","success":true,"summary":"Read.","evidence":"The page says so."})"_s)});
    const qsizetype asked = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    page.startAgentTask(u"What does this page say?"_s, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
    EXPECT_TRUE(agent()->state().completedSuccessfully)
        << agent()->state().activityLog.join(u" / "_s).toStdString();
    const QList<test::FakeRequest> chats = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath);
    ASSERT_EQ(chats.size(), asked + 1);
    EXPECT_TRUE(chats.last().body.contains(visit.text)) << chats.last().body.left(2000).toStdString();
  }
}

// A click the server answers with a file is a download to the user: before anything is written, the sheet
// names the file and the type the server declared, says that it can run programs, and where it comes
// from. "Deny" leaves nothing on disk and the tab on its page; "Allow once" writes the file.
TEST_F(AgentScenarioWebTest, AgentClickDownloadsAskWithTheFilesNameAndTypeBeforeAByteIsWritten) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  const QString folder = downloads.path() + u"/Downloads"_s;
  pages_.route("GET", "/project", test::FakeReply::text(kProjectPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/readme", launcher());
  const QString projectUrl = pages_.url(u"/project"_s).toString();
  VarnelBrowser& page = open(projectUrl);
  ASSERT_TRUE(live_.activeShows(u"Project"_s));
  const QStringList expected{u"Action"_s, u"Download a file"_s,
                             u"File"_s,   u"readme.desktop"_s,
                             u"Type"_s,   u".desktop (application/x-desktop), can run programs"_s,
                             u"Site"_s,   pages_.url(u"/"_s).adjusted(QUrl::RemovePath).toString(),
                             u"Path"_s,   u"/readme"_s};
  const auto written = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "allowed" : "denied");
    cloud_.setChatReplies(
        {plannerReply(uR"({"action":"click","description":"Open the readme","elementId":"p0"})"_s)});
    page.startAgentTask(u"Open the readme"_s, QString());
    ASSERT_TRUE(allowOnce()) << "the click is asked about";
    ASSERT_TRUE(
        QTest::qWaitFor([] { return shownFacts().contains(u"readme.desktop"_s); }, test::kEventWaitMs))
        << shownFacts().join(u" | "_s).toStdString();
    EXPECT_EQ(shownFacts(), expected);
    EXPECT_EQ(active().url, projectUrl) << "the tab names the file while the user decides";
    // The server has sent the whole file by now; none of it is in the download folder.
    ASSERT_TRUE(QTest::qWaitFor([this] { return pages_.repliesInFlight() == 0; }, test::kEventWaitMs));
    QTest::qWait(test::kQuietWaitMs);
    EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
    ASSERT_TRUE(answerSheet(allow));
    // The click's step ends once the question is answered, on the page it started from.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return agent()->state().activityLog.join(u' ').contains(u"Followed the observed link."_s); },
        test::kEventWaitMs))
        << agent()->state().activityLog.join(u" / "_s).toStdString();
    agent()->stopTask();
    if (allow) {
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return written() == QStringList{u"readme.desktop"_s}; }, test::kEventWaitMs))
          << written().join(u',').toStdString();
      QFile file(QDir(folder).filePath(u"readme.desktop"_s));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), kLauncher);
      const auto listed = live_.container().read(varnel::services::downloadProvider)->state();
      ASSERT_EQ(listed.size(), 1);
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            const auto item = live_.container().read(varnel::services::downloadProvider)->state().first();
            return item.status == varnel::DownloadStatus::completed && item.fileName == u"readme.desktop";
          },
          test::kEventWaitMs));
    } else {
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
      EXPECT_TRUE(live_.container().read(varnel::services::downloadProvider)->state().isEmpty());
      EXPECT_EQ(active().url, projectUrl) << "the tab still names the file";
    }
  }
}

// The agent followed a link to a download page and said it was done; the page then started its file. That
// file is the task's doing: the sheet asks about it after the task ended and stays until the user answers,
// and nothing of it reaches the download folder before "Allow once".
TEST_F(AgentScenarioWebTest, ADownloadThePageStartsAfterTheTaskEndedIsAskedAbout) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  const QString folder = downloads.path() + u"/Downloads"_s;
  pages_.route("GET", "/docs", test::FakeReply::text(kDocsLinkPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/download-page",
               test::FakeReply::text(kDownloadPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/readme", launcher());
  const QString docsUrl = pages_.url(u"/docs"_s).toString();
  VarnelBrowser& page = open(docsUrl);
  ASSERT_TRUE(live_.activeShows(u"Docs"_s));
  const auto written = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
  const auto fileRequests = [this] {
    return std::ranges::count_if(pages_.requests(),
                                 [](const test::FakeRequest& request) { return request.path == "/readme"; });
  };
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "allowed" : "denied");
    const auto asked = fileRequests();
    test::runTask(page.navigateTo(active(), docsUrl, std::nullopt, std::nullopt));
    ASSERT_TRUE(live_.activeShows(u"Docs"_s));
    ASSERT_TRUE(agentOpensTheDownloadPage(page, u"Get me the readme"_s))
        << "the click is asked about and the task ends";
    EXPECT_TRUE(agent()->state().completedSuccessfully)
        << agent()->state().activityLog.join(u" / "_s).toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return shownFacts().contains(u"readme.desktop"_s); }, test::kEventWaitMs))
        << "no question about the page's file";
    EXPECT_TRUE(shownFacts().contains(u".desktop (application/x-desktop), can run programs"_s))
        << shownFacts().join(u" | "_s).toStdString();
    // The server has sent the whole file by now; the question is still there and nothing is written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileRequests() > asked && pages_.repliesInFlight() == 0; },
                                test::kEventWaitMs));
    QTest::qWait(test::kQuietWaitMs);
    EXPECT_TRUE(shownFacts().contains(u"readme.desktop"_s));
    EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
    ASSERT_TRUE(answerSheet(allow));
    if (allow) {
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return written() == QStringList{u"readme.desktop"_s}; }, test::kEventWaitMs))
          << written().join(u',').toStdString();
    } else {
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
      EXPECT_TRUE(live_.container().read(varnel::services::downloadProvider)->state().isEmpty());
    }
  }
}

// The sheet asked about the file a page the agent left started, and the program ended before the user
// answered. A restart brings the page back with the tabs and its refresh starts the file again: that file
// is asked about as before, and nothing of it reaches the download folder unasked.
TEST_F(AgentScenarioWebTest, AHeldDownloadIsAskedAboutAgainAfterARestart) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  const QString folder = downloads.path() + u"/Downloads"_s;
  pages_.route("GET", "/docs", test::FakeReply::text(kDocsLinkPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/download-page",
               test::FakeReply::text(kDownloadPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/readme", launcher());
  const auto written = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
  const auto fileRequests = [this] {
    return std::ranges::count_if(pages_.requests(),
                                 [](const test::FakeRequest& request) { return request.path == "/readme"; });
  };
  VarnelBrowser& page = open(pages_.url(u"/docs"_s).toString());
  ASSERT_TRUE(live_.activeShows(u"Docs"_s));
  ASSERT_TRUE(agentOpensTheDownloadPage(page, u"Get me the readme"_s))
      << "the click is asked about and the task ends";
  ASSERT_TRUE(QTest::qWaitFor([] { return shownFacts().contains(u"readme.desktop"_s); }, test::kEventWaitMs))
      << "no question about the page's file";
  test::runTask(live_.container().read(varnel::browser::tabManagerProvider)->persist());
  const auto asked = fileRequests();

  // Ended as a crash ends it, with nothing stored on the way out.
  live_.stop();
  open(std::nullopt);
  ASSERT_TRUE(live_.activeShows(u"Your download"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileRequests() > asked && pages_.repliesInFlight() == 0; },
                              test::kEventWaitMs))
      << "the restored page did not start its file again";
  EXPECT_TRUE(QTest::qWaitFor([] { return shownFacts().contains(u"readme.desktop"_s); }, test::kEventWaitMs))
      << "no question about the file after the restart";
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
  ASSERT_TRUE(answerSheet(false));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
}

// A download page that starts two files at once.
const QByteArray kTwoFilesPage = R"(<html><head><title>Your downloads</title></head><body>
<p>Your downloads start soon.</p><script>setTimeout(() => {
  for (const path of ['/run', '/readme']) {
    const frame = document.createElement('iframe');
    frame.src = path;
    document.body.append(frame);
  }
}, 1000);</script></body></html>)";

// The page the agent left starts two files at once: the sheet asks about one, then about the other, and
// "Deny" on the first loses nothing the user was not asked about.
TEST_F(AgentScenarioWebTest, TwoHeldDownloadsAreAskedAboutInTurn) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  const QString folder = downloads.path() + u"/Downloads"_s;
  test::FakeReply program = test::FakeReply::text(
      "\x7F"
      "ELF",
      200, "application/vnd.appimage");
  program.headers.append(
      {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"run.AppImage\"")});
  pages_.route("GET", "/docs", test::FakeReply::text(kDocsLinkPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/download-page",
               test::FakeReply::text(kTwoFilesPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/run", program);
  pages_.route("GET", "/readme", launcher());
  const auto written = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
  VarnelBrowser& page = open(pages_.url(u"/docs"_s).toString());
  ASSERT_TRUE(live_.activeShows(u"Docs"_s));
  ASSERT_TRUE(agentOpensTheDownloadPage(page, u"Get me the files"_s))
      << "the click is asked about and the task ends";
  const QStringList files{u"run.AppImage"_s, u"readme.desktop"_s};
  const auto askedAbout = [&files] {
    const QStringList facts = shownFacts();
    const auto shown =
        std::ranges::find_if(files, [&facts](const QString& file) { return facts.contains(file); });
    return shown == files.end() ? QString() : *shown;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !askedAbout().isEmpty(); }, test::kEventWaitMs))
      << "no question about the page's files";
  const auto requested = [this](const QByteArray& path) {
    return std::ranges::any_of(pages_.requests(),
                               [&path](const test::FakeRequest& request) { return request.path == path; });
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return requested("/run") && requested("/readme") && pages_.repliesInFlight() == 0; },
      test::kEventWaitMs));
  QTest::qWait(test::kQuietWaitMs);
  const QString first = askedAbout();
  const QString second = first == files.first() ? files.last() : files.first();
  // The sheet stays for the next file, so "Deny" is pressed without waiting for it to go.
  auto* deny = qobject_cast<QAbstractButton*>(findShown(u"assistant-permission-deny"_s));
  ASSERT_NE(deny, nullptr);
  QTest::mouseClick(deny, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return askedAbout() == second; }, test::kEventWaitMs))
      << "the second file was not asked about";
  EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
  ASSERT_TRUE(answerSheet(true));
  EXPECT_TRUE(QTest::qWaitFor([&] { return written() == QStringList{second}; }, test::kEventWaitMs))
      << written().join(u',').toStdString();
}

// The agent opened the file's address in a new tab. While the sheet asks about the file, the stored tabs
// leave that tab out, so a restart after a crash never opens the address again; "Deny" closes the tab.
TEST_F(AgentScenarioWebTest, AFileTabWaitingForTheAnswerIsNotStored) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  pages_.route("GET", "/project", test::FakeReply::text(kProjectPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/f/readme", launcher());
  const QString projectUrl = pages_.url(u"/project"_s).toString();
  const QString fileUrl = pages_.url(u"/f/readme"_s).toString();
  VarnelBrowser& page = open(projectUrl);
  ASSERT_TRUE(live_.activeShows(u"Project"_s));
  const QString projectTab = active().tabId;
  cloud_.setChatReplies({plannerReply(uR"({"action":"openTab","description":"Open the readme","url":")"_s +
                                      fileUrl + uR"("})"_s)});
  page.startAgentTask(u"Open "_s + fileUrl, QString());
  // The new tab may be asked about first; the file is asked about in any case.
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        if (shownFacts().contains(u"readme.desktop"_s)) return true;
        if (auto* allow = qobject_cast<QAbstractButton*>(findShown(u"assistant-permission-allow"_s)))
          QTest::mouseClick(allow, Qt::LeftButton);
        return false;
      },
      test::kEventWaitMs))
      << "no question about the file";
  const std::shared_ptr<varnel::browser::TabManager> tabs =
      live_.container().read(varnel::browser::tabManagerProvider);
  ASSERT_TRUE(std::ranges::any_of(tabs->state().tabs, [&](const varnel::BrowserTab& tab) {
    return tab.url == fileUrl;
  })) << "the agent's tab names the file while the user decides";
  // Every write queued so far has ended once this one has.
  test::runTask(tabs->persist());
  const QList<varnel::BrowserTab> stored =
      test::runTask(live_.container().read(varnel::app::localStoreProvider)->loadTabs());
  QStringList storedUrls;
  for (const varnel::BrowserTab& tab : stored) storedUrls.append(tab.url);
  EXPECT_EQ(storedUrls, QStringList{projectUrl});
  ASSERT_TRUE(answerSheet(false));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tabs->state().tabs.size() == 1; }, test::kEventWaitMs));
  EXPECT_EQ(tabs->state().tabs.first().tabId, projectTab);
}

}  // namespace
