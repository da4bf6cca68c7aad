/*
 * Drives a browser page through fake web-view hosts and checks how it reacts to what a web page or
 * the engine asks for: context menus, pop-ups, device permissions, files handed over by script and
 * risky downloads. Most tests call start(), take a view id from browse(), send engine messages for
 * that view through hosts_, and read the outcome from the page's widgets, the tab state or the
 * container's providers. Order matters, because a menu or a file question needs a user input
 * reported before the page's own message. The page answers asynchronously, so checks follow a
 * settle or a bounded wait. The bar widgets are also tested alone, without a page.
 */
#include "browser_page_fixture.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "shown_text.h"

#include "varnel/app/bookmark_notifier.h"
#include "varnel/browser/widgets/bookmark_bar.h"
#include "varnel/browser/widgets/context_menu_sheet.h"
#include "varnel/browser/widgets/page_question_sheet.h"
#include "varnel/browser/widgets/popup_blocked_bar.h"
#include "varnel/security/popup_permissions.h"
#include "varnel/security/site_permissions.h"
#include "varnel/services/download_notifier.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/persistent_message.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_platform/clipboard.h"
#include "varnel_platform/fake_clipboard.h"

#include "foundation/async/spawn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QToolButton>

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using test::BrowserPageTest;
using test::FakeWebviewHosts;
using test::runTask;
using varnel::browser::PageQuestionSheet;

// Shared base of the tests here. It turns short calls into the messages an engine would send for
// one view, and finds and presses the widgets that the page puts up in reply.
class PageInteractionTest : public BrowserPageTest {
 protected:
  // The override is set in the constructor, so it is in place before a test body calls start() and
  // the page can ask for a clipboard. The provider hands out the same object as clipboard_, which
  // lets a test read back what the page copied.
  PageInteractionTest() {
    container_.overrideWith(
        varnel::platform::clipboardProvider,
        [this](foundation::Ref&) -> std::shared_ptr<varnel::platform::Clipboard> { return clipboard_; });
  }

  // The kind entry tells the events apart, and the other keys depend on it: a popup also carries
  // url and userGesture, while contextInput and userInput carry nothing more.
  void event(std::int64_t view, EncodableMap value) {
    hosts_.send(view, QStringLiteral("browserEvent"), EncodableValue(std::move(value)));
  }
  // Stands for the user's own right click as the engine sees it. A link or image report opens a
  // menu only after this, and one call is good for one report.
  void contextInput(std::int64_t view) {
    event(view, {{EncodableValue("kind"), EncodableValue("contextInput")}});
  }
  // What the page bridge posts: the report's JSON text, as the shim sends it on.
  void post(std::int64_t view, const QString& json) {
    // The report is encoded twice: its text becomes a JSON string, and dump() adds the quotes and
    // escapes. So {"type":"link"} travels as "{\"type\":\"link\"}", and the receiver has to decode
    // a string first and the object inside it second.
    hosts_.send(view, QStringLiteral("webMessageReceived"),
                EncodableValue(QString::fromStdString(nlohmann::ordered_json(json.toStdString()).dump())));
  }
  // The gesture flag is what separates a pop-up the user asked for from one the page opened by
  // itself; the latter is blocked and counted until pop-ups are allowed.
  void popup(std::int64_t view, const QString& url, bool gesture) {
    event(view, {{EncodableValue("kind"), EncodableValue("popup")},
                 {EncodableValue("url"), EncodableValue(url)},
                 {EncodableValue("userGesture"), EncodableValue(gesture)}});
    // Gives the event loop real time before settling, so that callers can check the tab count or
    // the message right after the call. Tabs that may take longer to open are still waited for by
    // the caller.
    QTest::qWait(20);
    FakeWebviewHosts::settle();
  }
  // Text of the message now on show, or an empty string when there is none, so a test can compare
  // against QString() to prove silence.
  QString message() { return page_->messages()->queue().current().value_or(QString()); }

  // Waits for a visible child of type T with this object name and returns null when the time runs
  // out. A test that expects no dialog should pass a short waitMs, since the full default would be
  // spent each time.
  template <typename T = QMessageBox>
  T* dialog(const QString& key, int waitMs = test::kEventWaitMs) {
    // The search is repeated on each poll because the dialog may not exist yet at the first look.
    // The result of the wait is dropped on purpose: the return line judges the last widget found
    // by itself.
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          found = page_->findChild<T*>(key);
          return found && found->isVisible();
        },
        waitMs);
    return found && found->isVisible() ? found : nullptr;
  }
  // Clicks a button by object name and lets the consequences run. The assertion inside returns
  // from this helper only, so after a missing button the calling test is marked as failed but goes
  // on.
  void press(QWidget* box, const QString& button) {
    auto* target = box->findChild<QAbstractButton*>(button);
    ASSERT_NE(target, nullptr) << button.toStdString();
    target->click();
    // Settles on both sides of the wait: the first pass delivers what the click caused directly,
    // the second what timers and deferred work added during the 20 ms.
    FakeWebviewHosts::settle();
    QTest::qWait(20);
    FakeWebviewHosts::settle();
  }

  // Shared ownership, because the provider returns a shared_ptr and the fixture keeps its own
  // reference to read from.
  std::shared_ptr<varnel::platform::FakeClipboard> clipboard_ =
      std::make_shared<varnel::platform::FakeClipboard>();
};

