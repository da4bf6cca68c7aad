/*
 * Drives the browser page over fake webview hosts to check its developer tools: the dock opening
 * and closing beside the page, the console running a script, and questions and scripts leaving
 * through the page. The tests share the fixture's page and container. They change the chrome state
 * by key, menu entry or notifier, let pending events settle, and then look at the dock that
 * follows from it. The fake hosts answer script calls from `replies` and record them in `calls`,
 * so a reply has to be set before the script runs.
 */
#include "browser_page_fixture.h"
#include "event_wait.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/devtools/console_panel.h"
#include "varnel/devtools/devtools_tab_strip.h"
#include "varnel/devtools/devtools_tabs.h"
#include "varnel/devtools/devtools_workspace.h"
#include "varnel/devtools/sources_panel.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace test {

namespace {

using varnel::devtools::ConsolePanel;
using varnel::devtools::DevToolsTabButton;

// Only `openAiDraft` leaves a trace. A question that came in through another entry would leave
// `drafts` empty and fail the comparison.
class RecordingDrafts final : public varnel::browser::AssistantEntry {
 public:
  void openAi() override {}
  void openMobileAi() override {}
  void askAi(const QString&, const QString&) override {}
  void askAboutSelection(const QString&, const QString&, const QString&) override {}
  void openAiDraft(const QString& text) override { drafts.append(text); }

  QStringList drafts;
};

class DeveloperToolsTest : public BrowserPageTest {
 protected:
  varnel::app::UiChromeNotifier& chrome() { return *container_.read(varnel::app::uiChromeProvider); }
  // Null while the developer tools are closed, so ask again after each toggle instead of keeping
  // the pointer.
  varnel::devtools::DevToolsDock* dock() { return page_->devTools()->dock(); }
};

TEST_F(DeveloperToolsTest, KeysAndTheMenuEntryToggleTheDockAroundTheSamePageArea) {
  auto& page = start(std::nullopt, 1280);
  browse(QStringLiteral("a.example"));
  QWidget* shown = page.currentPage();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(dock(), nullptr);

  key(QKeySequence(Qt::Key_F12));
  EXPECT_TRUE(chrome().state().devToolsOpen);
  ASSERT_NE(dock(), nullptr);
  EXPECT_EQ(page.currentPage(), shown) << "the page keeps its view";
  // The two heights add up to the whole, so the dock takes its room from the page area and does
  // not cover it.
  EXPECT_EQ(page.devTools()->content()->height() + dock()->height(), page.devTools()->height());

  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  EXPECT_FALSE(chrome().state().devToolsOpen);
  // The chrome state changes with the key itself; the dock is looked for only after pending events
  // have run.
  FakeWebviewHosts::settle();
  EXPECT_EQ(dock(), nullptr);
  page.handoffs().menu->openDeveloperTools();
  FakeWebviewHosts::settle();
  EXPECT_TRUE(chrome().state().devToolsOpen);
  EXPECT_EQ(page.currentPage(), shown);
  int reloads = 0;
  // Counts over all views, so a second view built for the same page would show up here through its
  // own load.
  for (const auto& call : hosts_.calls)
    reloads += call.method == u"reload" || call.method == u"loadUrl" ? 1 : 0;
  EXPECT_EQ(reloads, 1) << "only the first load; opening and closing the dock loads nothing";
}

TEST_F(DeveloperToolsTest, TabsGoThroughTheBrowsersChromeStateAndTheConsoleRunsInThePageWorld) {
  start(std::nullopt, 1280);
  const auto view = browse(QStringLiteral("a.example"));
  chrome().toggleDevTools();
  FakeWebviewHosts::settle();
  dock()->tabStrip()->tab(varnel::devtools::kConsoleTab)->click();
  FakeWebviewHosts::settle();
  EXPECT_EQ(chrome().state().devToolsTabIndex, varnel::devtools::kConsoleTab);
  auto* console = qobject_cast<ConsolePanel*>(dock()->panel());
  ASSERT_NE(console, nullptr);

  hosts_.replies[QStringLiteral("executeScriptInPageWorld")] =
      engine::EncodableValue(QStringLiteral("{\"n\":2}"));
  console->input()->setText(QStringLiteral("window.counter"));
  QTest::keyClick(console->input(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !console->running(); }, test::kEventWaitMs));
  FakeWebviewHosts::settle();
  ASSERT_EQ(console->log().entries().size(), 2);
  EXPECT_EQ(console->log().entries().back()->text, "{n: 2}");
  bool ranInPage = false;
  // The last matching call decides, and with no such call `ranInPage` stays false.
  for (const auto& call : hosts_.calls) {
    if (call.view == view && call.method == u"executeScriptInPageWorld") {
      ranInPage = call.arguments == engine::EncodableValue(QStringLiteral("window.counter"));
    }
  }
  EXPECT_TRUE(ranInPage);

  // Another address is another page: the console starts over.
  const QPointer<QWidget> before = dock()->panel();
  browse(QStringLiteral("b.example"));
  FakeWebviewHosts::settle();
  // A QPointer turns null when its widget is destroyed, so this tells a deleted panel from a
  // hidden one.
  EXPECT_TRUE(before.isNull());
  EXPECT_TRUE(qobject_cast<ConsolePanel*>(dock()->panel())->log().entries().isEmpty());
}

TEST_F(DeveloperToolsTest, QuestionsGoToTheAssistantAsDraftsAndScriptsNeedAView) {
  auto& page = start(std::nullopt, 1280);
  auto drafts = std::make_shared<RecordingDrafts>();
  // A copy with only the assistant exchanged, so the page keeps its other handoffs.
  auto handoffs = page.handoffs();
  handoffs.assistant = drafts;
  page.setHandoffs(handoffs);
  chrome().toggleDevTools();
  FakeWebviewHosts::settle();
  dock()->findChild<QAbstractButton*>("devtools-ai-assist")->click();
  EXPECT_EQ(drafts->drafts, (QStringList{"Help me inspect and debug the current page."}));

  EXPECT_EQ(runTask(page.evaluateJsOnTab(QStringLiteral("no-such-tab"), QStringLiteral("1"))), std::nullopt);
  const QString tab = active().tabId;
  browse(QStringLiteral("a.example"));
  // The reply is JSON text already and comes back unchanged, so a string keeps its quotes.
  hosts_.replies[QStringLiteral("executeScript")] = engine::EncodableValue(QStringLiteral("\"text\""));
  EXPECT_EQ(runTask(page.evaluateJsOnTab(tab, QStringLiteral("document.title"))), "\"text\"");
  hosts_.replies[QStringLiteral("executeScript")] =
      engine::EncodableValue(QStringLiteral("{\"a\":[1,\"b\"]}"));
  EXPECT_EQ(runTask(page.evaluateJsOnTab(tab, QStringLiteral("({a: [1, 'b']})"))), "{\"a\":[1,\"b\"]}");
  // An empty reply from a view reads "null", which keeps it apart from the `nullopt` of a tab
  // without a view.
  hosts_.replies[QStringLiteral("executeScript")] = engine::EncodableValue();
  EXPECT_EQ(runTask(page.evaluateJsOnTab(tab, QStringLiteral("undefined"))), "null");
}

}  // namespace

}  // namespace test
