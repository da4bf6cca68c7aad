/*
 * Drives the developer tools dock in a real browser page against a local web server. Each test
 * registers its replies, opens a page and waits for its title, opens the dock, and then waits for
 * panels to catch up, since page loads, scripts and snapshots finish later than the calls that
 * start them. The scenarios cover the dock's geometry without reloading the page, the console in
 * the page's own script world, the elements tree following new documents, and the network panel's
 * empty state. Replies that are held back keep a load unfinished on purpose.
 */
#include "event_wait.h"
#include "fake_http_server.h"
#include "live_browser_page.h"
#include "run_task.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/devtools/console_panel.h"
#include "varnel/devtools/devtools_header.h"
#include "varnel/devtools/devtools_resize_handle.h"
#include "varnel/devtools/devtools_tabs.h"
#include "varnel/devtools/devtools_workspace.h"
#include "varnel/devtools/dom_tree_view.h"
#include "varnel/devtools/elements_panel.h"
#include "varnel/devtools/network_panel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using varnel::browser::VarnelBrowser;
using varnel::devtools::DevToolsDock;

test::FakeReply html(const QByteArray& body) {
  return test::FakeReply::text(body, 200, "text/html; charset=utf-8");
}

// The browser page over real web views and a local web server, with the developer tools opened as a
// user opens them.
class DockScenarioTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no scenario goes on without its
  // temporary directory.
  void SetUp() override { ASSERT_TRUE(home_.isValid()); }

  // Waits for the page's own title: until its view exists the tab carries its host as a title.
  VarnelBrowser& open(const QString& path, const QString& title) {
    auto& browser = live_.open(server_.url(path).toString(), {1280, 800});
    EXPECT_TRUE(live_.activeShows(title));
    EXPECT_NE(browser.controllerFor(active().tabId), nullptr);
    return browser;
  }

  // Returns a copy of the tab's state at this moment. A wait has to call it again on each try, or
  // it would look at the same old values until it times out.
  varnel::BrowserTab active() { return live_.active(); }
  varnel::app::UiChromeNotifier& chrome() { return *live_.container().read(varnel::app::uiChromeProvider); }
  // Null while the dock is closed. The tests use that to wait for it to open and to close, and
  // they ask again instead of keeping the pointer.
  DevToolsDock* dock() { return live_.page().devTools()->dock(); }

  // Presses the keys and waits for the dock they open.
  bool opensDock(const QKeySequence& keys) {
    live_.press(keys);
    return QTest::qWaitFor([this] { return dock() != nullptr; }, test::kEventWaitMs);
  }

  // What the page's own world holds under `expression`, as text.
  std::optional<QString> pageValue(const QString& expression) {
    // Runs in the active tab's view and in the page's world, so it sees the variables that the
    // page's own scripts set. Some tests call it for its effect alone and end the expression with
    // ", 0", which gives the script a plain number as its value in place of the undefined that
    // click() and submit() return.
    return test::runTask(varnel::browser::runTabScript(live_.page().controllerFor(active().tabId), expression,
                                                       varnel::browser::ScriptWorld::page));
  }

  // Compares the path exactly and counts requests of any method, so a GET and a POST to one
  // address add up.
  int requestsFor(const QByteArray& path) const {
    int count = 0;
    for (const auto& request : server_.requests()) count += request.path == path ? 1 : 0;
    return count;
  }

  // Sends press, move and release straight to the handle, with the way to go given as an offset
  // from its middle.
  void drag(QWidget* handle, QPoint by) {
    const QPointF start = handle->mapToGlobal(QPointF(handle->width() / 2.0, handle->height() / 2.0));
    // The positions are kept in global coordinates and turned into local ones for each event,
    // because the handle may itself have moved with the dock's edge since the event before.
    auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
      QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(by), Qt::LeftButton);
    // The button that is being let go is still named as the event's cause but is no longer among
    // the held ones, hence NoButton.
    send(QEvent::MouseButtonRelease, start + QPointF(by), Qt::NoButton);
  }

  // The order of these members matters: live_ is built from the directory's path and the server's
  // address, so both must come before it. Members are destroyed in reverse, so the page goes first
  // and its server and directory after it.
  QTemporaryDir home_;
  test::FakeHttpServer server_;
  test::LiveBrowserPage live_{home_.path(), server_.url(QStringLiteral("/feed"))};
};

