#include "fake_page.h"
#include "foundation/json.h"
#include "varnel/devtools/ai_panel.h"
#include "varnel/devtools/application_panel.h"
#include "varnel/devtools/console_entry_view.h"
#include "varnel/devtools/console_panel.h"
#include "varnel/devtools/devtools_button.h"
#include "varnel/devtools/network_panel.h"
#include "varnel/devtools/performance_panel.h"
#include "varnel/devtools/sources_panel.h"
#include "varnel_design/kit/icon_button.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace varnel::devtools;

QString panelAnswerText(const char* json) { return foundation::dumpJson(foundation::Json::parse(json)); }

template <typename Panel>
Panel& shown(std::unique_ptr<Panel>& panel, QSize size = {900, 500}) {
  panel->resize(size);
  panel->show();
  test::FakePage::settle();
  return *panel;
}

QStringList lineTexts(const ConsolePanel& panel) {
  QStringList texts;
  for (ConsoleEntryView* view : panel.shownEntries())
    texts.append(view->message()->level + u' ' + view->message()->text);
  return texts;
}

void type(QLineEdit* field, const QString& text) {
  field->setText(text);
  QTest::keyClick(field, Qt::Key_Return);
  test::FakePage::settle();
}

TEST(ConsolePanelTest, JavaScriptRunsInThePageWorldAndItsAnswerIsShownAsText) {
  test::FakePage page;
  auto holder = std::make_unique<ConsolePanel>(ConsoleMessages{}, page.services());
  auto& panel = shown(holder);
  EXPECT_EQ(panel.shownNote(), "Console is ready.\nPage messages will appear here.");
  type(panel.input(), QStringLiteral("   "));
  EXPECT_TRUE(page.calls.isEmpty());
  EXPECT_EQ(panel.input()->text(), "   ") << "a blank command is not cleared";

  type(panel.input(), QStringLiteral("  window.answer  "));
  EXPECT_EQ(page.pageWorldScripts, (QStringList{"window.answer"}));
  EXPECT_TRUE(panel.input()->text().isEmpty());
  EXPECT_FALSE(panel.input()->isEnabled());
  EXPECT_TRUE(panel.sendButton()->isHidden());
  panel.input()->setText(QStringLiteral("second"));
  panel.submit();
  EXPECT_EQ(page.calls.size(), 1) << "nothing runs while an evaluation is in flight";

  ASSERT_TRUE(page.answer(QStringLiteral("window.answer"), QStringLiteral("{a: 1}")));
  EXPECT_TRUE(panel.input()->isEnabled());
  panel.input()->clear();
  QApplication::setActiveWindow(&panel);
  panel.input()->setFocus();
  type(panel.input(), QStringLiteral("typed"));
  EXPECT_FALSE(panel.input()->hasFocus());
  ASSERT_TRUE(page.answer(QStringLiteral("typed"), QStringLiteral("1")));
  EXPECT_TRUE(panel.input()->hasFocus()) << "the next command is typed without a click";
  panel.input()->clear();
  type(panel.input(), QStringLiteral("undefined"));
  ASSERT_TRUE(page.answer(QStringLiteral("undefined"), std::nullopt));
  type(panel.input(), QStringLiteral("boom()"));
  ASSERT_TRUE(page.answer(QStringLiteral("boom()"), QStringLiteral("Error: boom is not defined")));
  EXPECT_EQ(lineTexts(panel), (QStringList{"input > window.answer", "result {a: 1}", "input > typed",
                                           "result 1", "input > undefined", "result undefined",
                                           "input > boom()", "result Error: boom is not defined"}));
  panel.setLevelFilter(ConsoleLog::LevelFilter::errors);
  EXPECT_TRUE(lineTexts(panel).isEmpty()) << "a failure the page reported is a result line";
  EXPECT_EQ(panel.shownNote(), "No messages match this filter.");
  EXPECT_EQ(panel.levelMenu()->currentText(), "Errors");
}

