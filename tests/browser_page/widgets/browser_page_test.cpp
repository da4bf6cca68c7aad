/*
 * Drives a whole browser page over the fake web-view host and checks startup, navigation, history,
 * the find bar, the assistant panel, keyboard shortcuts and closing. A test stores tabs or
 * installs overrides before it starts the page, then acts as the user would through submit(), keys
 * and clicks, as the host through the links channel, or as the engine through view events. Results
 * are read from the tab state, from the calls the fake host recorded and from what reached the
 * store. Much of the work finishes in the event loop, so tests settle or wait before they check,
 * and fake timers replace real delays.
 */
#include "browser_page_fixture.h"
#include "event_wait.h"

#include "foundation/async/timer_source.h"
#include "varnel/app/history_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/find_bar.h"
#include "varnel/browser/page/storage_notices.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/browser/widgets/assistant/assistant_panel_header.h"
#include "varnel/browser/widgets/assistant/assistant_permission_host.h"
#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/tab_strip.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/browser/widgets/window_caption_bar.h"
#include "varnel/security/site_permissions.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/persistent_message.h"
#include "varnel_design/kit/text_scale.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using engine::EncodableMap;
using engine::EncodableValue;
using test::BrowserPageTest;
using test::FakeWebviewHosts;
using test::runTask;
using varnel::BrowserTab;
using varnel::browser::NewTab;

// The key storeTabs() writes to, needed here to store text that is not a valid tab list and to
// find its backup.
const QString kTabsKey = QString::fromLatin1(varnel::storage::LocalStore::kTabsKey);

// Reads only the queue of short messages and gives an empty string when none is showing. The
// message that stays until it is closed is a separate widget, read through pageMessage().
QString messageShown(varnel::browser::VarnelBrowser& page) {
  return page.messages()->queue().current().value_or(QString());
}

// No page has reported a title yet, so the tab is named after the host of its address. Readiness
// is compared as a whole list: the host is told once, and never "not ready" before that.
TEST_F(BrowserPageTest, ALaunchAddressLoadsInTheRestoredNewTabThenTheHostHearsReady) {
  auto& page = start(QStringLiteral("https://a.example/start"));
  ASSERT_EQ(tabs().state().tabs.size(), 1);
  EXPECT_EQ(active().url, QStringLiteral("https://a.example/start"));
  EXPECT_EQ(active().title, QStringLiteral("a.example"));
  EXPECT_EQ(hosts_.readiness, std::vector<bool>{true});
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return page.controllerFor(active().tabId) != nullptr; }, test::kEventWaitMs));
  // The cast gives both sides the same pointer type, so that the comparison and its failure
  // message work on plain widgets.
  EXPECT_EQ(page.currentPage(), static_cast<QWidget*>(page.viewFor(active().tabId)));
}

// The tooltip of every tab tile as the strip sets it, also of a tab shown only on the way.
class TabTileTooltips : public QObject {
 public:
  // A filter on the application object sees the events of its widgets, so tiles are caught from
  // the moment they are made, without the test having to find them first.
  TabTileTooltips() { qApp->installEventFilter(this); }
  ~TabTileTooltips() override { qApp->removeEventFilter(this); }
  QStringList seen;

 protected:
  // Qt sends ToolTipChange after the new text is stored, so toolTip() already gives the new value.
  // Returning false lets the event go on to the tile, which leaves the strip's behaviour
  // unchanged.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ToolTipChange && qobject_cast<varnel::browser::TabTile*>(watched)) {
      seen.append(static_cast<QWidget*>(watched)->toolTip());
    }
    return false;
  }
};

TEST_F(BrowserPageTest, OnAFreshProfileTheLaunchAddressIsTheFirstTabTheStripShows) {
  // Has to exist before the page starts: a tab that showed for a moment during the start would
  // otherwise leave no trace.
  TabTileTooltips tooltips;
  start(QStringLiteral("https://a.example/start"));
  // Guards the loop below, which would pass without checking anything if no tile had set a
  // tooltip.
  ASSERT_FALSE(tooltips.seen.isEmpty());
  for (const QString& tooltip : tooltips.seen) {
    EXPECT_TRUE(tooltip.contains(QStringLiteral("a.example/start"))) << tooltip.toStdString();
  }
}

// The counterpart of the start on a home tab: there the address goes into the restored tab, here
// that tab holds a page the user had open, so it is left alone and a second tab is made for the
// address.
TEST_F(BrowserPageTest, ALaunchAddressOpensANewTabWhenTheRestoredTabShowsAPage) {
  BrowserTab old;
  old.tabId = QStringLiteral("old");
  old.url = QStringLiteral("https://b.example/");
  old.title = QStringLiteral("B");
  old.isActive = true;
  storeTabs({old});
  start(QStringLiteral("https://a.example/"));
  ASSERT_EQ(tabs().state().tabs.size(), 2);
  EXPECT_EQ(tabs().state().tabs[0].url, QStringLiteral("https://b.example/"));
  EXPECT_EQ(active().url, QStringLiteral("https://a.example/"));
  EXPECT_EQ(active().title, QStringLiteral("a.example"));
}

TEST_F(BrowserPageTest, TheLaunchAddressGetsTheFirstViewAndHandedOverLinksWaitForTheRestore) {
  BrowserTab old;
  old.tabId = QStringLiteral("old");
  old.url = QStringLiteral("https://b.example/");
  old.isActive = true;
  storeTabs({old});
  // Holds the restore back. Until markDrawn() is called the page has no session, which gives the
  // test time to hand over a link too early.
  engine::FirstFrame frame;
  auto& page = create(QStringLiteral("https://a.example/"), 1000, false, &frame);
  // Speaks from the host's side of the messenger, as the program does when a later start hands its
  // address to the running window.
  engine::MethodChannel links(QStringLiteral("varnel/browser_links"), hosts_.hostMessenger());
  bool answered = false;
  links.invokeMethod(QStringLiteral("open"), QStringLiteral("https://c.example/"),
                     [&](const engine::MethodReply&) { answered = true; });
  FakeWebviewHosts::settle();
  EXPECT_FALSE(answered);
  // Even the launch address may not start a view before the first frame is drawn.
  EXPECT_TRUE(hosts_.created.empty());

  frame.markDrawn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, test::kEventWaitMs));
  QStringList urls;
  for (const BrowserTab& tab : tabs().state().tabs) urls.append(tab.url);
  EXPECT_EQ(urls, (QStringList{"https://b.example/", "https://a.example/", "https://c.example/"}));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !hosts_.created.empty() && !hosts_.loadedUrls(hosts_.created.front()).empty(); },
      test::kEventWaitMs));
  // Views are recorded in the order they were made. The front one must be the launch address's,
  // although the restored tab comes before it in the list and was stored as active.
  EXPECT_EQ(hosts_.loadedUrls(hosts_.created.front()), std::vector<QString>{"https://a.example/"});
  // The restored page the launch address moved from the front was never started.
  EXPECT_EQ(page.viewFor(QStringLiteral("old")), nullptr);
  for (const std::int64_t view : hosts_.created) {
    EXPECT_NE(hosts_.loadedUrls(view), std::vector<QString>{"https://b.example/"});
  }
}

// Ten tabs are stored with the one at index 6 active, so neither the first nor the last can pass
// for it by chance. The expected single load is therefore p6.
TEST_F(BrowserPageTest, OfManyRestoredTabsOnlyTheActiveOneStartsItsPage) {
  QList<BrowserTab> stored;
  for (int index = 0; index < 10; ++index) {
    BrowserTab tab;
    tab.tabId = QStringLiteral("tab%1").arg(index);
    tab.url = QStringLiteral("https://p%1.example/").arg(index);
    tab.isActive = index == 6;
    stored.append(tab);
  }
  storeTabs(stored);
  auto& page = start();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !hosts_.created.empty() && !hosts_.loadedUrls(hosts_.created.front()).empty(); },
      test::kEventWaitMs));
  // Gives the other nine tabs a chance to start their pages as well; counting right after the
  // first load could miss them.
  FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.created.size(), 1u);
  EXPECT_EQ(hosts_.loadedUrls(hosts_.created.front()), std::vector<QString>{"https://p6.example/"});
  EXPECT_EQ(page.currentPage(), static_cast<QWidget*>(page.viewFor(QStringLiteral("tab6"))));
}