const QString kLinkReport =
    QStringLiteral(R"({"type":"link","url":"https://b.test/next","title":"Next","x":1,"y":2})");

// Three ways a report must fail to open a menu surround the one that works: no input before it, an
// input already used up, and a tab that went to the background in between.
TEST_F(PageInteractionTest, OnlyARealContextInputOfTheActiveTabOpensOneMenu) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));

  post(view, kLinkReport);
  EXPECT_EQ(page_->contextMenu(), nullptr) << "a report a page script posted on its own";

  contextInput(view);
  post(view, kLinkReport);
  ASSERT_NE(page_->contextMenu(), nullptr);
  EXPECT_NE(page_->contextMenu()->row(QStringLiteral("Open in new tab")), nullptr);
  // Copying also closes the menu. The later checks rely on that, because a menu left open would
  // make the null checks below fail for the wrong reason.
  page_->contextMenu()->row(QStringLiteral("Copy link"))->click();
  FakeWebviewHosts::settle();
  EXPECT_EQ(clipboard_->text(), QStringLiteral("https://b.test/next"));
  EXPECT_EQ(message(), QStringLiteral("Link copied"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return page_->contextMenu() == nullptr; }, test::kEventWaitMs));

  // No new contextInput() comes before this report. The first report consumed the click, so a page
  // cannot reopen the menu by repeating itself.
  post(view, kLinkReport);
  EXPECT_EQ(page_->contextMenu(), nullptr) << "a second report of one right click";

  // The input was in this view, but the tab went to the background before its page reported.
  contextInput(view);
  // The new tab comes to the front between the input and the report, so the tab has to be checked
  // when the report arrives and not only when the click was seen.
  newTab();
  FakeWebviewHosts::settle();
  post(view, kLinkReport);
  EXPECT_EQ(page_->contextMenu(), nullptr);
}

// In a window too short for every entry, the link's and the image's sheets stand inside the window and
// scroll: each entry, the last too, can be brought inside the sheet.
TEST_F(PageInteractionTest, TheLinkAndImageSheetsFitAShortWindowAndScrollToEveryEntry) {
  start();
  // 330 pixels of height are meant to be too few for the five or more entries, which forces the
  // sheet to scroll. The size is set before the menu opens, so the sheet is laid out for the short
  // window from the start.
  page_->resize(900, 330);
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  const QString reports[] = {
      kLinkReport,
      QStringLiteral(
          R"({"type":"image","imageUrl":"https://a.test/i.png","url":"https://a.test/i.png","title":"A picture"})")};
  for (const QString& report : reports) {
    SCOPED_TRACE(report.toStdString());
    contextInput(view);
    post(view, report);
    ASSERT_NE(page_->contextMenu(), nullptr);
    auto* sheet = page_->findChild<varnel::design::BottomSheet*>(QStringLiteral("context-menu-bottom-sheet"));
    ASSERT_NE(sheet, nullptr);
    // Geometry means something only once the sheet has fully arrived; while it is still coming in,
    // the panel could lie partly outside the window and fail the next check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->presence() == 1.0; }, test::kEventWaitMs));
    QWidget* panel = sheet->panel();
    EXPECT_TRUE(sheet->rect().contains(panel->geometry()));
    const QList<QAbstractButton*> rows = page_->contextMenu()->rows();
    ASSERT_GE(rows.size(), 5);
    for (QAbstractButton* row : rows) {
      // Climbs from the row to the panel and scrolls each scroll area on the way, so the test
      // holds wherever the scroll area sits and also if several are nested.
      for (QWidget* up = row->parentWidget(); up && up != panel; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(row, 0, 0);
      }
      // The row's corner is mapped into the panel's coordinates because its own geometry is
      // relative to its direct parent. The full rectangle must fit, so a row that is half cut off
      // fails.
      const QRect inPanel(row->mapTo(panel, QPoint()), row->size());
      EXPECT_TRUE(panel->rect().contains(inPanel)) << row->accessibleName().toStdString();
    }
    // The sheet has to be gone before the next report; otherwise the image round could find the
    // link's sheet under the same object name.
    sheet->dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page_->contextMenu() == nullptr; }, test::kEventWaitMs));
  }
}

// A link opened in a new tab lands directly after its opener and comes to the front. A link with
// another scheme still gets a menu, and the refusal comes when an entry is chosen.
TEST_F(PageInteractionTest, LinkActionsOpenBesideTheOpenerAndRefuseOtherSchemes) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  // Kept now because active() names the new tab after the click, and the position check needs the
  // old one.
  const QString opener = active().tabId;
  contextInput(view);
  post(view, kLinkReport);
  ASSERT_NE(page_->contextMenu(), nullptr);
  page_->contextMenu()->row(QStringLiteral("Open in new tab"))->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == 2; }, test::kEventWaitMs));
  ASSERT_EQ(tabs().state().tabs.size(), 2);
  EXPECT_EQ(active().url, QStringLiteral("https://b.test/next"));
  EXPECT_EQ(tabs().state().indexOf(active().tabId), tabs().state().indexOf(opener) + 1);

  // Back to the first tab, since a context input counts only for the tab in front and the new tab
  // took that place.
  tabs().switchTab(opener);
  FakeWebviewHosts::settle();
  contextInput(view);
  post(view, QStringLiteral("{\"type\":\"link\",\"url\":\"javascript:alert(1)\"}"));
  ASSERT_NE(page_->contextMenu(), nullptr);
  page_->contextMenu()->row(QStringLiteral("Open link"))->click();
  FakeWebviewHosts::settle();
  EXPECT_EQ(message(), QStringLiteral("Only HTTP and HTTPS links can open in a webpage tab."));
  // The refused link must leave the tab's address as it was, in addition to showing the message.
  EXPECT_EQ(active().url, QStringLiteral("https://a.test/"));
}