TEST_F(DockScenarioTest, OpeningMovingResizingAndClosingTheDockNeverReloadsThePage) {
  // The page leaves two traces of a reload. The random marker lives in the script state and would
  // change, and the counter in sessionStorage outlives a reload within the tab and would go from 1
  // to 2. The server's own request count is the third witness.
  server_.route(
      "GET", "/counter",
      html("<!DOCTYPE html><html><head><title>Counter</title></head><body><main>count</main><script>"
           "window.marker = Math.random();"
           "sessionStorage.setItem('loads', String(Number(sessionStorage.getItem('loads') || 0) + 1));"
           "</script></body></html>"));
  auto& page = open(QStringLiteral("/counter"), QStringLiteral("Counter"));
  const std::optional<QString> marker = pageValue(QStringLiteral("window.marker"));
  ASSERT_TRUE(marker && !marker->isEmpty());

  ASSERT_TRUE(opensDock(QKeySequence(Qt::Key_F12)));
  // The bottom dock takes 62 percent of the workspace, rounded to a whole pixel: a workspace 700
  // high would give 434.
  const int workspaceHeight = page.devTools()->height();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dock()->height() == std::lround(0.62 * workspaceHeight); },
                              test::kEventWaitMs))
      << dock()->height() << " of " << workspaceHeight;
  auto* elements = qobject_cast<varnel::devtools::ElementsPanel*>(dock()->panel());
  ASSERT_NE(elements, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return elements->details().has_value(); }, test::kEventWaitMs));
  // The test selects nothing itself, so these are the details of the element that the panel picks
  // on opening.
  EXPECT_EQ((*elements->details())["tag"], "body");

  dock()->header()->positionMenu()->findChild<QAction*>("devtools-dock-position-right")->trigger();
  // Docked to the right of a page 1280 wide, the dock is 480 wide, starts at x = 800 and fills the
  // full height.
  EXPECT_EQ(dock()->geometry(), QRect(1280 - 480, 0, 480, workspaceHeight));
  // On the right side the handle widens the dock when it moves left, so -70 takes the width from
  // 480 to 550.
  drag(dock()->findChild<varnel::devtools::DevToolsResizeHandle*>(), {-70, 0});
  EXPECT_EQ(dock()->width(), 550);
  dock()->findChild<QAbstractButton*>("devtools-close")->click();
  EXPECT_TRUE(QTest::qWaitFor([this] { return dock() == nullptr; }, test::kEventWaitMs));
  EXPECT_FALSE(chrome().state().devToolsOpen);

  // These checks come last so that they cover the opening, moving, resizing and closing above
  // together.
  EXPECT_EQ(requestsFor("/counter"), 1);
  EXPECT_EQ(pageValue(QStringLiteral("sessionStorage.getItem('loads')")), "1");
  EXPECT_EQ(pageValue(QStringLiteral("window.marker")), marker)
      << "the page's script state is the same page's";
}