TEST_F(BrowserPageTest, AnUnreadableStoredTabListIsMovedAsideAndTheBrowserStillStarts) {
  // Well-formed JSON that is still no tab list, because the id is a number where text is expected.
  // The failure thus comes from reading the tab and not from parsing.
  app_.prefs.setRaw(kTabsKey, std::string(R"([{"tabId": 5}])"));
  auto& page = start();
  EXPECT_TRUE(page.sessionRestored());
  ASSERT_EQ(tabs().state().tabs.size(), 1);
  EXPECT_EQ(page.currentPage()->objectName(), QStringLiteral("home-page"));
  QString backup;
  // The backup's key is the normal key plus a suffix that differs from run to run, so it is
  // searched for by its fixed beginning. Its content must equal the stored text character for
  // character, or the user's tabs could not be recovered from it.
  for (const QString& key : app_.prefs.keys()) {
    if (key.startsWith(kTabsKey + QStringLiteral(".unreadable-"))) backup = key;
  }
  ASSERT_FALSE(backup.isEmpty());
  EXPECT_EQ(app_.prefs.getString(backup), QStringLiteral(R"([{"tabId": 5}])"));
  EXPECT_EQ(messageShown(page), QString::fromUtf8(varnel::browser::StorageNotices::kSetAsideText));
}

// Two links are sent while the restore is held back by the undrawn first frame. They must be
// neither answered nor dropped, and once the frame is marked they are opened in the order they
// came.
TEST_F(BrowserPageTest, LinksHandedOverBeforeTheRestoreOpenAfterItInOrder) {
  engine::FirstFrame frame;
  create(std::nullopt, 1000, false, &frame);
  std::vector<engine::MethodReply> replies;
  engine::MethodChannel links(QStringLiteral("varnel/browser_links"), hosts_.hostMessenger());
  links.invokeMethod(QStringLiteral("open"), QStringLiteral("https://one.example/"),
                     [&](engine::MethodReply reply) { replies.push_back(reply); });
  links.invokeMethod(QStringLiteral("open"), QStringLiteral("https://two.example/"),
                     [&](engine::MethodReply reply) { replies.push_back(reply); });
  FakeWebviewHosts::settle();
  EXPECT_TRUE(replies.empty());
  // Not even the home tab exists yet, so a link opened now would have no restored session to join.
  EXPECT_TRUE(tabs().state().tabs.isEmpty());
  frame.markDrawn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, test::kEventWaitMs));
  for (const auto& reply : replies) EXPECT_EQ(reply.kind, engine::MethodReply::Kind::Success);
  QStringList urls;
  for (const BrowserTab& tab : tabs().state().tabs) urls.append(tab.url);
  // The first link goes into the new tab at home, the second into a tab of its own.
  EXPECT_EQ(urls, (QStringList{"https://one.example/", "https://two.example/"}));
  EXPECT_EQ(hosts_.readiness, std::vector<bool>{true});

  // A refused link and another method are answered with success and open nothing; the refused link is
  // told in the window.
  replies.clear();
  // The reply only says that the message was received, so a refused address is a success as well.
  // That nothing opened is seen from the tab count, which stays at 2.
  links.invokeMethod(QStringLiteral("open"), QStringLiteral("file:///etc/passwd"),
                     [&](engine::MethodReply reply) { replies.push_back(reply); });
  links.invokeMethod(QStringLiteral("other"), EncodableValue(),
                     [&](engine::MethodReply reply) { replies.push_back(reply); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, test::kEventWaitMs));
  for (const auto& reply : replies) EXPECT_EQ(reply.kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(tabs().state().tabs.size(), 2);
  EXPECT_EQ(page_->pageMessage()->shownText(),
            QStringLiteral("Varnel opens web addresses (http and https) only."));
}

// Why a start opened nothing (here a file's address given to the first start) reaches the window as it
// comes up. Whoever started the browser may be looking elsewhere meanwhile: the sentence stays, long past
// the time a short message shows, until the user closes it or goes on; the browser starts as it does without
// an address.
TEST_F(BrowserPageTest, WhyAStartOpenedNothingStaysInTheWindowUntilTheUserClosesItOrGoesOn) {
  foundation::async::FakeTimerSource timers;
  // In place before the page is created, so that a timer the message might start runs on the
  // test's clock and the 60 seconds below pass at once.
  foundation::async::TimerSourceOverride override(timers);
  const QString told = QStringLiteral("Varnel opens web addresses (http and https) only.");
  engine::FirstFrame frame;
  create(std::nullopt, 1000, false, &frame);
  std::vector<engine::MethodReply> replies;
  engine::MethodChannel links(QStringLiteral("varnel/browser_links"), hosts_.hostMessenger());
  links.invokeMethod(QStringLiteral("tell"), told,
                     [&](engine::MethodReply reply) { replies.push_back(reply); });
  FakeWebviewHosts::settle();
  EXPECT_TRUE(replies.empty()) << "told once the window is up";
  frame.markDrawn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 1; }, test::kEventWaitMs));
  EXPECT_EQ(replies[0].kind, engine::MethodReply::Kind::Success);
  ASSERT_EQ(tabs().state().tabs.size(), 1);
  EXPECT_TRUE(varnel::browser::BrowserState::isHome(active().url)) << active().url.toStdString();
  // The widget is fetched once and used to the end: the same one is shown, closed and shown again.
  auto* message = page_->pageMessage();
  EXPECT_EQ(message->shownText(), told);

  // A message that closes itself after a short time would be gone by now; this one must still be
  // showing with its text.
  timers.advance(60s);
  FakeWebviewHosts::settle();
  EXPECT_EQ(message->shownText(), told);
  EXPECT_TRUE(message->isVisible());
  QTest::mouseClick(message->closeButton(), Qt::LeftButton);
  FakeWebviewHosts::settle();
  EXPECT_FALSE(message->isVisible());

  // Told again by a later start, it goes as the user goes on to an address; another address handed over
  // later does the same.
  for (const bool fromTheField : {true, false}) {
    SCOPED_TRACE(fromTheField ? "from the field" : "from a later start");
    replies.clear();
    links.invokeMethod(QStringLiteral("tell"), told,
                       [&](engine::MethodReply reply) { replies.push_back(reply); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 1; }, test::kEventWaitMs));
    EXPECT_TRUE(message->isVisible());
    if (fromTheField) {
      runTask(page_->submit(QStringLiteral("a.example")));
    } else {
      links.invokeMethod(QStringLiteral("open"), QStringLiteral("https://b.example/"),
                         [&](engine::MethodReply reply) { replies.push_back(reply); });
      // The second reply belongs to the link, the first to the sentence, so the link has been
      // dealt with before the message is checked.
      ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, test::kEventWaitMs));
    }
    FakeWebviewHosts::settle();
    EXPECT_FALSE(message->isVisible());
  }
}

// Three tabs are the one from the start, the private one and a new one for the link. The link
// comes from outside the private session, so it must not load there.
TEST_F(BrowserPageTest, APrivateActiveTabSendsAHandedOverLinkToANewRegularTab) {
  start();
  newTab({.isPrivate = true});
  runTask(page_->openExternalBrowserLink(QStringLiteral("https://x.example/")));
  EXPECT_EQ(tabs().state().tabs.size(), 3);
  EXPECT_FALSE(active().isPrivate);
  EXPECT_EQ(active().url, QStringLiteral("https://x.example/"));

  // Scheme and host do not depend on case and are put in lower case; the path may depend on it and
  // keeps its capital letter.
  runTask(page_->openExternalBrowserLink(QStringLiteral("HTTP://Upper.Example/Path")));
  EXPECT_EQ(active().url, QStringLiteral("http://upper.example/Path"));
}