// Follows one page from blocked pop-ups to allowed ones, checking the bar at each stage: counted,
// folded away, then hidden.
TEST_F(PageInteractionTest, PopupsWithoutAGestureAreCountedUntilAllowed) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  popup(view, QStringLiteral("https://ads.test/win"), false);
  // The same address twice still counts as two attempts, which is why the bar reads "· 2".
  popup(view, QStringLiteral("https://ads.test/win"), false);
  EXPECT_EQ(tabs().state().tabs.size(), 1);
  ASSERT_TRUE(page_->popupBar()->isVisible());
  EXPECT_EQ(page_->popupBar()->text(), QStringLiteral("Pop-up blocked · 2"));

  // Dismissing folds the bar instead of removing it: the expand button takes over and the allow
  // button goes out of sight, so the choice can still be reached.
  page_->popupBar()->dismissButton()->click();
  FakeWebviewHosts::settle();
  EXPECT_TRUE(page_->popupBar()->expandButton()->isVisible());
  EXPECT_FALSE(page_->popupBar()->allowButton()->isVisible());

  // A gesture does not help a destination that is no web address. It gets a message and opens
  // nothing.
  popup(view, QStringLiteral("mailto:x@a.test"), true);
  EXPECT_EQ(message(), QStringLiteral("This popup destination is unavailable or blocked."));

  // The id is saved because allowing opens a tab in front, after which active() no longer means
  // the page that was blocked.
  const QString opener = active().tabId;
  // With false the choice is not checked beyond this tab; the test that passes true goes on to
  // check that it holds for another tab of the same site.
  runTask(page_->allowPopups(active(), false));
  FakeWebviewHosts::settle();
  EXPECT_FALSE(page_->popupBar()->isVisible());
  EXPECT_EQ(page_->blockedPopups(opener), 0);
  // The pop-up blocked last opens as the page is allowed, and the next one opens as it comes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(active().url, QStringLiteral("https://ads.test/win"));
  // Sent from the first view, although its tab is now behind the one just opened. The permission
  // follows the page that asks, so no gesture is needed and a third tab appears.
  popup(view, QStringLiteral("https://b.test/win"), false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == 3; }, test::kEventWaitMs));
  EXPECT_EQ(active().url, QStringLiteral("https://b.test/win"));
}

// Allowing pop-ups opens the one the page tried last, in a new tab in front, and says so; the choice is kept
// for the site. A download the page tried to start is the user's to ask for again, and a pop-up of a page
// the tab has since left opens nothing.
TEST_F(PageInteractionTest, AllowingPopupsOpensTheOneBlockedLast) {
  // One row of the table: what the page tried, where the tab went next, and what allowing must
  // open and say. A null in then means the tab stayed; a null in opened means no tab may appear.
  struct Case {
    const char* name;
    const char* site;
    std::vector<QString> popups;
    // Where the tab went after its page tried, if anywhere.
    const char* then;
    const char* opened;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"a page",
       "https://a.test/",
       {"https://a.test/win"},
       nullptr,
       "https://a.test/win",
       "Pop-ups allowed. The blocked pop-up opened in a new tab."},
      {"the last of two",
       "https://b.test/",
       {"https://b.test/one", "https://ads.test/two"},
       nullptr,
       "https://ads.test/two",
       "Pop-ups allowed. The blocked pop-up opened in a new tab."},
      {"a download",
       "https://c.test/",
       {"https://c.test/setup.exe"},
       nullptr,
       nullptr,
       "Pop-ups allowed. Tap the download button again."},
      {"from a page the tab left",
       "https://d.test/",
       {"https://d.test/win"},
       "https://e.test/",
       nullptr,
       "Pop-ups allowed."},
  };
  start();
  // The choices are saved in the user's own store, which outlives the test.
  const auto popups = container_.read(varnel::security::popupPermissionsProvider);
  // Runs at scope exit, also when an assertion returns early, so a failed case does not leave its
  // sites allowed for later runs.
  const auto forget = qScopeGuard([popups] { runTask(popups->clear()); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a tab of its own, so its count of blocked pop-ups starts at zero, and a site
    // of its own, so an earlier case's permission does not let its pop-ups through.
    newTab();
    const std::int64_t view = browse(QString::fromLatin1(c.site));
    hosts_.load(view, QString::fromLatin1(c.site), QStringLiteral("Site"));
    for (const QString& url : c.popups) popup(view, url, false);
    ASSERT_EQ(page_->blockedPopups(active().tabId), static_cast<int>(c.popups.size()));
    // Leaving the page happens after the count was checked: the attempts were recorded, yet
    // allowing must not open a pop-up that belongs to a page no longer there.
    if (c.then) {
      browse(QString::fromLatin1(c.then));
      hosts_.load(view, QString::fromLatin1(c.then), QStringLiteral("Then"));
    }
    const QString opener = active().tabId;
    const qsizetype before = tabs().state().tabs.size();
    // Clears the message of the round before. The first two cases expect the same sentence, so a
    // leftover one would let the second pass without saying anything.
    page_->messages()->queue().dismissCurrent();
    runTask(page_->allowPopups(active(), true));
    FakeWebviewHosts::settle();
    EXPECT_EQ(page_->blockedPopups(opener), 0);
    EXPECT_EQ(message(), QString::fromLatin1(c.said));
    if (c.opened) {
      ASSERT_EQ(tabs().state().tabs.size(), before + 1);
      EXPECT_EQ(active().url, QString::fromLatin1(c.opened));
      // The new tab must also remember which tab it came from, beyond just being in front.
      EXPECT_EQ(tabs().state().openerTabIds.value(active().tabId), opener);
    } else {
      EXPECT_EQ(tabs().state().tabs.size(), before);
      EXPECT_EQ(active().tabId, opener);
    }
  }
  // Kept for the site, beyond the tab that asked.
  EXPECT_TRUE(popups->allows(QStringLiteral("another"), QStringLiteral("https://a.test/later"), false));
}