TEST_F(DockScenarioTest, TheConsoleSeesPageGlobalsWhileAForgedWriterCannotFoolTheElementsTree) {
  // The page replaces JSON.stringify before the dock opens, so that an object with a "root" key
  // turns into a tree whose tag is "forged". A snapshot written with the page's function would
  // carry that tag. Other values still go through the saved original.
  server_.route(
      "GET", "/forger",
      html("<!DOCTYPE html><html><head><title>Forger</title></head><body><p id=\"real\">real</p><script>"
           "const write = JSON.stringify;"
           "JSON.stringify = function (value, ...rest) {"
           "  return value && typeof value === 'object' && 'root' in value"
           "      ? '{\"root\": {\"tag\": \"forged\"}}' : write(value, ...rest);"
           "};"
           "window.pageGlobal = {name: 'visible', n: 3};"
           "</script></body></html>"));
  open(QStringLiteral("/forger"), QStringLiteral("Forger"));
  ASSERT_TRUE(opensDock(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)));
  auto* elements = qobject_cast<varnel::devtools::ElementsPanel*>(dock()->panel());
  ASSERT_TRUE(QTest::qWaitFor([&] { return elements->details().has_value(); }, test::kEventWaitMs))
      << elements->domError().value_or("").toStdString()
      << elements->inspectError().value_or("").toStdString();
  ASSERT_TRUE(elements->snapshot());
  EXPECT_EQ(elements->snapshot()->root.tag, "html");
  // The row's path counts children from 0 at each level: 0 is html, 0.1 is its second child, body,
  // after head, and 0.1.0 is the paragraph, the first child of body.
  EXPECT_NE(elements->tree()->row(QStringLiteral("0.1.0")), nullptr);

  chrome().setDevToolsTab(varnel::devtools::kConsoleTab);
  // The dock shows another panel after the switch, so the console is looked up only once the cast
  // succeeds.
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return qobject_cast<varnel::devtools::ConsolePanel*>(dock()->panel()) != nullptr; },
      test::kEventWaitMs));
  auto* console = qobject_cast<varnel::devtools::ConsolePanel*>(dock()->panel());
  console->input()->setText(QStringLiteral("window.pageGlobal"));
  QTest::keyClick(console->input(), Qt::Key_Return);
  // One command makes two entries, and the answer is the later one. Waiting for both keeps the
  // checks below from reading the log too early.
  ASSERT_TRUE(QTest::qWaitFor([&] { return console->log().entries().size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(console->log().entries().back()->level, "result");
  EXPECT_EQ(console->log().entries().back()->text, "{name: visible, n: 3}");
}

// A policy that allows only the site's own script files and requires Trusted Types refuses eval in the
// page's world; what the user types still runs there, and what it declares stays for the next command.
TEST_F(DockScenarioTest, TheConsoleWorksOnAPageWhosePolicyRefusesEval) {
  test::FakeReply strict = html(
      "<!DOCTYPE html><html><head><title>Strict</title><script src=\"/strict.js\"></script></head>"
      "<body>strict</body></html>");
  // With 'self' as the sole script source, inline scripts are refused as well as eval. That is why
  // the page's global is set by /strict.js and not by a script block as on the other pages.
  strict.headers.append(std::pair<QByteArray, QByteArray>(
      "Content-Security-Policy", "script-src 'self'; require-trusted-types-for 'script'"));
  server_.route("GET", "/strict", strict);
  server_.route("GET", "/strict.js",
                test::FakeReply::text("window.pageGlobal = {name: 'strict', n: 2};", 200, "text/javascript"));
  open(QStringLiteral("/strict"), QStringLiteral("Strict"));
  // The tab is chosen while the dock is still closed, so the dock opens on the console and no wait
  // for a change of panel is needed.
  chrome().setDevToolsTab(varnel::devtools::kConsoleTab);
  ASSERT_TRUE(opensDock(QKeySequence(Qt::Key_F12)));
  auto* console = qobject_cast<varnel::devtools::ConsolePanel*>(dock()->panel());
  ASSERT_NE(console, nullptr);
  // The order counts: the third command gives 42 only if the declaration from the second is still
  // there. The last one calls a function that does not exist, to see how an error is shown.
  const QStringList commands = {QStringLiteral("window.pageGlobal"), QStringLiteral("let answer = 41"),
                                QStringLiteral("answer + 1"), QStringLiteral("missing()")};
  for (const QString& command : commands) {
    // The log grows with every command, so each wait is measured from the size before it. Without
    // the wait, the next command could be typed before the answer to this one had arrived.
    const qsizetype before = console->log().entries().size();
    console->input()->setText(command);
    QTest::keyClick(console->input(), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return console->log().entries().size() == before + 2; }, test::kEventWaitMs))
        << command.toStdString();
  }
  QStringList answers;
  for (const auto& entry : console->log().entries()) {
    // Entries of other levels are skipped. The declaration answers with null, and the failed call
    // is also logged as a result, with its message as the text.
    if (entry->level == u"result") answers.append(entry->text);
  }
  EXPECT_EQ(answers.join(u" | ").toStdString(),
            "{name: strict, n: 2} | null | 42 | Error: missing is not defined");
}