TEST_F(BrowserPageTest, TypedAddressesSearchesAndRefusedAddresses) {
  auto& page = start();
  runTask(container_.read(varnel::app::searchEngineProvider)->setEngine(QStringLiteral("bing")));
  runTask(page.submit(QStringLiteral("  www.example.com  ")));
  EXPECT_EQ(active().url, QStringLiteral("https://www.example.com"));
  EXPECT_EQ(active().title, QStringLiteral("example.com"));
  EXPECT_TRUE(active().isLoading);

  runTask(page.submit(QStringLiteral("kittens")));
  EXPECT_TRUE(active().url.startsWith(QStringLiteral("https://www.bing.com/search?q=kittens")));
  EXPECT_EQ(active().title, QStringLiteral("kittens — Bing"));
  // The addresses typed before it are not in this list: it holds only words that went to a search
  // engine.
  EXPECT_EQ(runTask(app_.store->loadRecentSearches()), QStringList{"kittens"});

  // A local address with its query opens on this machine; nothing of it goes to the engine.
  runTask(page.submit(QStringLiteral("localhost:18947?token=s3cret")));
  EXPECT_EQ(active().url, QStringLiteral("http://localhost:18947?token=s3cret"));
  EXPECT_EQ(runTask(app_.store->loadRecentSearches()), QStringList{"kittens"});

  // Kept for comparison, since a refused address must leave the tab where it was and not send it
  // to a search or an empty page.
  const QString before = active().url;
  runTask(page.submit(QStringLiteral("javascript:alert(1)")));
  EXPECT_EQ(active().url, before);
  EXPECT_EQ(messageShown(page), QStringLiteral("Varnel opens web addresses (http and https) only."));

  runTask(page.submit(QStringLiteral("varnel://home")));
  EXPECT_EQ(active().url, QStringLiteral("varnel://home"));
  EXPECT_EQ(active().title, QStringLiteral("New Tab"));
  EXPECT_EQ(page.addressText(), QString());
  EXPECT_EQ(page.currentPage()->objectName(), QStringLiteral("home-page"));
}

// A file's address, also one with spaces as a file manager copies it, an ftp address, or a path (from the
// root, the home folder, the working folder, a drive or a shared folder), whether or not it names a file
// or folder of this machine, is no address the browser opens: it is not searched, which would tell the
// search engine what the machine holds, the window says so, and what was typed stays in the field, which
// keeps the keys, to be fixed; the page holds the tab's address for the field to show once the edit ends. An
// http address no tab may load is told as such, and so is an address of this machine or its network that is
// none: the password or token typed with it never goes to the engine.
TEST_F(BrowserPageTest, ARefusedAddressTypedInTheFieldStaysThereAndIsTold) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QFile document(home.filePath(QStringLiteral("My Doc.html")));
  ASSERT_TRUE(document.open(QIODevice::WriteOnly));
  document.close();
  ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("notes")));
  const QByteArray homeBefore = qgetenv("HOME");
  const QString folderBefore = QDir::currentPath();
  // HOME and the working folder belong to the whole process, so they are put back even when an
  // ASSERT leaves the test early. The guard is declared after the temporary folder and so runs
  // before that is deleted, which means the process is no longer inside it by then.
  const auto restore = qScopeGuard([&] {
    qputenv("HOME", homeBefore);
    QDir::setCurrent(folderBefore);
  });
  qputenv("HOME", QFile::encodeName(home.path()));
  // Makes the relative cases meaningful: from "notes", "../My Doc.html" names the file just
  // created, while "./missing.html" names nothing. Both must get the same answer.
  ASSERT_TRUE(QDir::setCurrent(home.filePath(QStringLiteral("notes"))));

  auto& page = start();
  // Puts a page in the tab, so that there is an address a refused one could wrongly replace.
  browse(QStringLiteral("a.example"));
  auto* field = page.toolbar()->field();
  const QString webOnly = QStringLiteral("Varnel opens web addresses (http and https) only.");
  const QString invalid = QStringLiteral("Enter a valid HTTP or HTTPS address.");
  // Pairs the text as typed with the sentence expected for it. Paths and other schemes are told
  // that only web addresses open. Addresses that look like web or local ones but cannot be used
  // are told to be invalid, such as port 99999, above the highest port 65535, port 0, or a user
  // name before the host.
  const struct {
    QString typed;
    QString told;
  } cases[] = {
      {document.fileName(), webOnly},
      {QStringLiteral("~/My Doc.html"), webOnly},
      {QStringLiteral("~"), webOnly},
      {QStringLiteral("../My Doc.html"), webOnly},
      {QStringLiteral("./"), webOnly},
      {QStringLiteral("./missing.html"), webOnly},
      {QStringLiteral("/home/alice/Documents/medical/biopsy-results.pdf"), webOnly},
      {QStringLiteral("C:\\Users\\alice\\Desktop\\tax 2025.pdf"), webOnly},
      {QStringLiteral("\\\\fileserver\\hr\\salaries.xlsx"), webOnly},
      {QStringLiteral("file:///etc/passwd"),
       QStringLiteral("Varnel opens web addresses (http and https) only.")},
      {QStringLiteral("file:///home/user/My Doc.html"),
       QStringLiteral("Varnel opens web addresses (http and https) only.")},
      {QStringLiteral("ftp://example.com/pub"),
       QStringLiteral("Varnel opens web addresses (http and https) only.")},
      {QStringLiteral("https://user@example.com/"), QStringLiteral("Enter a valid HTTP or HTTPS address.")},
      {QStringLiteral("\"C:\\Users\\alice\\Desktop\\tax 2025.pdf\""), webOnly},
      {QStringLiteral("\"file:///home/alice/x.pdf\""), webOnly},
      {QStringLiteral("~alice/Documents/x.pdf"), webOnly},
      {QStringLiteral("C:relative\\x.txt"), webOnly},
      {QStringLiteral("user:pw@localhost:18947/"), invalid},
      {QStringLiteral("localhost:99999?token=s3cret"), invalid},
      {QStringLiteral("[fe80::1%25eth0]:18947/"), invalid},
      {QStringLiteral("localhost:0/"), invalid},
      {QStringLiteral("127.0.0.1:0/x"), invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Several cases in a row expect the same sentence, so an old message left in the queue would
    // make a silent refusal look right.
    page.messages()->queue().clear();
    field->setFocus();
    // The refused text of the case before is still in the field; selecting it lets the new text
    // replace it and not follow it.
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    QTest::keyClick(field, Qt::Key_Return);
    FakeWebviewHosts::settle();
    EXPECT_EQ(active().url, QStringLiteral("https://a.example"));
    EXPECT_TRUE(page.toolbar()->editing());
    EXPECT_EQ(field->text(), c.typed);
    EXPECT_EQ(page.addressText(), QStringLiteral("https://a.example"));
    EXPECT_EQ(messageShown(page), c.told);
    // An empty list shows that the text was not taken for a search, which would have been
    // remembered in a regular tab.
    EXPECT_EQ(runTask(app_.store->loadRecentSearches()), QStringList());
  }
}

// Writes the calls into one list, with those that name no tab in parentheses, so that a test can
// check their order against each other and not only that they happened.
class RecordingAssistant : public varnel::browser::AssistantEntry {
 public:
  void openAi() override { asked.append(QStringLiteral("(open)")); }
  void openMobileAi() override { asked.append(QStringLiteral("(open sheet)")); }
  void askAi(const QString& text, const QString& tabId) override { asked.append(tabId + u' ' + text); }
  void askAboutSelection(const QString& question, const QString& selected, const QString& tabId) override {
    asked.append(tabId + u' ' + question + QStringLiteral(" [") + selected + u']');
  }
  void openAiDraft(const QString& text) override { asked.append(QStringLiteral("(draft) ") + text); }

  QStringList asked;
};