// With a gesture nothing is blocked as a pop-up, but the destination still decides: a blank page
// is refused, an archive becomes a download and a web page becomes a tab.
TEST_F(PageInteractionTest, PopupsWithAGestureOpenBySchemeDestinationAndPrivacy) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  popup(view, QStringLiteral("about:blank"), true);
  EXPECT_EQ(message(), QStringLiteral("Only HTTP and HTTPS links can open in a webpage tab."));
  popup(view, QStringLiteral("https://a.test/files/setup.zip"), true);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !container_.read(varnel::services::downloadProvider)->manager().items().isEmpty(); },
      test::kEventWaitMs));
  EXPECT_EQ(tabs().state().tabs.size(), 1) << "a download link becomes a download, not a tab";

  // Opens a private tab to pop up from. The tab that results must be private as well, or the visit
  // would leave the private session.
  varnel::browser::NewTab hidden;
  hidden.isPrivate = true;
  newTab(hidden);
  const std::int64_t privateView = browse(QStringLiteral("https://c.test/"));
  popup(privateView, QStringLiteral("https://d.test/"), true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return active().url == u"https://d.test/"; }, test::kEventWaitMs));
  EXPECT_TRUE(active().isPrivate);
}

TEST_F(PageInteractionTest, PopupBarOffersOnlyThisVisitInPrivateTabs) {
  // Built without a page and with an empty argument, since only the texts are checked and no
  // button is pressed.
  varnel::browser::PopupBlockedBar bar({});
  // A count of 1 shows no number and the private flag offers only this visit. The second call
  // changes both, to 3 and not private, which gives "· 3" and the lasting choice.
  bar.setInputs({1, false, true, QStringLiteral("t1"), 1});
  EXPECT_EQ(bar.text(), QStringLiteral("Pop-up blocked"));
  EXPECT_EQ(bar.allowButton()->text(), QStringLiteral("Allow this visit"));
  bar.setInputs({3, false, false, QStringLiteral("t1"), 1});
  EXPECT_EQ(bar.text(), QStringLiteral("Pop-up blocked · 3"));
  EXPECT_EQ(bar.allowButton()->text(), QStringLiteral("Always show"));
}

// Adds the engine's side of a permission question: ask() sends it and answers collects the replies
// in the order they come.
class PermissionTest : public PageInteractionTest {
 protected:
  // Asks as the web-view host does; the answer lands in `answers`.
  void ask(std::int64_t view, const QString& origin, int kind, bool userInitiated = true) {
    // The channel name ends in the view's id, so the question reaches the handler of that one
    // view.
    engine::MethodChannel channel(QStringLiteral("io.kel.webview.win/") + QString::number(view),
                                  hosts_.hostMessenger());
    EncodableMap question{{EncodableValue("url"), EncodableValue(origin)},
                          {EncodableValue("permissionKind"), EncodableValue(kind)},
                          {EncodableValue("isUserInitiated"), EncodableValue(userInitiated)}};
    // The reply may come long after this call, once the user has pressed a button, so callers wait
    // on answers. A reply that holds no boolean is recorded as a no.
    channel.invokeMethod(
        QStringLiteral("permissionRequested"), EncodableValue(question),
        [this](engine::MethodReply reply) { answers.push_back(reply.value.toBool().value_or(false)); });
    FakeWebviewHosts::settle();
  }
  varnel::security::SitePermissions& permissions() {
    return *container_.read(varnel::security::sitePermissionsProvider);
  }
  // Its size matters as much as its content: an unchanged size means the question is still open.
  std::vector<bool> answers;
};

// Goes through a grant's whole life: asked, stored under its name, revoked, then asked for again.
TEST_F(PermissionTest, AnHttpsCameraRequestAsksAndGrantsOnce) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/page"));
  hosts_.load(view, QStringLiteral("https://a.test/page"), QStringLiteral("A"));
  // Kind 2 is the one that the dialog and the stored grant both call camera.
  ask(view, QStringLiteral("https://a.test/"), 2);
  QMessageBox* box = dialog(QStringLiteral("site-permission-dialog"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("Allow camera?"));
  EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("https://a.test requests camera access")));
  press(box, QStringLiteral("site-permission-dialog-yes"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, test::kEventWaitMs));
  EXPECT_EQ(answers, std::vector<bool>{true});
  ASSERT_EQ(permissions().grants().size(), 1);
  EXPECT_EQ(permissions().grants().first().name, QStringLiteral("camera"));

  // Revoking the last grant of the pair makes the engine forget its answer too.
  permissions().revoke(permissions().grants().first());
  FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("resetPermission")).size(), 1u);
  // After the revoke the same request is turned down without a dialog. The list of answers grows
  // to {true, false}, which shows that the page got a reply and was not left waiting.
  ask(view, QStringLiteral("https://a.test/"), 2);
  EXPECT_EQ(page_->findChild<QMessageBox*>(QStringLiteral("site-permission-dialog")), nullptr);
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