// The tree is the document shown once the page has loaded, however the user left the page before it.
TEST_F(DockScenarioTest, AfterANavigationTheElementsTreeIsTheNewPages) {
  // Each page has a tag that the other two lack, so finding section or article in the tree proves
  // which document it was taken from.
  server_.route("GET", "/first",
                html("<html><head><title>First</title></head><body><p id=\"first\">1</p>"
                     "<a id=\"next\" href=\"/second\">next</a></body></html>"));
  server_.route("GET", "/second",
                html("<html><head><title>Second</title></head><body><section>2</section></body></html>"));
  server_.route("GET", "/third",
                html("<html><head><title>Third</title></head><body><article>3</article></body></html>"));
  auto& page = open(QStringLiteral("/first"), QStringLiteral("First"));
  ASSERT_TRUE(opensDock(QKeySequence(Qt::Key_F12)));
  // Looks the panel up on every call, and a wait built on it copes with a moment when there is no
  // snapshot.
  const auto elements = [this] { return qobject_cast<varnel::devtools::ElementsPanel*>(dock()->panel()); };
  const auto treeHas = [&elements](const char* tag) {
    return QTest::qWaitFor(
        [&] {
          return elements() && elements()->snapshot() &&
                 elements()->snapshot()->findTag(QString::fromLatin1(tag)) != nullptr;
        },
        test::kEventWaitMs);
  };
  ASSERT_TRUE(treeHas("p"));

  // One move is started by the page itself and the other by the address bar's route through
  // submit, and both must end with the tree of the new page.
  const struct {
    const char* how;
    std::function<void()> go;
    const char* title;
    const char* tag;
  } moves[] = {
      {"a link", [this] { pageValue(QStringLiteral("document.getElementById('next').click(), 0")); },
       "Second", "section"},
      {"a typed address",
       [&page, this] { test::runTask(page.submit(server_.url(QStringLiteral("/third")).toString())); },
       "Third", "article"},
  };
  // The three waits go from the title to the end of the load and then to the tree. The first two
  // stop the test on failure, because a search of the tree would mean little if the page had not
  // arrived.
  for (const auto& move : moves) {
    move.go();
    ASSERT_TRUE(live_.activeShows(QString::fromLatin1(move.title))) << move.how;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !active().isLoading; }, test::kEventWaitMs)) << move.how;
    EXPECT_TRUE(treeHas(move.tag)) << move.how;
  }
}