// Text for the assistant is the user's question: it never goes to the search engine or the recent
// searches, whether the ask row sent it or the user typed the prefix.
TEST_F(BrowserPageTest, AssistantQuestionsReachTheAssistantAndAreNeverSearched) {
  // Three ways in: a question through submit(), one typed with a capital prefix and extra spaces,
  // and the prefix alone. The first two arrive trimmed and with the tab's id; the last has no
  // question, so it only opens the assistant.
  auto& page = start();
  auto assistant = std::make_shared<RecordingAssistant>();
  auto handoffs = varnel::browser::BrowserHandoffs::unavailable([](const QString&) {});
  handoffs.assistant = assistant;
  page.setHandoffs(handoffs);
  const QString tab = active().tabId;

  runTask(page.submit(QStringLiteral("ask: what is my IBAN")));
  auto* field = page.toolbar()->field();
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("ASK:  private question "));
  QTest::keyClick(field, Qt::Key_Return);
  FakeWebviewHosts::settle();
  runTask(page.submit(QStringLiteral("ask:")));

  // Each question opens the assistant first, so that its answer is seen.
  EXPECT_EQ(assistant->asked, (QStringList{"(open)", tab + QStringLiteral(" what is my IBAN"), "(open)",
                                           tab + QStringLiteral(" private question"), "(open)"}));
  EXPECT_TRUE(runTask(app_.store->loadRecentSearches()).isEmpty());
  // The tab was never sent anywhere, so its address is still empty and, as checked next, it has no
  // controller.
  EXPECT_EQ(active().url, QString());
  EXPECT_EQ(page.controllerFor(tab), nullptr);
}

// Covers the two reasons one at a time: first a private tab with the settings untouched, then a
// regular tab with history turned off. A plain search under the settings a start has is
// remembered, as the test of typed addresses shows.
TEST_F(BrowserPageTest, SearchesInPrivateTabsOrWithHistoryOffAreNotRemembered) {
  auto& page = start();
  runTask(container_.read(varnel::app::privacySettingsProvider)->ready());
  newTab({.isPrivate = true});
  runTask(page.submit(QStringLiteral("secret")));
  tabs().switchTab(tabs().state().tabs.first().tabId);
  // Only the field that is set takes part in the update; the change carries nothing else.
  varnel::PrivacySettingsChanges off;
  off.recordHistory = false;
  runTask(container_.read(varnel::app::privacySettingsProvider)->update(off));
  runTask(page.submit(QStringLiteral("also secret")));
  EXPECT_TRUE(runTask(app_.store->loadRecentSearches()).isEmpty());
}

TEST_F(BrowserPageTest, LiveTabsKeepTheirPageAcrossSwitchesClosesAndReorders) {
  auto& page = start();
  const QString a = active().tabId;
  const std::int64_t viewA = browse(QStringLiteral("a.example"));
  hosts_.load(viewA, QStringLiteral("https://a.example/"), QStringLiteral("A"));
  // The widget's address serves as its identity. A page rebuilt for the same tab would look alike
  // but would have lost its scroll position, form text and history.
  auto* widgetA = page.viewFor(a);
  ASSERT_NE(widgetA, nullptr);

  // This tab never leaves home, so it has no view, and closing it later must not disturb the
  // neighbours that have one.
  const QString b = newTab();
  EXPECT_EQ(page.currentPage()->objectName(), QStringLiteral("home-page"));
  const QString c = newTab();
  browse(QStringLiteral("c.example"));
  tabs().switchTab(a);
  FakeWebviewHosts::settle();
  EXPECT_EQ(page.viewFor(a), widgetA);
  EXPECT_EQ(page.currentPage(), static_cast<QWidget*>(widgetA));
  tabs().reorder(0, 3);
  runTask(tabs().closeTab(b));
  FakeWebviewHosts::settle();
  EXPECT_EQ(page.viewFor(a), widgetA);
  // The view loaded its address once, when it was set up, and never again.
  EXPECT_EQ(hosts_.loadedUrls(viewA), std::vector<QString>{QStringLiteral("https://a.example")});
  EXPECT_NE(page.viewFor(c), nullptr);
  EXPECT_EQ(page.pageState().liveTabIds(), (QStringList{a, c}));
}

// Going home gives up the web view but not the tab's controller, so the same controller object is
// still found while viewFor() has nothing. Only the next address typed into the tab makes a new
// view and a new controller.
TEST_F(BrowserPageTest, SendingALiveTabHomeReleasesItsViewButKeepsItsEntry) {
  auto& page = start();
  const QString a = active().tabId;
  const std::int64_t view = browse(QStringLiteral("a.example"));
  const auto controller = page.controllerFor(a);
  page.showHome(active());
  FakeWebviewHosts::settle();
  EXPECT_EQ(page.viewFor(a), nullptr);
  EXPECT_EQ(page.controllerFor(a), controller);
  EXPECT_EQ(page.currentPage()->objectName(), QStringLiteral("home-page"));
  EXPECT_TRUE(std::find(hosts_.disposed.begin(), hosts_.disposed.end(), view) != hosts_.disposed.end());
  // Events of the released view that arrive late change nothing.
  hosts_.send(view, QStringLiteral("urlChanged"), EncodableValue(QStringLiteral("https://late.example/")));
  EXPECT_EQ(active().url, QStringLiteral("varnel://home"));

  const std::int64_t again = browse(QStringLiteral("b.example"));
  EXPECT_NE(again, view);
  EXPECT_NE(page.controllerFor(a), controller);
}

TEST_F(BrowserPageTest, TheUsersTextScaleEnlargesTheAddressFieldTabTitlesAndTheGreeting) {
  auto& page = start();
  auto* greeting = page.findChild<QLabel*>(QStringLiteral("home-greeting"));
  ASSERT_NE(greeting, nullptr);
  // Sizes are taken before scaling, so the expected values follow from what the page really used.
  // The tab title is measured through the font TextScale gives for a 12 px text on the tile.
  const int field = page.toolbar()->field()->font().pixelSize();
  const int title = varnel::design::TextScale::font(page.tabStrip()->tile(0), 12).pixelSize();
  const int greetingSize = greeting->font().pixelSize();
  varnel::design::TextScale::apply(&page, 1.3);
  EXPECT_EQ(page.toolbar()->field()->font().pixelSize(), std::lround(field * 1.3));
  EXPECT_EQ(varnel::design::TextScale::font(page.tabStrip()->tile(0), 12).pixelSize(),
            std::lround(title * 1.3));
  EXPECT_EQ(greeting->font().pixelSize(), std::lround(greetingSize * 1.3));
  // A narrow window builds the home page's look again, at the user's size: 30 px scaled.
  page_->resize(720, 700);
  FakeWebviewHosts::settle();
  EXPECT_EQ(greeting->font().pixelSize(), std::lround(30 * 1.3));
}

TEST_F(BrowserPageTest, ViewEventsUpdateTheTabAndAFinishedLoadBecomesHistory) {
  auto& page = start();
  const std::int64_t view = browse(QStringLiteral("a.example"));
  // Installed after the view exists, so the start runs on real time and only the delay before a
  // history entry is under the test's control.
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride override(timers);
  hosts_.load(view, QStringLiteral("https://a.example/page"), QStringLiteral("A page"));
  EXPECT_EQ(active().url, QStringLiteral("https://a.example/page"));
  EXPECT_EQ(active().title, QStringLiteral("A page"));
  EXPECT_FALSE(active().isLoading);
  EXPECT_EQ(page.addressText(), QStringLiteral("https://a.example/page"));
  hosts_.send(view, QStringLiteral("historyChanged"),
              EncodableMap{{EncodableValue("canGoBack"), EncodableValue(true)},
                           {EncodableValue("canGoForward"), EncodableValue(false)}});
  EXPECT_TRUE(active().canGoBack);

  // The entry is due 400 ms after the load ends: at 399 ms the store is still empty, and the one
  // millisecond that follows brings it.
  timers.advance(399ms);
  FakeWebviewHosts::settle();
  EXPECT_TRUE(runTask(app_.store->loadHistory()).isEmpty());
  timers.advance(1ms);
  FakeWebviewHosts::settle();
  const auto history = runTask(app_.store->loadHistory());
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0].url, QStringLiteral("https://a.example/page"));
  EXPECT_EQ(history[0].title, QStringLiteral("A page"));
  // The holder the address field and the home page suggest from has it at once, not after a restart.
  const auto holder = container_.read(varnel::app::historyProvider);
  ASSERT_EQ(holder->state().size(), 1);
  EXPECT_EQ(holder->state()[0].url, QStringLiteral("https://a.example/page"));

  // Going home 100 ms after a load writes nothing for that page.
  hosts_.load(view, QStringLiteral("https://a.example/second"), QStringLiteral("Second"));
  timers.advance(100ms);
  page.showHome(active());
  timers.advance(1000ms);
  FakeWebviewHosts::settle();
  EXPECT_EQ(runTask(app_.store->loadHistory()).size(), 1);
}