// Two requests that must end in a no: one from a plain HTTP page, which gets no dialog at all, and
// one whose tab is left while the dialog is up.
TEST_F(PermissionTest, PlainHttpAndTabSwitchesAnswerNo) {
  start();
  const std::int64_t plain = browse(QStringLiteral("http://a.test/"));
  hosts_.load(plain, QStringLiteral("http://a.test/"), QStringLiteral("A"));
  ask(plain, QStringLiteral("http://a.test/"), 2);
  EXPECT_EQ(page_->findChild<QMessageBox*>(QStringLiteral("site-permission-dialog")), nullptr);
  EXPECT_EQ(answers, std::vector<bool>{false});

  const std::int64_t secure = browse(QStringLiteral("https://b.test/"));
  hosts_.load(secure, QStringLiteral("https://b.test/"), QStringLiteral("B"));
  ask(secure, QStringLiteral("https://b.test/"), 3);
  QMessageBox* box = dialog(QStringLiteral("site-permission-dialog"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("Allow geoLocation?"));
  // The tab goes to the background before Yes is pressed. The answer is still no and nothing is
  // stored, so the tab's state at the moment of answering outweighs the button.
  newTab();
  FakeWebviewHosts::settle();
  press(box, QStringLiteral("site-permission-dialog-yes"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_TRUE(permissions().grants().isEmpty());
}

// A page downloading file after file on its own has not been asked by anyone: the question is put
// all the same, to the tab in front only, and its answer is never kept as a site permission.
TEST_F(PermissionTest, APageDownloadingOnItsOwnIsAskedAboutFromTheTabInFront) {
  constexpr int kMultipleAutomaticDownloads = 7;
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/page"));
  hosts_.load(view, QStringLiteral("https://a.test/page"), QStringLiteral("A"));
  // Yes comes first, so the second round also proves that it was not remembered: a stored
  // permission would answer without a dialog, and dialog() would return null.
  for (const bool allow : {true, false}) {
    ask(view, QStringLiteral("https://a.test"), kMultipleAutomaticDownloads, false);
    QMessageBox* box = dialog(QStringLiteral("automatic-downloads-dialog"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Download multiple files?"));
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("a.test is downloading file after file")));
    press(box, allow ? QStringLiteral("automatic-downloads-dialog-yes")
                     : QStringLiteral("automatic-downloads-dialog-no"));
    FakeWebviewHosts::settle();
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_TRUE(permissions().grants().isEmpty());

  // A page behind another tab gets no question.
  newTab();
  FakeWebviewHosts::settle();
  ask(view, QStringLiteral("https://a.test"), kMultipleAutomaticDownloads, false);
  EXPECT_EQ(page_->findChild<QMessageBox*>(QStringLiteral("automatic-downloads-dialog")), nullptr);
  // The background page still gets its reply, a third entry that is no, even though nobody was
  // asked.
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
}

// Adds what a page needs to hand over a file by message, and ways to tell whether the question
// about it came, stayed away or closed.
class PageFileTest : public PageInteractionTest {
 protected:
  // Builds a file of the given size from the letter x, in base64: 3 bytes become "eHh4". The name
  // is put into the JSON as it stands, so it must not contain quotes or backslashes.
  static QString fileMessage(qsizetype bytes, const QString& name = QStringLiteral("a:b.txt")) {
    return QStringLiteral(
               R"({"type":"blob_download","dataUrl":"data:text/plain;base64,%1","suggestedFileName":"%2"})")
        .arg(QString::fromLatin1(QByteArray(bytes, 'x').toBase64()), name);
  }
  varnel::services::DownloadNotifier& downloads() {
    return *container_.read(varnel::services::downloadProvider);
  }
  // A click, key or touch of the user's in the view, as the engine reports it.
  void userInput(std::int64_t view) { event(view, {{EncodableValue("kind"), EncodableValue("userInput")}}); }
  // The question over the page, once it is up; null when none comes.
  PageQuestionSheet* question(int waitMs = test::kEventWaitMs) {
    // Returns the sheet only while it is both visible and open, so one that is closing but still
    // on screen counts as gone. With waitMs at 0 it looks once and does not wait.
    PageQuestionSheet* found = nullptr;
    const auto up = [&] {
      found = page_->findChild<PageQuestionSheet*>(QStringLiteral("page-file-dialog"));
      return found && found->isVisible() && found->isOpen();
    };
    if (waitMs > 0) (void)QTest::qWaitFor(up, waitMs);
    return up() ? found : nullptr;
  }
  // Posts `count` files and lets them arrive; true when none of them asked.
  bool ignored(std::int64_t view, int count = 3) {
    // Several files in a row, so that a page cannot get through by trying again. The 50 ms give a
    // question time to appear, as its absence can only be judged after a while.
    for (int i = 0; i < count; ++i) post(view, fileMessage(3));
    QTest::qWait(50);
    FakeWebviewHosts::settle();
    return question(0) == nullptr;
  }
  // Keys go to whatever holds the focus, as they would for a real user, so these tests also depend
  // on the question having taken the focus.
  void sendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    FakeWebviewHosts::settle();
  }
  bool gone() {
    return QTest::qWaitFor([&] { return question(0) == nullptr; }, test::kEventWaitMs);
  }
};

// Checks both sides of the size limit, the focus, the rule of one question at a time, and the name
// under which the file is recorded.
TEST_F(PageFileTest, TheLargestFileAsksAndIsSavedUnderTheRecordedName) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  userInput(view);
  // One byte over the limit is dropped without a question. The same user input still serves for
  // the next file, so an oversized one does not use it up.
  post(view, fileMessage(varnel::browser::PageMessage::kMaxFileBytes + 1));
  EXPECT_EQ(question(200), nullptr);

  post(view, fileMessage(varnel::browser::PageMessage::kMaxFileBytes));
  PageQuestionSheet* asked = question();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->title(), QStringLiteral("Save this page’s file?"));
  EXPECT_TRUE(asked->text().contains(QStringLiteral("\nSource: a.test\n\n")));
  EXPECT_TRUE(asked->isAncestorOf(QApplication::focusWidget())) << "the question takes the focus";
  // A fresh input makes the second file eligible, so what holds it back is the open question and
  // not a missing input.
  userInput(view);
  post(view, fileMessage(3, QStringLiteral("other.txt")));
  EXPECT_EQ(page_->findChildren<PageQuestionSheet*>(QStringLiteral("page-file-dialog")).size(), 1)
      << "one question at a time";
  press(asked, QStringLiteral("page-file-dialog-yes"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !page_->pageMessage()->shownText().isEmpty(); }, test::kEventWaitMs));
  ASSERT_EQ(downloads().manager().items().size(), 1);
  const varnel::DownloadItem item = downloads().manager().items().first();
  EXPECT_EQ(page_->pageMessage()->shownText(), QStringLiteral("Downloaded: ") + item.fileName);
  // The suggested name holds a colon and must not be kept as it stands; the message above has to
  // show the recorded name, not the suggested one.
  EXPECT_NE(item.fileName, QStringLiteral("a:b.txt"));
}