// A load can go on long after the document is there (an image that never answers here): the tree follows
// the new document as it comes, not the end of the load.
TEST_F(DockScenarioTest, TheElementsTreeFollowsANewDocumentBeforeItsLoadEnds) {
  test::FakeReply never = test::FakeReply::text("", 404);
  // This gate is not opened by the test, so the images stay pending and with them the load of each
  // page that uses one. The script's gate below is opened later. It is held by a shared pointer,
  // so the test can still open it after the reply has been handed to the server.
  never.gate = std::make_shared<test::FakeReplyGate>();
  test::FakeReply late = test::FakeReply::text("document.title = 'Fourth';", 200, "text/javascript");
  late.gate = std::make_shared<test::FakeReplyGate>();
  for (const char* image : {"/never-2.png", "/never-3.png", "/never-4.png"})
    server_.route("GET", image, never);
  server_.route("GET", "/late.js", late);
  server_.route("GET", "/first",
                html("<html><head><title>First</title></head><body><p id=\"first\">1</p>"
                     "<a id=\"next\" href=\"/second\">next</a></body></html>"));
  server_.route("GET", "/second",
                html("<html><head><title>Second</title></head><body><section>2</section>"
                     "<img src=\"/never-2.png\"></body></html>"));
  server_.route("GET", "/third",
                html("<html><head><title>Third</title></head><body><article>3</article>"
                     "<img src=\"/never-3.png\"></body></html>"));
  // Parsing stops at the script until the test lets it answer.
  server_.route("GET", "/fourth",
                html("<html><head><title>Fourth</title></head><body><p>4</p>"
                     "<img src=\"/never-4.png\"><script src=\"/late.js\"></script>"
                     "<main>4</main></body></html>"));
  auto& page = open(QStringLiteral("/first"), QStringLiteral("First"));
  ASSERT_TRUE(opensDock(QKeySequence(Qt::Key_F12)));
  const auto treeHas = [this](const char* tag) {
    return QTest::qWaitFor(
        [&] {
          auto* elements = qobject_cast<varnel::devtools::ElementsPanel*>(dock()->panel());
          return elements && elements->snapshot() &&
                 elements->snapshot()->findTag(QString::fromLatin1(tag)) != nullptr;
        },
        test::kEventWaitMs);
  };
  // The link's tag occurs on the first page alone, so the test starts from a tree that is known to
  // be that page's.
  ASSERT_TRUE(treeHas("a"));
  // Builds the step and does not run it. The path is kept as a bare pointer, which holds because
  // the callers pass string literals.
  const auto typed = [&page, this](const char* path) {
    return [&page, this, path] {
      test::runTask(page.submit(server_.url(QString::fromLatin1(path)).toString()));
    };
  };

  const struct {
    const char* how;
    std::function<void()> go;
    const char* tag;
  } moves[] = {
      {"a followed link", [this] { pageValue(QStringLiteral("document.getElementById('next').click(), 0")); },
       "section"},
      {"a typed address", typed("/third"), "article"},
      {"a typed address whose page is parsed in two goes",
       [typed, &late, this] {
         typed("/fourth")();
         // Once the script has been asked for, the parser has reached it and is waiting. Only then
         // is the gate opened, and main, which stands behind the script, can be parsed. A tree
         // taken once at the start of the document would lack it. On failure ASSERT_TRUE leaves
         // this lambda alone, not the whole test.
         ASSERT_TRUE(QTest::qWaitFor([this] { return requestsFor("/late.js") == 1; }, test::kEventWaitMs));
         late.gate->open();
       },
       "main"},
  };
  for (const auto& move : moves) {
    move.go();
    EXPECT_TRUE(treeHas(move.tag)) << move.how;
    // The tab is still loading after the tag has been found, which shows that the tree did not
    // wait for the load to end.
    EXPECT_TRUE(active().isLoading) << move.how;
  }
}