// The engine reports a failed load as an error and then, as for every load, that loading stopped: the
// failed address is no page the user saw, whichever report comes last.
TEST_F(BrowserPageTest, AFailedLoadLeavesNoHistoryEntryAndTheNextLoadIsRecorded) {
  start();
  const std::int64_t view = browse(QStringLiteral("127.0.0.1:9/nothing"));
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride override(timers);
  hosts_.send(view, QStringLiteral("loadingStateChanged"), EncodableValue(1));
  hosts_.send(view, QStringLiteral("onLoadError"), EncodableValue(6));
  hosts_.send(view, QStringLiteral("loadingStateChanged"), EncodableValue(2));
  // Longer than the 400 ms after which a finished load is recorded, so an entry for the failed
  // address would exist by now. The good load that follows in the same view shows that the failure
  // does not block later entries.
  timers.advance(1000ms);
  FakeWebviewHosts::settle();
  EXPECT_TRUE(runTask(app_.store->loadHistory()).isEmpty());

  hosts_.load(view, QStringLiteral("https://a.example/page"), QStringLiteral("A page"));
  timers.advance(400ms);
  FakeWebviewHosts::settle();
  const auto history = runTask(app_.store->loadHistory());
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0].url, QStringLiteral("https://a.example/page"));
}

// Closing the window tears the page down without the program's quit signal and without another turn
// of the event loop: a tab switch and a late title change must still be stored.
TEST_F(BrowserPageTest, TearingThePageDownStoresTheActiveTabWithItsLatestTitle) {
  start();
  const QString first = active().tabId;
  const std::int64_t view = browse(QStringLiteral("a.example"));
  hosts_.load(view, QStringLiteral("https://a.example/page"), QStringLiteral("A page"));
  newTab();
  // The second tab was active a moment ago, so the stored session has to catch up with this switch
  // for the right tab to come back as active.
  tabs().switchTab(first);
  // Nothing settles between this event and the teardown, so a write put off to the next turn of
  // the event loop would be lost.
  hosts_.send(view, QStringLiteral("titleChanged"), EncodableValue("Late title"));
  ASSERT_EQ(active().title, QStringLiteral("Late title"));

  page_.reset();

  // Reads the session back as the next start would, with a second manager over the same store, so
  // that only what was stored counts and not what the first one still holds in memory.
  TabManager restarted(app_.store);
  runTask(restarted.restoreSession());
  ASSERT_EQ(restarted.state().tabs.size(), 2);
  const std::optional<BrowserTab> restored = restarted.state().activeTab();
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->tabId, first);
  EXPECT_EQ(restored->title, QStringLiteral("Late title"));
}

TEST_F(BrowserPageTest, ClosingATabForgetsItsRecordsAndNoEntryIsWrittenForIt) {
  auto& page = start();
  const QString a = active().tabId;
  const std::int64_t view = browse(QStringLiteral("a.example"));
  // Makes another tab active, so that the load below ends in a background tab and closing it does
  // not close the last one.
  newTab();
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride override(timers);
  hosts_.load(view, QStringLiteral("https://a.example/"), QStringLiteral("A"));
  EXPECT_TRUE(page.historyRecorder().isPending(a));
  auto permissions = container_.read(varnel::security::sitePermissionsProvider);
  // The same site and permission are granted to two tabs. Closing one must remove only its own
  // grant, which shows that grants are dropped by tab and not by site.
  permissions->grant({a, QStringLiteral("https://a.example"), QStringLiteral("camera")});
  permissions->grant(
      {QStringLiteral("other"), QStringLiteral("https://a.example"), QStringLiteral("camera")});
  runTask(tabs().closeTab(a));
  FakeWebviewHosts::settle();
  EXPECT_EQ(page.controllerFor(a), nullptr);
  EXPECT_EQ(page.viewFor(a), nullptr);
  EXPECT_FALSE(page.historyRecorder().isPending(a));
  EXPECT_FALSE(page.historyRecorder().loadCount(a));
  EXPECT_FALSE(page.pageState().isLive(a));
  ASSERT_EQ(permissions->grants().size(), 1);
  EXPECT_EQ(permissions->grants()[0].tabId, QStringLiteral("other"));
  // Runs well past the 400 ms delay, so a recording that was still pending for the closed tab
  // would have been written.
  timers.advance(1000ms);
  FakeWebviewHosts::settle();
  EXPECT_TRUE(runTask(app_.store->loadHistory()).isEmpty());
}

TEST_F(BrowserPageTest, InternalSearchAddressGoesToTheCloudSearchPage) {
  auto& page = start();
  runTask(page.navigateTo(active(), QStringLiteral("varnel://search?q=two%20words")));
  // Checked before any waiting: the tab shows an empty page while the internal address is turned
  // into the cloud's own. The space in the query stays written as %20 on the way.
  EXPECT_EQ(page.currentPage()->objectName(), QStringLiteral("page-empty"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return active().url.startsWith(QStringLiteral("https://")); },
                              test::kEventWaitMs));
  EXPECT_EQ(active().url, QStringLiteral("https://api.olvek.invalid/search?q=two%20words"));
}

// In a build whose cloud is on this machine, a search typed in the address field carries its words to
// the cloud's port: the page opens only while the user's own program holds it.
TEST_F(BrowserPageTest, ASearchOnACloudOnThisMachineOpensOnlyWhileItsPortIsTheUsers) {
  bool portIsOurs = false;
  // Stays in force until the test ends and must be there before the page starts. The check holds a
  // reference to the flag, so changing `portIsOurs` later changes the answer without a new
  // override.
  const varnel::services::OlvekCloudOriginOverride cloud(
      QUrl(QStringLiteral("http://127.0.0.1:8796")),
      [&portIsOurs](quint16 port) { return port == 8796 && portIsOurs; });
  auto& page = start();
  // With the port in other hands the internal address stays in the tab and the reason is shown as
  // a message. It does not throw, unlike the submissions in the loop below.
  runTask(page.submit(QStringLiteral("varnel://search?q=kittens")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageShown(page) == varnel::services::kUntrustedCloudListener; },
                              test::kEventWaitMs));
  EXPECT_EQ(active().url, QStringLiteral("varnel://search?q=kittens"));
  // Plain words, which are turned into a search on the cloud, and the finished search address
  // typed by hand must be refused alike, and the tab keeps the address it had.
  for (const char* typed : {"kittens", "http://127.0.0.1:8796/search?q=kittens"}) {
    EXPECT_THROW(runTask(page.submit(QString::fromLatin1(typed))), foundation::UserError) << typed;
    EXPECT_EQ(active().url, QStringLiteral("varnel://search?q=kittens")) << typed;
  }
  EXPECT_THROW(runTask(page.navigateTo(active(), QStringLiteral("http://127.0.0.1:8796/anything"))),
               foundation::UserError);

  portIsOurs = true;
  runTask(page.submit(QStringLiteral("kittens")));
  EXPECT_EQ(active().url, QStringLiteral("http://127.0.0.1:8796/search?q=kittens"));
  // The override says no to port 9000 in any case, so the page opening shows that the check is not
  // asked about ports other than the cloud's.
  runTask(page.submit(QStringLiteral("http://127.0.0.1:9000/")));
  EXPECT_EQ(active().url, QStringLiteral("http://127.0.0.1:9000/"))
      << "other local pages are the user's to open";
}