// A file a page hands over that can run code, by its name or its first bytes, is kept only once the user
// also chose "Download" on the warning every such download gives; Cancel there keeps nothing.
TEST_F(PageFileTest, APagesFileThatCanRunCodeIsKeptOnlyAfterTheWarning) {
  // Like fileMessage(), but with chosen bytes, because here the content itself can call for the
  // warning.
  const auto message = [](const QByteArray& bytes, const QString& name) {
    return QStringLiteral(
               R"({"type":"blob_download","dataUrl":"data:text/plain;base64,%1","suggestedFileName":"%2"})")
        .arg(QString::fromLatin1(bytes.toBase64()), name);
  };
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  // The first file is caught by its name and cancelled, the second by its opening "#!" despite the
  // .txt name and confirmed, the third passes without a warning. The number saved goes 0, 1, 2.
  const struct {
    QByteArray bytes;
    QString name;
    bool warned;
    bool download;
  } cases[] = {{"echo hi", QStringLiteral("install.sh"), true, false},
               {"#!/bin/sh\necho hi", QStringLiteral("notes.txt"), true, true},
               {"plain notes", QStringLiteral("notes.txt"), false, false}};
  qsizetype saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    userInput(view);
    post(view, message(c.bytes, c.name));
    PageQuestionSheet* asked = question();
    ASSERT_NE(asked, nullptr);
    press(asked, QStringLiteral("page-file-dialog-yes"));
    // The plain file waits only 300 ms, since no warning is expected and the full time would just
    // slow the test.
    auto* warning =
        dialog<QDialog>(QStringLiteral("dangerous-download-dialog"), c.warned ? test::kEventWaitMs : 300);
    ASSERT_EQ(warning != nullptr, c.warned);
    if (warning) {
      press(warning, c.download ? QStringLiteral("dangerous-download-dialog-confirm")
                                : QStringLiteral("dangerous-download-dialog-cancel"));
    }
    if (!c.warned || c.download) ++saved;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return downloads().manager().items().size() == saved; }, test::kEventWaitMs));
    // Looks again a little later: when nothing should be saved, the wait above succeeds at once
    // and would miss a file that arrives afterwards.
    QTest::qWait(50);
    EXPECT_EQ(downloads().manager().items().size(), saved);
    // The old warning has to be destroyed first, or the next round would find it under the same
    // name.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !page_->findChild<QDialog*>(QStringLiteral("dangerous-download-dialog")); },
        test::kEventWaitMs));
  }
}

// A file of megabytes is read off the UI thread; a short message posted after it still waits its turn,
// so the one question is about the file that came first. A page may post the file as an object too.
TEST_F(PageFileTest, TheQuestionIsAboutTheFirstFilePostedHoweverLongItIs) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  userInput(view);
  // At 4 MiB this takes far longer to decode than the three bytes that follow, so the small file
  // would win if messages were handled as they became ready.
  post(view, fileMessage(4 * 1024 * 1024, QStringLiteral("first.bin")));
  post(view, fileMessage(3, QStringLiteral("second.txt")));
  PageQuestionSheet* asked = question();
  ASSERT_NE(asked, nullptr);
  EXPECT_TRUE(asked->text().startsWith(QStringLiteral("first.bin\n"))) << asked->text().toStdString();
  press(asked, QStringLiteral("page-file-dialog-no"));
  // One question at a time: the next file would not be asked about while this one is still up.
  ASSERT_TRUE(gone());

  userInput(view);
  // Sent without the extra string encoding that post() adds, which is how a message posted as an
  // object looks on arrival.
  hosts_.send(view, QStringLiteral("webMessageReceived"),
              EncodableValue(fileMessage(4 * 1024 * 1024, QStringLiteral("object.bin"))));
  asked = question();
  ASSERT_NE(asked, nullptr);
  EXPECT_TRUE(asked->text().startsWith(QStringLiteral("object.bin\n"))) << asked->text().toStdString();
}