// A form's answer at the form's own address, and a reload, bring a new document at the address the tab
// already shows; here their loads never end, as an image never answers.
TEST_F(DockScenarioTest, TheElementsTreeFollowsANewDocumentAtTheSameAddress) {
  test::FakeReply never = test::FakeReply::text("", 404);
  never.gate = std::make_shared<test::FakeReplyGate>();
  server_.route("GET", "/never.png", never);
  server_.route("GET", "/form",
                html("<html><head><title>Form</title></head><body><form id=\"form\" method=\"post\" "
                     "action=\"/form\"><input name=\"note\" value=\"a\"></form></body></html>"));
  server_.route("POST", "/form",
                html("<html><head><title>Saved</title></head><body><h2>Saved</h2>"
                     "<img src=\"/never.png\"></body></html>"));
  // Counts the answers given, so two documents from one address can be told apart by their
  // heading: VISIT 1 and then VISIT 2.
  int visits = 0;
  server_.route("GET", "/count", [&visits](const test::FakeRequest&) {
    return html("<html><head><title>Count</title></head><body><h3>VISIT " + QByteArray::number(++visits) +
                "</h3><img src=\"/never.png\"></body></html>");
  });
  auto& page = open(QStringLiteral("/form"), QStringLiteral("Form"));
  ASSERT_TRUE(opensDock(QKeySequence(Qt::Key_F12)));
  // Compares the node's text as well as its tag, since the documents here share tags such as title
  // and h3 and a search by tag alone could be met by the old tree.
  const auto treeShows = [this](const char* tag, const char* text) {
    return QTest::qWaitFor(
        [&] {
          auto* elements = qobject_cast<varnel::devtools::ElementsPanel*>(dock()->panel());
          const varnel::devtools::DomNode* node =
              elements && elements->snapshot() ? elements->snapshot()->findTag(QString::fromLatin1(tag))
                                               : nullptr;
          return node && node->text == QString::fromLatin1(text);
        },
        test::kEventWaitMs);
  };
  ASSERT_TRUE(treeShows("title", "Form"));

  // The form posts to the address it is shown at, so the tab's address does not change and cannot
  // be what tells the tree about the new document.
  pageValue(QStringLiteral("document.getElementById('form').submit(), 0"));
  EXPECT_TRUE(treeShows("h2", "Saved"));
  EXPECT_TRUE(treeShows("title", "Saved"));
  EXPECT_TRUE(active().isLoading);

  test::runTask(page.submit(server_.url(QStringLiteral("/count")).toString()));
  ASSERT_TRUE(treeShows("h3", "VISIT 1"));
  webview_windows::WebviewController* view = page.controllerFor(active().tabId).get();
  // The first visit is still loading because of its image, so that load is stopped before the
  // reload starts.
  test::runTask(view->stop());
  test::runTask(view->reload());
  // Makes sure that the reload really reached the server. Without a second request there would be
  // no VISIT 2 to wait for, and the failure would look like a fault of the tree.
  ASSERT_TRUE(QTest::qWaitFor([this] { return requestsFor("/count") == 2; }, test::kEventWaitMs));
  EXPECT_TRUE(treeShows("h3", "VISIT 2"));
  EXPECT_TRUE(active().isLoading);
}

TEST_F(DockScenarioTest, TheNetworkPanelKeepsItsEmptyStateAcrossNavigations) {
  server_.route("GET", "/one", html("<html><head><title>One</title></head><body>1</body></html>"));
  server_.route("GET", "/two", html("<html><head><title>Two</title></head><body>2</body></html>"));
  auto& page = open(QStringLiteral("/one"), QStringLiteral("One"));
  chrome().setDevToolsTab(varnel::devtools::kNetworkTab);
  page.toggleDeveloperTools();
  ASSERT_TRUE(QTest::qWaitFor([this] { return dock() != nullptr; }, test::kEventWaitMs));
  // Starting from /one, the test goes to /two and back, so both steps are real changes of address.
  for (const char* path : {"/two", "/one"}) {
    test::runTask(page.submit(server_.url(QString::fromLatin1(path)).toString()));
    // Waits for the new address and the end of its load together. The address alone could match
    // while the page is still on its way, and the flag alone could still belong to the page
    // before.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return active().url.endsWith(QLatin1String(path)) && !active().isLoading; },
                        test::kEventWaitMs));
    auto* network = qobject_cast<varnel::devtools::NetworkPanel*>(dock()->panel());
    ASSERT_NE(network, nullptr);
    // Checked after each finished navigation: the count stays 0 and the note still says that
    // nothing was recorded.
    EXPECT_EQ(network->countLabel()->text(), "0");
    EXPECT_EQ(network->shownNote(), "No page loads recorded yet.\nNavigate to a page to begin.");
  }
}

}  // namespace