// Every load the browser starts for a tab on the port of a cloud on this machine, under any name of this
// machine, waits for the check of who holds that port: restored at start, typed, reloaded and reopened.
TEST_F(BrowserPageTest, EveryLoadOnTheCloudsPortOnThisMachineIsChecked) {
  bool portIsOurs = false;
  const varnel::services::OlvekCloudOriginOverride cloud(
      QUrl(QStringLiteral("http://127.0.0.1:8796")),
      [&portIsOurs](quint16 port) { return port == 8796 && portIsOurs; });
  // Collects the loads the browser asked for, in order. A reload carries no address and is noted
  // for any view; a loadUrl counts only when it names the cloud's port.
  const auto loadsOfThePort = [this] {
    std::vector<QString> loads;
    for (const FakeWebviewHosts::Call& call : hosts_.calls) {
      const QString* url = call.arguments.asString();
      if (call.method == u"reload") loads.push_back(QStringLiteral("(reload)"));
      if (call.method == u"loadUrl" && url && url->contains(QStringLiteral(":8796"))) loads.push_back(*url);
    }
    return loads;
  };
  BrowserTab restored;
  restored.tabId = QStringLiteral("restored");
  restored.url = QStringLiteral("http://localhost:8796/search?q=restored");
  restored.isActive = true;
  storeTabs({restored});
  auto& page = start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageShown(page) == varnel::services::kUntrustedCloudListener; },
                              test::kEventWaitMs));
  EXPECT_EQ(loadsOfThePort(), std::vector<QString>()) << "restored at start";

  newTab();
  // The port is the user's for a single load, so that there is a page on it to reload and reopen.
  // From then on the list must stay at this one address.
  portIsOurs = true;
  const std::int64_t view = browse(QStringLiteral("http://127.0.0.1:8796/search?q=kittens"));
  const QString shown = QStringLiteral("http://127.0.0.1:8796/search?q=kittens");
  hosts_.load(view, shown, QStringLiteral("kittens"));
  ASSERT_EQ(loadsOfThePort(), std::vector<QString>{shown});
  portIsOurs = false;

  auto* field = page.toolbar()->field();
  // Other spellings that reach this machine: the name, the IPv6 loopback, a name under localhost
  // with mixed case and a closing dot, and 0.0.0.0.
  for (const char* typed : {"http://localhost:8796/search?q=secret", "http://[::1]:8796/search?q=secret",
                            "http://Search.LOCALHOST.:8796/?q=secret", "http://0.0.0.0:8796/?q=secret"}) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(typed));
    QTest::keyClick(field, Qt::Key_Return);
    FakeWebviewHosts::settle();
    EXPECT_EQ(active().url, shown) << typed;
    EXPECT_EQ(page.addressText(), shown) << typed << ": the field shows the page that stayed";
    // Unlike an address that is refused for its form, this one does not stay in the field to be
    // corrected: the edit ends and the typed words are gone from it.
    EXPECT_FALSE(field->text().contains(QStringLiteral("secret"))) << field->text().toStdString();
  }
  EXPECT_EQ(loadsOfThePort(), std::vector<QString>{shown}) << "typed";

  key(QKeySequence(Qt::CTRL | Qt::Key_R));
  // The shortcut and the toolbar's button are separate ways to reload, so both are used before the
  // list is compared. The button is found by its tooltip.
  for (QAbstractButton* button : page.toolbar()->findChildren<QAbstractButton*>()) {
    if (button->toolTip() == u"Reload") button->click();
  }
  FakeWebviewHosts::settle();
  EXPECT_EQ(loadsOfThePort(), std::vector<QString>{shown}) << "reloaded";

  key(QKeySequence(Qt::CTRL | Qt::Key_W));
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  // The reopened tab gets its address back, but the address alone must not bring a load with it.
  ASSERT_EQ(active().url, shown);
  FakeWebviewHosts::settle();
  EXPECT_EQ(loadsOfThePort(), std::vector<QString>{shown}) << "reopened";
}

TEST_F(BrowserPageTest, ANavigationBlockedEventStopsLoadingAndSaysSo) {
  auto& page = start();
  const std::int64_t view = browse(QStringLiteral("a.example"));
  EXPECT_TRUE(active().isLoading);
  // The engine sends no further report that loading ended, so the page itself has to clear the
  // loading flag and name the reason.
  hosts_.send(view, QStringLiteral("browserEvent"),
              EncodableMap{{EncodableValue("kind"), EncodableValue("navigationBlocked")}});
  EXPECT_FALSE(active().isLoading);
  EXPECT_EQ(messageShown(page), QStringLiteral("Navigation blocked"));
}

TEST_F(BrowserPageTest, BackUsesPageHistoryThenTheOpenerThenHomeThenClosesTabsAndTheApp) {
  auto& page = start();
  const QString first = active().tabId;
  const std::int64_t view = browse(QStringLiteral("a.example"));
  hosts_.load(view, QStringLiteral("https://a.example/"), QStringLiteral("A"));
  // Sets up the first step: while the view says it can go back, the request goes to the view as a
  // single goBack and the tab stays.
  hosts_.send(view, QStringLiteral("historyChanged"),
              EncodableMap{{EncodableValue("canGoBack"), EncodableValue(true)},
                           {EncodableValue("canGoForward"), EncodableValue(false)}});
  EXPECT_TRUE(runTask(page.goBack(active())));
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("goBack")).size(), 1u);

  // A tab opened from another, without history: back closes it and the opener comes back.
  const QString child = newTab({.url = QStringLiteral("https://child.example/"), .openerTabId = first});
  EXPECT_TRUE(runTask(page.goBack(active())));
  EXPECT_EQ(tabs().state().indexOf(child), -1);
  EXPECT_EQ(active().tabId, first);
  EXPECT_EQ(page.addressText(), QStringLiteral("https://a.example/"));

  // A back for a tab that is not the active one does nothing.
  const QString other = newTab({.url = QStringLiteral("https://o.example/"), .activate = false});
  // A copy of the tab from the state, as a caller might still hold it after the user has moved on.
  // The answer is true although nothing was done, and the tab is still there.
  const auto otherTab = tabs().state().tabs[tabs().state().indexOf(other)];
  EXPECT_TRUE(runTask(page.goBack(otherTab)));
  EXPECT_NE(tabs().state().indexOf(other), -1);
  runTask(tabs().closeTab(other));

  // No history, no opener: home, then the tab closes, then the application.
  hosts_.send(view, QStringLiteral("historyChanged"),
              EncodableMap{{EncodableValue("canGoBack"), EncodableValue(false)},
                           {EncodableValue("canGoForward"), EncodableValue(false)}});
  // A second tab is needed so that closing the first one is possible without ending the program.
  // Going back then takes three steps: the page gives way to home, the tab at home closes, and
  // only the last tab's back request calls the exit handler.
  newTab();
  tabs().switchTab(first);
  runTask(page.handleSystemBack());
  EXPECT_EQ(active().url, QStringLiteral("varnel://home"));
  runTask(page.handleSystemBack());
  EXPECT_EQ(tabs().state().indexOf(first), -1);
  EXPECT_EQ(tabs().state().tabs.size(), 1);
  EXPECT_EQ(exits_, 0);
  runTask(page.handleSystemBack());
  EXPECT_EQ(exits_, 1);
}

// With the find field focused, the bar, the assistant panel and the developer tools all open, each
// back request undoes one thing. The first is used up by the focused field and leaves the bar
// open; the next three close the bar, the panel and the tools, and the web page is still there
// afterwards.
TEST_F(BrowserPageTest, BackClosesTheInnermostThingFirst) {
  auto& page = start(std::nullopt, 1000);
  browse(QStringLiteral("a.example"));
  page.openFindBar();
  container_.read(varnel::app::uiChromeProvider)->toggleAi();
  container_.read(varnel::app::uiChromeProvider)->toggleDevTools();
  page.findBar()->field()->setFocus();
  FakeWebviewHosts::settle();
  runTask(page.handleSystemBack());
  EXPECT_TRUE(page.findBarOpen());
  runTask(page.handleSystemBack());
  EXPECT_FALSE(page.findBarOpen());
  runTask(page.handleSystemBack());
  EXPECT_FALSE(container_.read(varnel::app::uiChromeProvider)->state().aiPanelOpen);
  runTask(page.handleSystemBack());
  EXPECT_FALSE(container_.read(varnel::app::uiChromeProvider)->state().devToolsOpen);
  EXPECT_NE(active().url, QStringLiteral("varnel://home"));
}