TEST(ConsolePanelTest, AssistantModeHandsTheTextOverAndAnswersAfterThePanelWentAreDropped) {
  test::FakePage page;
  auto holder = std::make_unique<ConsolePanel>(ConsoleMessages{}, page.services());
  auto& panel = shown(holder);
  EXPECT_EQ(panel.modeToggle()->text(), "JS");
  EXPECT_EQ(panel.modeToggle()->toolTip(), "Switch to Ask Olvek");
  panel.modeToggle()->click();
  EXPECT_EQ(panel.modeToggle()->text(), "AI");
  EXPECT_EQ(panel.input()->placeholderText(), "Ask Olvek…");
  EXPECT_EQ(panel.sendButton()->toolTip(), "Ask Olvek");
  type(panel.input(), QStringLiteral(" why is this slow? "));
  EXPECT_EQ(page.drafts, (QStringList{"why is this slow?"}));
  EXPECT_TRUE(page.calls.isEmpty());
  EXPECT_TRUE(panel.log().entries().isEmpty());

  panel.setAssistantMode(false);
  type(panel.input(), QStringLiteral("1"));
  holder.reset();
  EXPECT_TRUE(page.answer(QStringLiteral("1"), QStringLiteral("1")));
}

TEST(ConsolePanelTest, BrowserMessagesWaitWhilePausedAndErrorsOfferTheAssistant) {
  test::FakePage page;
  const auto error = std::make_shared<const ConsoleMessage>(ConsoleMessage{"error", "Uncaught TypeError"});
  auto holder = std::make_unique<ConsolePanel>(ConsoleMessages{error}, page.services());
  auto& panel = shown(holder);
  ASSERT_EQ(panel.shownEntries().size(), 1);
  auto* ask = panel.shownEntries().front()->findChild<DevToolsButton*>("console-entry-ask");
  ASSERT_NE(ask, nullptr);
  ask->click();
  EXPECT_EQ(page.drafts, (QStringList{ConsoleEntryView::kErrorPrompt}));
  panel.shownEntries().front()->findChild<varnel::design::IconButton*>()->click();
  EXPECT_EQ(page.copied, (QStringList{"Uncaught TypeError"}));

  panel.pauseChip()->click();
  EXPECT_TRUE(panel.paused());
  const auto warn = std::make_shared<const ConsoleMessage>(ConsoleMessage{"warn", "Slow"});
  panel.setMessages({warn, error});
  EXPECT_EQ(panel.shownEntries().size(), 1);
  panel.pauseChip()->click();
  EXPECT_EQ(lineTexts(panel), (QStringList{"error Uncaught TypeError", "warn Slow"}));
  panel.findChild<QAbstractButton*>("console-clear")->click();
  panel.setMessages({warn, error});
  EXPECT_TRUE(panel.shownEntries().isEmpty()) << "cleared lines do not come back";
}