TEST_F(PageFileTest, BackgroundTabsAndNavigationDuringTheQuestionSaveNothing) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  userInput(view);
  post(view, fileMessage(3));
  ASSERT_NE(question(), nullptr);
  // A load in the same view replaces the page while its question is open. The question closes by
  // itself and counts as a no.
  hosts_.load(view, QStringLiteral("https://a.test/elsewhere"), QStringLiteral("E"));
  EXPECT_TRUE(gone()) << "the question goes with the page it asked about";
  EXPECT_TRUE(downloads().manager().items().isEmpty());

  // The input was real, so only the tab's place in the background can keep the question away here.
  userInput(view);
  newTab();
  FakeWebviewHosts::settle();
  EXPECT_TRUE(ignored(view)) << "a page in a background tab";
}

// A page that posts a file every moment: it is asked about only after the user acts on that page, once
// for each input, and the question never keeps the user in the tab.
TEST_F(PageFileTest, APageAsksOnlyOnceForEachInputOfTheUserOnIt) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  EXPECT_TRUE(ignored(view)) << "without any input of the user";

  userInput(view);
  post(view, fileMessage(3));
  PageQuestionSheet* asked = question();
  ASSERT_NE(asked, nullptr);
  press(asked, QStringLiteral("page-file-dialog-no"));
  EXPECT_TRUE(gone());
  EXPECT_TRUE(ignored(view)) << "a cancelled page waits for the next input";

  userInput(view);
  post(view, fileMessage(3));
  ASSERT_NE(question(), nullptr);
  // The key reaches the sheet because the sheet holds the focus. Escape uses up the input just as
  // the No button does, so the files that follow are ignored.
  sendKey(Qt::Key_Escape);
  EXPECT_TRUE(gone()) << "Escape answers no";
  EXPECT_TRUE(ignored(view));

  // The input is given before the move to another site and left unused, to show that it does not
  // carry over.
  userInput(view);
  hosts_.load(view, QStringLiteral("https://b.test/"), QStringLiteral("B"));
  FakeWebviewHosts::settle();
  EXPECT_TRUE(ignored(view)) << "an input on the page before counts for no other site";
  EXPECT_TRUE(downloads().manager().items().isEmpty());
}

TEST_F(PageFileTest, TheQuestionNeverStopsTheUserClosingTheTab) {
  start();
  // An extra tab, so that Ctrl+W closes one of several and the count can drop by one.
  newTab();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  const qsizetype before = tabs().state().tabs.size();
  userInput(view);
  post(view, fileMessage(3));
  ASSERT_NE(question(), nullptr);
  sendKey(Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == before - 1; }, test::kEventWaitMs))
      << "Ctrl+W reaches the browser while the question is up";
  EXPECT_TRUE(gone());
  EXPECT_TRUE(downloads().manager().items().isEmpty());
}

TEST_F(PageInteractionTest, ARiskyFinalNameAsksFirstAndCancelEndsSilently) {
  start();
  browse(QStringLiteral("https://a.test/"));
  // A blank suggested name: the manager would name the file after the link.
  varnel::browser::VarnelBrowser& page = *page_;
  // A copy of the tab as it is now, which the coroutine below takes by value.
  const varnel::BrowserTab tab = active();
  bool done = false;
  // The download request does not finish until the dialog is answered, so it runs beside the test
  // instead of being awaited. The lambda captures nothing and takes parameters: those live in the
  // coroutine's frame, while captures would die with the temporary lambda at its first suspension.
  foundation::spawn(
      [](varnel::browser::VarnelBrowser& page, varnel::BrowserTab tab, bool& done) -> QCoro::Task<> {
        co_await page.handleDownloadRequest(tab, QStringLiteral("https://a.test/bin/tool.sh"),
                                            QStringLiteral(" "));
        done = true;
      }(page, tab, done),
      QStringLiteral("test download"));
  auto* box = dialog<QDialog>(QStringLiteral("dangerous-download-dialog"));
  ASSERT_NE(box, nullptr);
  const auto labels = box->findChildren<QLabel*>();
  // With a blank suggestion the name comes from the last part of the link, so /bin/tool.sh must be
  // asked about as "tool.sh".
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == u"tool.sh"; }));
  press(box, QStringLiteral("dangerous-download-dialog-cancel"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, test::kEventWaitMs));
  EXPECT_TRUE(done);
  // Cancelling was the user's own choice, so no message reports it.
  EXPECT_EQ(message(), QString());
}