// The exit handler only counts, so the page lives on after the first exit and the second half can
// use it. With a private tab open the count stays at 1 until the dialog is confirmed, and then
// becomes 2.
TEST_F(BrowserPageTest, ExitAsksFirstOnlyWhilePrivateTabsAreOpen) {
  auto& page = start();
  page.confirmExit();
  EXPECT_EQ(exits_, 1) << "exit quits at once; it does not walk the back steps";
  newTab({.isPrivate = true});
  page.confirmExit();
  EXPECT_EQ(exits_, 1);
  auto* dialog = page.findChild<QWidget*>(QStringLiteral("exit-dialog"));
  ASSERT_NE(dialog, nullptr);
  auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("exit-confirm"));
  ASSERT_NE(confirm, nullptr);
  confirm->click();
  FakeWebviewHosts::settle();
  EXPECT_EQ(exits_, 2);
}

TEST_F(BrowserPageTest, FindRunsInTheActiveTabAndShowsWhetherItFound) {
  auto& page = start();
  // On the home page there is no web page to search, so the bar does not open and a message says
  // why.
  page.openFindBar();
  EXPECT_FALSE(page.findBarOpen());
  EXPECT_EQ(messageShown(page), QStringLiteral("Find in page works on a loaded web page."));

  const std::int64_t view = browse(QStringLiteral("a.example"));
  page.openFindBar();
  ASSERT_TRUE(page.findBarOpen());
  EXPECT_TRUE(page.findBar()->isVisible());
  page.findBar()->field()->setText(QStringLiteral(" say \"hi\" "));
  // The fake host answers scripts with this text from now on. It is the script's result as JSON,
  // so "true" means that the text was found and anything like "null" below that it was not.
  hosts_.replies[QStringLiteral("executeScript")] = EncodableValue(QStringLiteral("true"));
  runTask(page.runFind(false));
  EXPECT_EQ(page.findFound(), true);
  EXPECT_EQ(page.findBar()->status()->text(), QStringLiteral("Found"));
  const auto& last = hosts_.calls.back();
  // The text reaches the script as a quoted literal: its outer spaces are kept and its quotes
  // escaped, so they cannot end the string. In window.find the next three arguments stand for
  // case, backwards and wrap around, so runFind(false) searches backwards, ignores case and goes
  // on past the page's edge.
  EXPECT_EQ(last.view, view);
  EXPECT_EQ(*last.arguments.asString(),
            QStringLiteral(R"(window.find(" say \"hi\" ", false, true, true, false, false, false))"));
  hosts_.replies[QStringLiteral("executeScript")] = EncodableValue(QStringLiteral("null"));
  runTask(page.runFind(true));
  EXPECT_EQ(page.findBar()->status()->text(), QStringLiteral("Not found"));
  page.findBar()->field()->clear();
  // An empty search has no result at all, which differs from "Not found": the value is nullopt and
  // the status text is hidden.
  runTask(page.runFind(true));
  EXPECT_EQ(page.findFound(), std::nullopt);
  EXPECT_FALSE(page.findBar()->status()->isVisible());
  page.closeFindBar();
  EXPECT_FALSE(page.findBar()->isVisible());
}

// A window width and which of the caption bar, the tab strip and the docked side panel must be
// visible at it.
struct WidthCase {
  int width;
  bool caption;
  bool strip;
  bool panel;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside WidthCase.
// Failures then read "700 px" and not a dump of bytes.
void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.width << " px"; }

class BrowserPageLayoutTest : public BrowserPageTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(BrowserPageLayoutTest, BreakpointsDecideCaptionStripAndSidePanel) {
  const WidthCase c = GetParam();
  // Started with the window frame set up, since the caption bar is checked as well. The assistant
  // is switched on so that a hidden side panel can only be due to the width.
  auto& page = start(std::nullopt, c.width, true);
  container_.read(varnel::app::uiChromeProvider)->toggleAi();
  FakeWebviewHosts::settle();
  ASSERT_NE(page.captionBar(), nullptr);
  EXPECT_EQ(page.captionBar()->isVisible(), c.caption);
  EXPECT_EQ(page.tabStrip()->isVisible(), c.strip);
  EXPECT_EQ(page.sidePanel()->isVisible(), c.panel);
  EXPECT_EQ(page.toolbar()->inputs().wide, c.strip);
}

// Pairs on both sides of each limit: between 699 and 700 the caption bar gives way to the tab
// strip, and between 899 and 900 the side panel appears.
INSTANTIATE_TEST_SUITE_P(Widths, BrowserPageLayoutTest,
                         ::testing::Values(WidthCase{699, true, false, false},
                                           WidthCase{700, false, true, false},
                                           WidthCase{899, false, true, false},
                                           WidthCase{900, false, true, true}));

// The panel opens 380 px wide. A request for 2000 ends at 460 and one for 10 at 340, so a stored
// or dragged width outside these bounds cannot squeeze the page or the panel.
TEST_F(BrowserPageTest, ThePanelWidthStaysBetweenItsBounds) {
  start(std::nullopt, 1000);
  auto chrome = container_.read(varnel::app::uiChromeProvider);
  chrome->toggleAi();
  FakeWebviewHosts::settle();
  EXPECT_EQ(page_->sidePanel()->width(), 380);
  chrome->setAiWidth(2000);
  FakeWebviewHosts::settle();
  EXPECT_EQ(page_->sidePanel()->width(), 460);
  chrome->setAiWidth(10);
  FakeWebviewHosts::settle();
  EXPECT_EQ(page_->sidePanel()->width(), 340);
}

// Notes the tab and the task in one string, so that a task sent to the wrong tab shows in the
// comparison.
class RecordingAgent : public varnel::browser::AgentEntry {
 public:
  void startBrowserAgent(const QString& prompt, const QString& tabId) override {
    started.append(tabId + u' ' + prompt);
  }
  QStringList started;
};

// The agent asks before it acts: the prompt for the panel's conversation shows over the docked panel, one
// for another tab does not, and closing the panel answers a pending prompt no.
TEST_F(BrowserPageTest, TheDockedPanelShowsTheAgentsPromptForItsTabAndClosingItDenies) {
  start(std::nullopt, 1280);
  const QString first = active().tabId;
  auto chrome = container_.read(varnel::app::uiChromeProvider);
  chrome->toggleAi();
  FakeWebviewHosts::settle();
  auto* host = page_->findChild<varnel::browser::AssistantPermissionHost*>();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->child(), page_->assistantPanel());
  auto controller = container_.read(varnel::browser::assistantPermissionProvider);
  // Asked before the panel's own prompt, so the host is seen to pass over a prompt for another tab
  // and still show the next one for its own.
  const auto elsewhere = clickPrompt(QStringLiteral("another-tab"));
  auto unanswered = controller->request(elsewhere);
  EXPECT_EQ(host->sheet(), nullptr) << "another tab's prompt is not shown over this conversation";
  const auto asked = clickPrompt(first);
  auto answer = controller->request(asked);
  ASSERT_NE(host->sheet(), nullptr);
  chrome->toggleAi();
  FakeWebviewHosts::settle();
  EXPECT_EQ(page_->assistantPanel(), nullptr);
  // Fatal, because the line after it waits for the answer: a prompt still open would have none to
  // give. Denied means that the answer is false.
  ASSERT_TRUE(asked->isAnswered());
  EXPECT_FALSE(test::runTask(asked->answer()));
}