TEST(SourcesPanelTest, ListsResourcesAndShowsOnlyTheLatestPick) {
  test::FakePage page;
  auto holder = std::make_unique<SourcesPanel>(page.services().evaluateJs);
  auto& panel = shown(holder);
  EXPECT_FALSE(panel.refreshButton()->isEnabled());
  EXPECT_EQ(panel.viewerNote(), "Select a resource to view its source.");
  ASSERT_TRUE(page.answer(
      QStringLiteral("getEntriesByType('resource')"),
      panelAnswerText(R"J(["https://a.example/", "https://a.example/app.js", "https://b.example/x.css"])J")));
  ASSERT_EQ(panel.list()->count(), 3);
  EXPECT_EQ(panel.list()->item(1)->text(), "app.js");

  panel.loadFile(QStringLiteral("https://a.example/app.js"));
  panel.loadFile(QStringLiteral("https://b.example/x.css"));
  test::FakePage::settle();
  ASSERT_EQ(page.pending().size(), 2);
  EXPECT_TRUE(page.pending().front()->script.endsWith(R"J(("https://a.example/app.js"))J"));
  ASSERT_TRUE(page.answer(QStringLiteral("x.css"),
                          panelAnswerText(R"J({"ok": false, "error": "Failed to fetch"})J")));
  ASSERT_TRUE(page.answer(QStringLiteral("app.js"),
                          panelAnswerText(R"J({"ok": true, "status": 200, "body": "var a;"})J")));
  EXPECT_EQ(panel.selectedUrl(), "https://b.example/x.css");
  EXPECT_TRUE(
      panel.viewerNote().startsWith("This source could not be read from the page.\nFailed to fetch\n\n"));
  EXPECT_TRUE(panel.list()->item(2)->isSelected());

  panel.loadFile(QStringLiteral("https://a.example/app.js"));
  ASSERT_TRUE(
      page.answer(QStringLiteral("app.js"), panelAnswerText(R"J({"ok": true, "status": 404, "body": ""})J")));
  EXPECT_EQ(panel.viewerNote(), "(empty response)");
  panel.loadFile(QStringLiteral("https://a.example/app.js"));
  ASSERT_TRUE(page.answer(QStringLiteral("app.js"),
                          panelAnswerText(R"J({"ok": true, "status": 200, "body": "var a;"})J")));
  EXPECT_EQ(panel.viewer()->toPlainText(), "var a;");
  EXPECT_TRUE(panel.viewerNote().isEmpty());
}

TEST(SourcesPanelTest, NoTabMeansNoSourcesAndAFailureKeepsTheList) {
  test::FakePage page;
  auto holder = std::make_unique<SourcesPanel>(page.services().evaluateJs);
  auto& panel = shown(holder, {500, 500});
  ASSERT_TRUE(page.answer(QStringLiteral("resource"), std::nullopt));
  EXPECT_EQ(panel.listNoteShown(), "No sources reported for this page.");
  panel.fetchList();
  ASSERT_TRUE(page.answer(QStringLiteral("resource"), panelAnswerText(R"J(["https://a.example/"])J")));
  panel.fetchList();
  ASSERT_TRUE(page.answer(QStringLiteral("resource"), QStringLiteral("Error: The page changed.")));
  EXPECT_EQ(panel.listNote(), "Error: The page changed.");
  EXPECT_EQ(panel.list()->count(), 1) << "the earlier list stays and is shown";
  EXPECT_TRUE(panel.listNoteShown().isEmpty());
}

TEST(ApplicationPanelTest, StorageSectionsCountsAndTheEstimate) {
  test::FakePage page;
  auto holder = std::make_unique<ApplicationPanel>(page.services());
  auto& panel = shown(holder);
  EXPECT_FALSE(panel.refreshButton()->isEnabled());
  ASSERT_TRUE(page.answer(
      QStringLiteral("sessionStorage"),
      panelAnswerText(
          R"J({"local": [], "session": [["s", "1"]], "cookies": [["a", "1"], ["b", ""], ["c", "=2"]]})J")));
  EXPECT_TRUE(panel.refreshButton()->isEnabled()) << "only the storage script holds the button";
  EXPECT_EQ(panel.shownNote(), "Local Storage is empty for this page.");
  EXPECT_EQ(panel.navTile(ApplicationPanel::kLocal)->countText(), "0");
  EXPECT_EQ(panel.navTile(ApplicationPanel::kCookies)->countText(), "3");
  EXPECT_TRUE(panel.navTile(ApplicationPanel::kEstimate)->countText().isEmpty());
  ASSERT_TRUE(
      page.answer(QStringLiteral("estimate"), panelAnswerText(R"J({"usage": 2048, "quota": 1048576})J")));
  panel.selectSection(ApplicationPanel::kEstimate);
  EXPECT_EQ(panel.estimate(), "2.0 KB used of 1.0 MB available to this origin");

  panel.navTile(ApplicationPanel::kCookies)->click();
  QStringList values;
  for (QLabel* label : panel.findChildren<QLabel*>("devtools-storage-value")) values.append(label->text());
  EXPECT_EQ(values, (QStringList{"1", "(empty value)", "=2"}));
  auto copies = panel.findChildren<varnel::design::IconButton*>("devtools-storage-copy");
  ASSERT_EQ(copies.size(), 3);
  copies[1]->click();
  EXPECT_EQ(page.copied, (QStringList{""})) << "an empty value copies as empty text";
}

// A long token breaks inside its card, and what the user selects and copies of it is the token itself.
TEST(ApplicationPanelTest, ALongValueCopiedByTheKeysIsTheValueItself) {
  const QString token =
      QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2lnbmF0dXJlLXBhcnQ");
  test::FakePage page;
  auto holder = std::make_unique<ApplicationPanel>(page.services());
  auto& panel = shown(holder);
  const QByteArray storage =
      R"J({"local": [["session_token", ")J" + token.toUtf8() + R"J("]], "session": [], "cookies": []})J";
  ASSERT_TRUE(page.answer(QStringLiteral("sessionStorage"), panelAnswerText(storage.constData())));
  panel.navTile(ApplicationPanel::kLocal)->click();
  auto* value = panel.findChild<QLabel*>("devtools-storage-value");
  ASSERT_NE(value, nullptr);
  ASSERT_NE(value->text(), token) << "the value is shown with places to break";
  for (QLabel* label : {value, panel.findChild<QLabel*>("devtools-storage-key")}) {
    QGuiApplication::clipboard()->clear();
    label->setFocus();
    label->setSelection(0, static_cast<int>(label->text().size()));
    QTest::keySequence(label, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), label == value ? token : QStringLiteral("session_token"));
  }
}

TEST(ApplicationPanelTest, WrongAnswersShowTheirSentenceAndNarrowPanelsUseChips) {
  test::FakePage page;
  auto holder = std::make_unique<ApplicationPanel>(page.services());
  auto& panel = shown(holder, {600, 400});
  EXPECT_FALSE(panel.isWide());
  ASSERT_TRUE(page.answer(QStringLiteral("sessionStorage"), std::nullopt));
  EXPECT_EQ(panel.shownNote(), "The page did not return storage data.");
  EXPECT_TRUE(page.pending().isEmpty()) << "no estimate is read without storage";
  panel.fetch();
  ASSERT_TRUE(page.answer(QStringLiteral("sessionStorage"),
                          QStringLiteral("Error: Access is denied for this document.")));
  EXPECT_EQ(panel.shownNote(), "Error: Access is denied for this document.");
  panel.fetch();
  ASSERT_TRUE(page.answer(QStringLiteral("sessionStorage"),
                          panelAnswerText(R"J({"local": [], "session": [], "cookies": []})J")));
  ASSERT_TRUE(page.answer(QStringLiteral("estimate"), panelAnswerText(R"J({"unsupported": true})J")));
  panel.chip(ApplicationPanel::kEstimate)->click();
  EXPECT_EQ(panel.section(), ApplicationPanel::kEstimate);
  EXPECT_TRUE(panel.shownNote().startsWith("navigator.storage.estimate() is not available on this engine"));
}

TEST(PerformancePanelTest, PhasesTotalAndHeapOrTheSentenceOfAWrongAnswer) {
  test::FakePage page;
  auto holder = std::make_unique<PerformancePanel>(page.services().evaluateJs);
  auto& panel = shown(holder);
  ASSERT_TRUE(page.answer(QStringLiteral("navigation"), std::nullopt));
  EXPECT_EQ(panel.error(), "The page did not return timing data.");
  panel.fetch();
  ASSERT_TRUE(page.answer(
      QStringLiteral("navigation"),
      panelAnswerText(R"J({"supported": true, "timing": {"dns": 0, "tcp": 0, "tls": -1, "ttfb": 2.25,
                            "download": 1, "dom": 0, "load": 85.6}})J")));
  EXPECT_EQ(panel.shownLines(),
            (QStringList{
                "Page load phases", "DNS lookup 0.0 ms", "TCP connect 0.0 ms", "Waiting (TTFB) 2.3 ms",
                "Content download 1.0 ms", "DOM processing 0.0 ms", "Total to load event: 86 ms",
                "JavaScript memory",
                "performance.memory is not exposed by this engine, so heap usage cannot be measured here."}));
  panel.fetch();
  ASSERT_TRUE(page.answer(QStringLiteral("navigation"), QStringLiteral("[1]")));
  EXPECT_EQ(panel.error(), "The page did not return timing data.");
  EXPECT_EQ(panel.phases().size(), 5) << "an unusable answer keeps the earlier phases";
}

TEST(NetworkPanelTest, EmptyAsTheBrowserLeavesItAndAGivenListFiltered) {
  auto holder = std::make_unique<NetworkPanel>(NetworkEvents{});
  auto& panel = shown(holder);
  EXPECT_EQ(panel.countLabel()->text(), "0");
  EXPECT_EQ(panel.shownNote(), "No page loads recorded yet.\nNavigate to a page to begin.");
  panel.filterField()->setText(QStringLiteral("x"));
  EXPECT_EQ(panel.shownNote(), "No page loads recorded yet.\nNavigate to a page to begin.");

  panel.filterField()->clear();
  panel.setEvents(
      {{"https://news.example/world/story.html"}, {"https://shop.example/"}, {"https://news.example"}});
  EXPECT_TRUE(panel.showsNotice());
  EXPECT_EQ(panel.countLabel()->text(), "3");
  EXPECT_EQ(panel.shownUrls().size(), 3);
  EXPECT_EQ(panel.findChildren<QWidget*>("devtools-network-host").size(), 3);
  panel.filterField()->setText(QStringLiteral("NEWS"));
  EXPECT_EQ(panel.shownUrls(),
            (QStringList{"https://news.example/world/story.html", "https://news.example"}));
  panel.filterField()->setText(QStringLiteral("nothing"));
  EXPECT_TRUE(panel.shownUrls().isEmpty());
  EXPECT_EQ(panel.shownNote(), "No page loads match this filter.");
  EXPECT_TRUE(panel.showsNotice());
  EXPECT_EQ(panel.countLabel()->text(), "3") << "the count is of the whole list";
}

TEST(DevToolsAiPanelTest, QuestionsAndSuggestionsBecomeDraftsAndTheListsAreOnlyCounted) {
  test::FakePage page;
  ConsoleMessages messages;
  for (const char* level : {"error", "error", "warn", "error"}) {
    messages.append(std::make_shared<const ConsoleMessage>(ConsoleMessage{level, "x"}));
  }
  auto holder = std::make_unique<DevToolsAiPanel>(messages, NetworkEvents{{"https://a.example/"}},
                                                  page.services().askAi);
  auto& panel = shown(holder);
  EXPECT_EQ(panel.errorCountText(), "3 console errors");
  EXPECT_EQ(panel.loadCountText(), "1 page load");

  panel.questionField()->setPlainText(QStringLiteral("   "));
  panel.askButton()->click();
  EXPECT_TRUE(page.drafts.isEmpty());
  EXPECT_EQ(panel.questionField()->toPlainText(), "   ");
  panel.questionField()->setPlainText(QStringLiteral("  Why does the menu jump?\n"));
  panel.askButton()->click();
  EXPECT_EQ(page.drafts, (QStringList{"Why does the menu jump?"}));
  EXPECT_TRUE(panel.questionField()->toPlainText().isEmpty());
  panel.questionField()->setPlainText(QStringLiteral("typed"));
  panel.suggestionButton(1)->click();
  EXPECT_TRUE(page.drafts.last().startsWith("Help me investigate a JavaScript error on the current page."));
  EXPECT_TRUE(panel.questionField()->toPlainText().isEmpty());
  panel.setLists({}, {});
  EXPECT_EQ(panel.errorCountText(), "0 console errors");
}

TEST(DevToolsAiPanelTest, TheColumnFillsTheWidthUpTo720AndStaysCentred) {
  test::FakePage page;
  auto holder = std::make_unique<DevToolsAiPanel>(ConsoleMessages{}, NetworkEvents{}, page.services().askAi);
  for (const int width : {1200, 600}) {
    auto& panel = shown(holder, {width, 500});
    const auto* column = panel.findChild<QWidget*>("devtools-ai-column");
    ASSERT_NE(column, nullptr);
    const int space = column->parentWidget()->width();
    EXPECT_EQ(column->width(), std::min(720, space - 32)) << width;
    EXPECT_EQ(column->x(), (space - column->width()) / 2) << width;
  }
}

}  // namespace