// "Download link" asks from the link's name, a script's; the server then names the file a launcher. The
// user is asked about the launcher before it is written: "Cancel" leaves nothing in the download folder.
TEST_F(PageInteractionTest, ALinkTheServerNamesAProgramAsksAgainUnderThatName) {
  test::FakeHttpServer server;
  test::FakeReply launcher =
      test::FakeReply::text("[Desktop Entry]\nExec=true\n", 200, "application/x-desktop");
  // This header gives the file a name that differs from the link's, which is what brings up the
  // second question.
  launcher.headers.append(
      {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"readme.desktop\"")});
  server.route("GET", "/f/readme", launcher);
  const QString url = server.url(QStringLiteral("/f/readme")).toString();
  const QString folder = downloadsDir_.filePath(QStringLiteral("Downloads"));
  start();
  browse(server.url(QStringLiteral("/start.html")).toString());
  // Cancelled goes first because both rounds check that the folder is empty before the second
  // answer; a file kept by an allowed first round would break that check.
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "allowed" : "cancelled");
    varnel::browser::VarnelBrowser& page = *page_;
    foundation::spawn(page.handleDownloadRequest(active(), url, QStringLiteral("readme.sh")),
                      QStringLiteral("test download"));
    const auto shownName = [](QDialog* box) {
      QStringList texts;
      for (const QLabel* label : box->findChildren<QLabel*>()) texts.append(label->text());
      return texts;
    };
    auto* first = dialog<QDialog>(QStringLiteral("dangerous-download-dialog"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(shownName(first).contains(u"readme.sh")) << shownName(first).join(u'|').toStdString();
    press(first, QStringLiteral("dangerous-download-dialog-confirm"));
    // The first dialog may still exist for a moment, so the wait asks for a different widget that
    // also shows the server's name.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          auto* box = page_->findChild<QDialog*>(QStringLiteral("dangerous-download-dialog"));
          return box && box != first && box->isVisible() && shownName(box).contains(u"readme.desktop");
        },
        test::kEventWaitMs))
        << "no question under the server's name";
    // Hidden files are listed too, so a partial file under a dotted name would also be noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    press(page_->findChild<QDialog*>(QStringLiteral("dangerous-download-dialog")),
          allow ? QStringLiteral("dangerous-download-dialog-confirm")
                : QStringLiteral("dangerous-download-dialog-cancel"));
    const auto& manager = container_.read(varnel::services::downloadProvider)->manager();
    // Reads the first entry, so the latest download has to stand at the front of the list. The
    // status differs by round, so the cancelled download of the first round cannot satisfy the
    // second.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !manager.items().isEmpty() &&
                 manager.items().first().status ==
                     (allow ? varnel::DownloadStatus::completed : varnel::DownloadStatus::cancelled);
        },
        test::kEventWaitMs));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              allow ? QStringList{QStringLiteral("readme.desktop")} : QStringList());
  }
}

TEST_F(PageInteractionTest, BookmarkBarShowsTenAndHidesTheRest) {
  QStringList opened;
  varnel::browser::BookmarkBar bar([&](const QString& url) { opened << url; });
  QList<varnel::Bookmark> marks;
  // Eleven marks, numbered 0 to 10, are one more than the bar shows: ten alone need no overflow
  // button, and the eleventh becomes its single menu entry.
  for (int i = 0; i < 11; ++i) {
    varnel::Bookmark mark;
    mark.url = QStringLiteral("https://a.test/%1").arg(i);
    mark.title = QStringLiteral("Mark %1").arg(i);
    marks << mark;
  }
  bar.setBookmarks(marks.mid(0, 10));
  EXPECT_EQ(bar.buttons().size(), 10);
  EXPECT_EQ(bar.overflowButton(), nullptr);
  bar.setBookmarks(marks);
  EXPECT_EQ(bar.buttons().size(), 10);
  ASSERT_NE(bar.overflowButton(), nullptr);
  EXPECT_EQ(bar.overflowButton()->menu()->actions().size(), 1);
  // The overflow entry must open mark 10 and the first button mark 0, which proves that the split
  // keeps the order and that each entry keeps its own address.
  bar.overflowButton()->menu()->actions().first()->trigger();
  bar.buttons().first()->click();
  EXPECT_EQ(opened, (QStringList{"https://a.test/10", "https://a.test/0"}));
  bar.setBookmarks({});
  EXPECT_FALSE(bar.isVisibleTo(nullptr));
}

TEST_F(PageInteractionTest, TheBookmarkBarAndTheContextMenuFollowTheTextSizeAndShowTitlesAsTheyAre) {
  start();
  varnel::design::TextScale::apply(page_.get(), 1.3);
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  // Qt reads an ampersand in a button's text as a shortcut mark and may read tags in a tooltip as
  // rich text, so this title would be changed if it were passed on unescaped.
  const QString title = QStringLiteral("Tom & Jerry <b>");
  runTask(container_.read(varnel::app::bookmarkProvider)
              ->addBookmark({QStringLiteral("1"), QStringLiteral("https://x.example/"), title}));
  FakeWebviewHosts::settle();
  auto* bar = page_->findChild<varnel::browser::BookmarkBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->buttons().size(), 1);
  const QToolButton* button = bar->buttons().first();
  // Compares what the user would see rather than the stored text, which may hold escapes.
  EXPECT_EQ(test::shownButtonText(button->text()), title);
  EXPECT_EQ(test::shownToolTip(button->toolTip()), title);
  // 12 times 1.3 is 15.6, which rounds to 16; cutting off the fraction would give 15.
  EXPECT_EQ(button->font().pixelSize(), 16) << "12 pixels at 130 %";

  contextInput(view);
  post(view, kLinkReport);
  ASSERT_NE(page_->contextMenu(), nullptr);
  auto* address = page_->contextMenu()->findChild<QWidget*>(QStringLiteral("context-menu-url"));
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->font().pixelSize(), 16);
}

}  // namespace