TEST_F(BrowserPageTest, TheSidePanelFollowsTheActiveTabAndClosingItDropsTheDraft) {
  auto& page = start(std::nullopt, 1280);
  auto agent = std::make_shared<RecordingAgent>();
  auto handoffs = page.handoffs();
  handoffs.agent = agent;
  page.setHandoffs(handoffs);
  const QString first = active().tabId;
  // Builds a finished conversation without a network: the request id ties the answer to its
  // question, and together they make the two message widgets expected below.
  auto conversations = container_.read(varnel::app::tabAiProvider);
  const int request = conversations->beginRequest(first, QStringLiteral("Hello"));
  conversations->appendAnswer(first, QStringLiteral("Hi"), request);
  conversations->finish(first, {.requestId = request});
  auto chrome = container_.read(varnel::app::uiChromeProvider);
  chrome->toggleAi();
  FakeWebviewHosts::settle();
  varnel::browser::AIPanelV2* panel = page.assistantPanel();
  ASSERT_NE(panel, nullptr);
  // Brings the panel up to date at once, so the checks do not depend on when it would have redrawn
  // itself.
  panel->refreshNow();
  EXPECT_EQ(panel->inputs().conversationTabId, first);
  EXPECT_EQ(panel->messageWidgets().size(), 2);

  // Left unsent on purpose. After the switch to the new tab the same panel must show neither this
  // text nor the first tab's messages.
  panel->composer()->setText(QStringLiteral("half typed"));
  const QString second = newTab();
  FakeWebviewHosts::settle();
  ASSERT_EQ(page.assistantPanel(), panel);
  panel->refreshNow();
  EXPECT_EQ(panel->inputs().conversationTabId, second);
  EXPECT_TRUE(panel->composer()->text().isEmpty()) << "a draft stays with its conversation";
  EXPECT_TRUE(panel->messageWidgets().isEmpty());

  // A task started from the panel belongs to the tab it now shows.
  emit panel->header()->menuChosen(QStringLiteral("agent"));
  panel->composer()->setText(QStringLiteral("find the cheapest flight"));
  panel->sendMessage();
  // It leaves once the page was looked at for a field for a secret.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !agent->started.isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(agent->started, QStringList{second + QStringLiteral(" find the cheapest flight")});

  // Only the agent was replaced in the hand-offs, so this reaches the page's own assistant entry,
  // which puts the text into the composer without sending it.
  page.handoffs().assistant->openAiDraft(QStringLiteral("Explain this error"));
  panel->refreshNow();
  EXPECT_EQ(panel->composer()->text(), QStringLiteral("Explain this error"));
  chrome->toggleAi();
  FakeWebviewHosts::settle();
  EXPECT_EQ(page.assistantPanel(), nullptr);
  EXPECT_EQ(page.assistant().draft(), std::nullopt);
  // Opening it again makes a new panel. It starts empty only if the draft was dropped on the
  // page's side too, and the old `panel` pointer must not be used any more.
  chrome->toggleAi();
  FakeWebviewHosts::settle();
  ASSERT_NE(page.assistantPanel(), nullptr);
  EXPECT_TRUE(page.assistantPanel()->composer()->text().isEmpty());
}

TEST_F(BrowserPageTest, TabShortcuts) {
  auto& page = start();
  page.setFocus();
  const QString first = active().tabId;
  key(QKeySequence(Qt::CTRL | Qt::Key_T));
  // The new tab is made by a task that may outlast the key press, and reading the active id too
  // early would give the old tab.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == 2; }, test::kEventWaitMs));
  const QString second = active().tabId;
  key(QKeySequence(Qt::CTRL | Qt::Key_T));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == 3; }, test::kEventWaitMs));
  const QString third = active().tabId;
  // From the third and last tab the step forward wraps round to the first, and the step back from
  // there wraps to the third again.
  key(QKeySequence(Qt::CTRL | Qt::Key_Tab));
  EXPECT_EQ(active().tabId, first);
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
  EXPECT_EQ(active().tabId, third);
  key(QKeySequence(Qt::CTRL | Qt::Key_2));
  EXPECT_EQ(active().tabId, second);
  // With three tabs there is no fifth, so the key changes nothing, while 9 means the last tab
  // whatever their number.
  key(QKeySequence(Qt::CTRL | Qt::Key_5));
  EXPECT_EQ(active().tabId, second);
  key(QKeySequence(Qt::CTRL | Qt::Key_9));
  EXPECT_EQ(active().tabId, third);
  key(QKeySequence(Qt::CTRL | Qt::Key_L));
  EXPECT_TRUE(page.toolbar()->field()->hasFocus());
  key(QKeySequence(Qt::Key_Escape));
  EXPECT_FALSE(page.toolbar()->field()->hasFocus());
}

TEST_F(BrowserPageTest, ClosedTabsReopenNewestFirstAndPrivateOnesNever) {
  auto& page = start();
  page.setFocus();
  for (const char* url : {"https://one.example/", "https://two.example/", "https://three.example/"}) {
    newTab({.url = QString::fromLatin1(url)});
  }
  // Opened last and so active, which makes it the first to be closed. It would come back if
  // private tabs were kept among the closed ones.
  newTab({.url = QStringLiteral("https://private.example/"), .isPrivate = true});
  // Four closes take away the private tab and then three, two and one, which leaves the home tab.
  // The last one closed was therefore "one", and it must be the first to come back.
  for (int i = 0; i < 4; ++i) {
    const qsizetype before = tabs().state().tabs.size();
    key(QKeySequence(Qt::CTRL | Qt::Key_W));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tabs().state().tabs.size() == before - 1; }, test::kEventWaitMs));
  }
  QStringList reopened;
  for (int i = 0; i < 3; ++i) {
    const qsizetype before = tabs().state().tabs.size();
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tabs().state().tabs.size() == before + 1; }, test::kEventWaitMs));
    reopened.append(active().url);
  }
  EXPECT_EQ(reopened,
            (QStringList{"https://one.example/", "https://two.example/", "https://three.example/"}));
  // The three regular tabs are back, so one more reopen has only the private tab left to find. A
  // fixed quiet wait is used because something that must not happen cannot be waited for.
  const qsizetype before = tabs().state().tabs.size();
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(tabs().state().tabs.size(), before) << "the private tab came back";
}

// Both are open at a width where the panel is docked. One Escape may close only the find bar; the
// panel takes a second one.
TEST_F(BrowserPageTest, EscapeClosesTheFindBarBeforeTheAssistantPanel) {
  auto& page = start(std::nullopt, 1000);
  browse(QStringLiteral("a.example"));
  auto chrome = container_.read(varnel::app::uiChromeProvider);
  chrome->toggleAi();
  page.openFindBar();
  key(QKeySequence(Qt::Key_Escape));
  EXPECT_FALSE(page.findBarOpen());
  EXPECT_TRUE(chrome->state().aiPanelOpen);
  key(QKeySequence(Qt::Key_Escape));
  EXPECT_FALSE(chrome->state().aiPanelOpen);
}

TEST_F(BrowserPageTest, TheBackKeyIsABackRequestToThePage) {
  auto& page = start();
  browse(QStringLiteral("a.example"));
  page.openFindBar();
  // Moves the focus out of the find field, which would otherwise use up the first back request. So
  // the first key closes the bar and the second sends the page home.
  page.setFocus();
  key(QKeySequence(Qt::Key_Back));
  EXPECT_FALSE(page.findBarOpen());
  key(QKeySequence(Qt::Key_Back));
  EXPECT_EQ(active().url, QStringLiteral("varnel://home"));
}

TEST_F(BrowserPageTest, TheAssistantKeyOpensTheSheetInANarrowWindow) {
  // At 600 px the window is below the width for a docked panel, so the assistant has to come as a
  // sheet. It is searched for from the window, since the sheet need not be a child of the page.
  auto& page = start(std::nullopt, 600);
  page.toolbar()->setFocus();
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  EXPECT_NE(page.window()->findChild<QWidget*>(QStringLiteral("assistant-sheet")), nullptr);
}

}  // namespace

// The box on the home page takes the same path as the address field: text without a scheme that
// looks like an address gets https and opens, and is not searched for. The page then replaces the
// home page in the same tab.
TEST_F(BrowserPageTest, TheHomePageSearchBoxSubmitsThroughTheAddressField) {
  start();
  auto* input = page_->currentPage()->findChild<QLineEdit*>(QStringLiteral("home-search-input"));
  ASSERT_NE(input, nullptr);
  input->setText(QStringLiteral("example.org/docs"));
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([this] { return active().url == QStringLiteral("https://example.org/docs"); },
                              test::kEventWaitMs));
  EXPECT_NE(page_->currentPage()->objectName(), QStringLiteral("home-page"));
}
