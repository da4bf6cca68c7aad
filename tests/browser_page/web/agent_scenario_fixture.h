#pragma once

#include "event_wait.h"
#include "fake_olvek_cloud.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "live_browser_page.h"
#include "person_pointer.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/surface_guard_rules.h"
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
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace test {

using varnel::browser::VarnelBrowser;
using namespace Qt::StringLiterals;

inline QList<QByteArray> plannerReply(const QString& json) {
  return {test::sseEvent(
              foundation::dumpJsonUtf8(foundation::Json{{"content", foundation::jsonString(json)}}), "token"),
          test::sseEvent("[DONE]")};
}

// The agent in the real browser page, with pages from local servers (another port is another site) and
// the fake Olvek cloud as the planner.
class AgentScenarioFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.isValid()); }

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

  // Types `text` into the reply box where the user types: key by key, or, for characters no key of the
  // test's keyboard gives, committed by the input method as a user's input method does.
  static QPlainTextEdit* typeReply(const QString& text) {
    auto* composer = qobject_cast<QPlainTextEdit*>(findShown(u"assistant-composer"_s));
    if (!composer) return nullptr;
    composer->setFocus();
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
      QTest::keyClicks(composer, text);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QApplication::sendEvent(composer, &commit);
    }
    return composer;
  }

  static bool click(const QString& name) { return pressOnceRead(name) != nullptr; }

  // A click on the shown button named `name` as a person makes it: what the agent shows takes one only once
  // it has been on screen half a second in the active window, from a pointer brought to it.
  static QAbstractButton* pressOnceRead(const QString& name) {
    if (auto* shown = findShown(name); shown && !shown->isActiveWindow()) {
      QApplication::setActiveWindow(shown->window());
      shown->window()->activateWindow();
      if (!QTest::qWaitForWindowActive(shown->window(), test::kEventWaitMs)) return nullptr;
    }
    QTest::qWait(varnel::browser::SurfaceGuardRules::kReadTime.count() + 100);
    auto* button = qobject_cast<QAbstractButton*>(findShown(name));
    if (button) test::clickAsAPerson(button);
    return button;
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
    if (!pressOnceRead(allow ? u"assistant-permission-allow"_s : u"assistant-permission-deny"_s))
      return false;
    return QTest::qWaitFor([] { return findShown(u"assistant-permission-sheet"_s) == nullptr; },
                           test::kEventWaitMs);
  }

  // A file that can run code is kept only once the user also chose "Download" on "Download this file?".
  static bool keepRunnable() {
    if (!QTest::qWaitFor([] { return findShown(u"dangerous-download-dialog-confirm"_s) != nullptr; },
                         test::kEventWaitMs))
      return false;
    if (!pressOnceRead(u"dangerous-download-dialog-confirm"_s)) return false;
    return QTest::qWaitFor([] { return findShown(u"dangerous-download-dialog"_s) == nullptr; },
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
    if (!pressOnceRead(u"assistant-permission-allow"_s)) return false;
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

}  // namespace test
