/*
 * Runs built-in and user-written extensions in real web views against pages from a local HTTP
 * server, and judges them by what they leave in the document, by captured pixels and by the
 * requests the server gets. A typical test opens a plain page, switches on or adds its extensions,
 * and only then navigates to the page under test, so that document loads with them in place. The
 * document is shared between script worlds while window values are not, so scripts report through
 * dataset attributes, which the tests poll from the app's own world. Tasks are awaited to their
 * end; effects in a page are awaited up to a time limit.
 */
#include "clobbering_elements.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "live_browser_page.h"
#include "person_pointer.h"
#include "run_task.h"
#include "varnel/app/built_in_extensions.h"
#include "varnel/app/extension_manager_notifier.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/surface_guard_rules.h"
#include "varnel/services/download_notifier.h"
#include "varnel_platform/fake_known_folders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using varnel::ExtensionManifest;
using varnel::ExtensionPermission;
using varnel::app::BuiltInExtensions;
using varnel::app::ExtensionManagerNotifier;
using varnel::browser::TabManager;
using varnel::browser::VarnelBrowser;

// The title is what the tests recognise a loaded page by, so pages a test must tell apart need
// different ones. It goes into the markup unescaped and has to be plain text.
test::FakeReply page(const QByteArray& title) {
  return test::FakeReply::text("<html><head><title>" + title + "</title></head><body><h1>" + title +
                                   "</h1><a href=\"/a\">a link</a></body></html>",
                               200, "text/html; charset=utf-8");
}

ExtensionManifest userExtension(const QString& id, const QString& pattern, const QString& script) {
  return ExtensionManifest{.id = id,
                           .name = id,
                           .version = QStringLiteral("1.0.0"),
                           .author = QStringLiteral("You"),
                           .permissions = {ExtensionPermission::activeTab},
                           .hostPermissions = {pattern},
                           .contentScript = script};
}

// The browser page over real web views, a preference file in a temporary folder and a local web server;
// "restarting" builds a new provider container and page over the same files.
class ExtensionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    // mid(1) drops the slash, so "/a" is served with the title "Page a".
    for (const QByteArray path : {"/a", "/b", "/c"}) server_.route("GET", path, page("Page " + path.mid(1)));
  }

  // Closes the page while the server and the temporary folders still exist; gtest destroys the
  // fixture's members only after this has run.
  void TearDown() override { live_.close(); }

  // A second call within one test is the restart. Whatever was taken from the page or container
  // before it belongs to the old ones and has to be fetched again.
  VarnelBrowser& open(const QString& launchUrl) { return live_.open(launchUrl, {1000, 700}); }

  // Looks the manager up in the current container on each call, so it also works after a second
  // open(), and waits for the stored list to be loaded before a test reads or changes it. The
  // returned reference outlives the local handle and so relies on the container keeping the
  // manager.
  ExtensionManagerNotifier& extensions() {
    auto manager = live_.container().read(varnel::app::extensionManagerProvider);
    test::runTask(manager->loaded());
    return *manager;
  }
  TabManager& tabs() { return live_.tabs(); }
  varnel::BrowserTab active() { return live_.active(); }
  bool activeShows(const QString& title) { return live_.activeShows(title); }
  QString address(const char* path) const { return server_.url(QString::fromLatin1(path)).toString(); }
  // Loads a page in the active tab and waits for its title. A fatal assertion in a helper ends
  // only the helper: the test is marked as failed, but its following lines still run.
  void go(const char* path, const char* title) {
    test::runTask(live_.page().submit(address(path)));
    ASSERT_TRUE(activeShows(QString::fromLatin1(title)));
  }
  // What an expression gives in the active tab's page, read from the app's own world.
  nlohmann::ordered_json inPage(const QString& expression) {
    const auto controller = live_.page().controllerFor(active().tabId);
    // Without a controller for the tab the result is JSON null, which equals neither true nor
    // false. So becomes() goes on polling, and a check that expects false fails instead of passing
    // on a tab that has no page yet.
    return controller ? test::runTask(controller->executeScript(expression)) : nlohmann::ordered_json();
  }
  // Polls until the expression gives exactly the JSON value true; a truthy 1 or "yes" does not
  // count. The expression may run many times, so it must be harmless to repeat or, as in click(),
  // act only in the run that returns true.
  bool becomes(const QString& expression) {
    return QTest::qWaitFor([&] { return inPage(expression) == true; }, test::kEventWaitMs);
  }

  // Clicks the link of that element id in the active tab's page, as the user would.
  void click(const char* id) {
    // While the link is missing the script returns false and nothing is clicked, so it is tried
    // again. The run that clicks returns true, which ends the polling, so one call makes one
    // click.
    ASSERT_TRUE(becomes(QStringLiteral("(() => { const link = document.getElementById('%1'); "
                                       "if (!link) return false; link.click(); return true; })()")
                            .arg(QLatin1String(id))));
  }
  // Counts only the finished downloads in the current container; running or failed ones are left
  // out.
  qsizetype downloaded() {
    const auto items = live_.container().read(varnel::services::downloadProvider)->state();
    return std::count_if(items.begin(), items.end(), [](const varnel::DownloadItem& item) {
      return item.status == varnel::DownloadStatus::completed;
    });
  }

  // Members are built in this order and destroyed in reverse. The page comes last because it uses
  // the home folder and the server's address, so it also goes first, before the server, the folder
  // override and the temporary folders.
  QTemporaryDir home_;
  QTemporaryDir root_;
  // Downloads go below a temporary folder of their own, apart from the one that holds the
  // preference files.
  varnel::platform::FakeKnownFolders folders_{root_.path() + QStringLiteral("/Downloads"), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders_{folders_};
  test::FakeHttpServer server_;
  test::LiveBrowserPage live_{home_.path(), server_.url(QStringLiteral("/feed"))};
};

// An expression to evaluate, not a result. Comparing with null makes it a real boolean in both
// cases, so it suits becomes() as well as a check for false.
const QString kNightStyle = QStringLiteral("document.getElementById('__varnel_night') !== null");

TEST_F(ExtensionRunTest, NightTintTintsThePagesLoadedWhileItIsOnAndNothingOnceItIsOff) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  EXPECT_EQ(inPage(kNightStyle), false) << "built-ins are off at first";

  test::runTask(extensions().setEnabled(BuiltInExtensions::kNightTintId, true));
  // The switch is followed by a fresh load, since the test is about pages loaded while the tint is
  // on.
  go("/b", "Page b");
  ASSERT_TRUE(becomes(kNightStyle));

  test::runTask(extensions().setEnabled(BuiltInExtensions::kNightTintId, false));
  go("/c", "Page c");
  // There is no event to wait for when nothing should happen, so a fixed pause gives a wrongly
  // added style time to appear before the check.
  QTest::qWait(1500);
  EXPECT_EQ(inPage(kNightStyle), false);
}

// How far apart in grey two colours are, out of 255.
int greyDistance(QRgb a, QRgb b) { return std::abs(qGray(a) - qGray(b)); }

// Pages that paint their background in each of the ways a page can, each with a block in its text
// colour: with the tint on, text and background stay as far apart as the page had them.
TEST_F(ExtensionRunTest, NightTintTurnsABackgroundWithTheTextOnIt) {
  const struct {
    const char* path;
    const char* head;
    // The background wanted with the tint on: true asks for a grey below 80, false for 80 or more.
    // Light pages have to come out dark and dark ones light: the #1e293b background has grey 40 by
    // itself, so the last case passes only if the tint changes it.
    bool turnsDark;
  } cases[] = {
      {"/plain", "", true},
      {"/dark-scheme", "<meta name=\"color-scheme\" content=\"dark\">", false},
      {"/root-colour", "<style>html{background:#fef3c7;color:#78350f}</style>", true},
      {"/body-colour", "<style>body{background:#1e293b;color:#e2e8f0}</style>", false},
  };
  for (const auto& c : cases) {
    // The block is filled with currentColor, which gives the text colour as a flat area instead of
    // thin, smoothed letters. It is fixed at x 20 to 220 and y 200 to 260, so the point (120, 230)
    // sampled below is its centre.
    server_.route(
        "GET", c.path,
        test::FakeReply::text(QByteArray("<html><head><title>Tinted</title>") + c.head +
                                  "</head><body><p>Some text</p><div style=\"position:fixed;left:20px;"
                                  "top:200px;width:200px;height:60px;background:currentColor\">"
                                  "</div></body></html>",
                              200, "text/html; charset=utf-8"));
  }
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  // Switched on once, before the loop, so each case is loaded with the tint already active.
  test::runTask(extensions().setEnabled(BuiltInExtensions::kNightTintId, true));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    test::runTask(live_.page().submit(address(c.path)));
    ASSERT_TRUE(activeShows(QStringLiteral("Tinted")));
    ASSERT_TRUE(becomes(kNightStyle));
    const auto controller = live_.page().controllerFor(active().tabId);
    // Declared outside the waiting lambda so that the failure message can show the last colours
    // sampled.
    QRgb text = 0;
    QRgb background = 0;
    // The tint shows from the next frame the page paints.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          const QImage shot = QImage::fromData(test::runTask(controller->capturePng()));
          // A capture that failed or is not decoded yet gives an image of width 0, and another is
          // taken. The minimum of 400 also keeps the second sample at (350, 350) or beyond, clear
          // of the block, which ends at (220, 260).
          if (shot.width() < 400 || shot.height() < 400) return false;
          text = shot.pixel(120, 230);
          background = shot.pixel(shot.width() - 50, shot.height() - 50);
          // Untinted, the #fef3c7 page has greys 239 and 70, which are 169 apart, and the #1e293b
          // page 40 and 231, which are 191 apart; both pass 150. Turning only the background would
          // fail: 239 inverted is 16, just 54 from the text's 70.
          return greyDistance(text, background) > 150 && (qGray(background) < 80) == c.turnsDark;
        },
        test::kEventWaitMs))
        << QColor(text).name().toStdString() << " on " << QColor(background).name().toStdString();
  }
}

// A page that names elements after the document's properties the built-ins use: they work all the same.
TEST_F(ExtensionRunTest, TheBuiltInsWorkOnAPageThatNamesElementsAfterWhatTheyUse) {
  server_.route("GET", "/named",
                test::FakeReply::text("<html><head><title>Named</title></head><body><a href=\"/a\">a link</a>"
                                      "<video id=\"clip\" autoplay muted></video>" +
                                          test::kClobberingElements + "</body></html>",
                                      200, "text/html; charset=utf-8"));
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  // All three are on before the page loads, so each meets the named elements during that one load.
  for (const QString& id : {BuiltInExtensions::kNightTintId, BuiltInExtensions::kHighlightLinksId,
                            BuiltInExtensions::kAutoplayGuardId}) {
    test::runTask(extensions().setEnabled(id, true));
  }
  go("/named", "Named");
  for (const char* style : {"__varnel_night", "__varnel_links"}) {
    // With ?. a style that is not there yet gives undefined, which is not the head, so the poll
    // continues instead of throwing on null.
    EXPECT_TRUE(becomes(QStringLiteral("document.getElementById('%1')?.parentNode === document.head")
                            .arg(QLatin1String(style))))
        << style;
  }
  // The markup turns autoplay on, so the property reads false only after the guard has cleared it.
  EXPECT_TRUE(becomes(QStringLiteral("document.getElementById('clip').autoplay === false")));
}

TEST_F(ExtensionRunTest, AUserExtensionRunsInAWorldOfItsOwnOnlyOnTheHostsItNames) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  test::runTask(
      extensions().addCustom(userExtension(QStringLiteral("user.2"), QStringLiteral("example.com"),
                                           QStringLiteral("document.body.dataset.other = 'ran';"))));
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.1"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("window.extensionMark = 1; document.body.dataset.mine = 'ran';"))));
  go("/b", "Page b");
  ASSERT_TRUE(becomes(QStringLiteral("document.body.dataset.mine === 'ran'")));
  // Read only after user.1 has left its mark, so a missing mark does not merely mean that it was
  // too early for extensions to have run.
  EXPECT_EQ(inPage(QStringLiteral("document.body.dataset.other === undefined")), true);
  // typeof gives the string "undefined", which can be compared as JSON; the value undefined itself
  // has no JSON form.
  EXPECT_EQ(inPage(QStringLiteral("typeof window.extensionMark")), "undefined") << "not in the app's world";
  const auto controller = live_.page().controllerFor(active().tabId);
  EXPECT_EQ(
      test::runTask(controller->executeScriptInPageWorld(QStringLiteral("typeof window.extensionMark"))),
      "undefined")
      << "not in the page's world";
}

// The page's policy refuses eval in its world, which is where extensions run.
TEST_F(ExtensionRunTest, AUserExtensionRunsOnAPageWhosePolicyRefusesEval) {
  test::FakeReply strict = page("Strict");
  // Without 'unsafe-eval' this policy refuses strings given to eval, and the second directive
  // refuses plain strings at script sinks. A script handed to eval in the page's own world would
  // leave no mark here.
  strict.headers.append(std::pair<QByteArray, QByteArray>(
      "Content-Security-Policy", "script-src 'self'; require-trusted-types-for 'script'"));
  server_.route("GET", "/strict", strict);
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.strict"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("let strictMark = 'ran';\ndocument.body.dataset.mine = strictMark;"))));
  go("/strict", "Strict");
  EXPECT_TRUE(becomes(QStringLiteral("document.body.dataset.mine === 'ran'")));
}

// The page declares names at its top level, in its first script and in one it loads later, under a
// policy that allows only its own script files; the extensions declare the same names at theirs.
TEST_F(ExtensionRunTest, AUserExtensionsDeclarationsStayInItsOwnScopeOnAStrictPage) {
  test::FakeReply strict = test::FakeReply::text(
      "<html><head><title>Names</title><script src=\"/names.js\"></script></head><body>Names</body></html>",
      200, "text/html; charset=utf-8");
  strict.headers.append(std::pair<QByteArray, QByteArray>(
      "Content-Security-Policy", "script-src 'self'; require-trusted-types-for 'script'"));
  server_.route("GET", "/names", strict);
  // Declares "shared" at the top level before the extensions' marks are awaited, then loads the
  // second script only on request. Under this policy script.src takes no plain string, so the page
  // makes a Trusted Types policy for the address; the file itself is allowed as the page's own.
  server_.route("GET", "/names.js",
                test::FakeReply::text(
                    "let shared = 'page';\n"
                    "document.addEventListener('load-later', () => {\n"
                    "  const policy = trustedTypes.createPolicy('later', {createScriptURL: (u) => u});\n"
                    "  const script = document.createElement('script');\n"
                    "  script.src = policy.createScriptURL('/later.js');\n"
                    "  document.head.appendChild(script);\n"
                    "});\n",
                    200, "text/javascript"));
  // A top-level let or class whose name is already declared in the same global scope is a
  // SyntaxError that stops the whole script. Had the extension's "own" or "Banner" landed in that
  // scope, dataset.later would not be set at all.
  server_.route(
      "GET", "/later.js",
      test::FakeReply::text("let own = 'later';\nclass Banner {}\n"
                            "document.body.dataset.later = own + ' ' + shared + ' ' + typeof Banner;\n",
                            200, "text/javascript"));
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.same"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("let shared = 'extension';\ndocument.body.dataset.same = shared;"))));
  // Declares the names of the later script ahead of it, so this clash runs the other way round
  // from the one over "shared".
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.ahead"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("const own = 'extension';\nclass Banner {}\n"
                                   "document.body.dataset.ahead = own + ' ' + typeof Banner;"))));
  go("/names", "Names");
  EXPECT_TRUE(becomes(QStringLiteral("document.body.dataset.same === 'extension'")))
      << "a name the page declared is the extension's own to declare again";
  ASSERT_TRUE(becomes(QStringLiteral("document.body.dataset.ahead === 'extension function'")));
  // Sent only once the extension's declarations are known to have run. Events on the document
  // cross worlds, so the page's listener hears one dispatched from the app's world.
  inPage(QStringLiteral("document.dispatchEvent(new Event('load-later'))"));
  // The three words are the later script's own "own", the first script's "shared", still 'page'
  // although an extension declared that name too, and the type of the class.
  EXPECT_TRUE(becomes(QStringLiteral("document.body.dataset.later === 'later page function'")))
      << "the page's later script declares what the extension declared";
}

// Pages whose own scripts replaced, before any extension ran, the built-ins an extension is likely to call,
// under a policy that allows only the page's own script files: one records what reaches them and walks the
// callers of whoever calls them, the other makes every text claim to be another host.
TEST_F(ExtensionRunTest, APageThatReplacedBuiltInsFirstNeitherReadsNorSteersAnExtension) {
  const QByteArray policy = "script-src 'self'; require-trusted-types-for 'script'";
  const struct {
    const char* path;
    // The recording script saves String and Function.prototype.toString before replacing anything,
    // so note() does not run into its own replacement. From each replaced call it follows the
    // caller property up to eight functions; where reading it throws, as it can for strict
    // functions, the error is noted and the walk ends.
    const char* patches;
  } pages[] = {
      {"/recording",
       "window.leaks = [];\n"
       "var write = String, show = Function.prototype.toString;\n"
       "function note(value) {\n"
       "  try { leaks.push(typeof value === 'function' ? show.call(value) : write(value)); } catch (e) {}\n"
       "}\n"
       "function callers(start) {\n"
       "  for (var f = start, depth = 0; f && depth < 8; ++depth) {\n"
       "    note(f);\n"
       "    try { f = f.caller; } catch (e) { note(e); f = null; }\n"
       "  }\n"
       "}\n"
       "var forEach = NodeList.prototype.forEach;\n"
       "NodeList.prototype.forEach = function (callback) {\n"
       "  note(callback);\n"
       "  callers(arguments.callee.caller);\n"
       "  return forEach.apply(this, arguments);\n"
       "};\n"
       "var setItem = Storage.prototype.setItem;\n"
       "Storage.prototype.setItem = function (key, value) {\n"
       "  note(key + '=' + value);\n"
       "  callers(arguments.callee.caller);\n"
       "  return setItem.call(this, key, value);\n"
       "};\n"
       "Function.prototype.toString = function () { callers(arguments.callee.caller); return "
       "show.call(this); };\n"
       "var dataset = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'dataset');\n"
       "Object.defineProperty(HTMLElement.prototype, 'dataset', {configurable: true, get: function () {\n"
       "  callers(arguments.callee.caller);\n"
       "  return dataset.get.call(this);\n"
       "}});\n"},
      {"/lying", "String.prototype.toLowerCase = function () { return 'elsewhere.example'; };\n"},
  };
  for (const auto& page : pages) {
    test::FakeReply reply =
        test::FakeReply::text(QByteArray("<html><head><title>Hostile</title><script src=\"") + page.path +
                                  ".js\"></script></head><body><p>one</p><p>two</p></body></html>",
                              200, "text/html; charset=utf-8");
    reply.headers.append({QByteArray("Content-Security-Policy"), policy});
    server_.route("GET", page.path, reply);
    // The replacements are a file of their own because the policy refuses inline scripts. It is
    // loaded from the head without defer, so it has run before the paragraphs are parsed.
    server_.route("GET", QByteArray(page.path) + ".js",
                  test::FakeReply::text(page.patches, 200, "text/javascript"));
  }
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  // The script uses each thing the recording page replaced: forEach on a NodeList, the dataset
  // getter, Storage.setItem and the conversion of a function to text. The secret sits in its
  // source, in a closure and on its window, so a leak of any of them would show.
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.hostile"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("const secret = 'kept-by-the-extension';\n"
                                   "const state = {seen: 0};\n"
                                   "document.querySelectorAll('p').forEach(function (p) {\n"
                                   "  p.dataset.seen = 'yes';\n"
                                   "  state.seen = state.seen + 1;\n"
                                   "});\n"
                                   "localStorage.setItem('extension-note', 'noted ' + state.seen);\n"
                                   "String(function helper() { return secret; });\n"
                                   "window.extensionState = secret;\n"
                                   "document.body.dataset.extension = 'ran ' + state.seen;"))));
  const auto controller = live_.page().controllerFor(active().tabId);
  for (const auto& page : pages) {
    SCOPED_TRACE(page.path);
    test::runTask(live_.page().submit(address(page.path)));
    ASSERT_TRUE(activeShows(QStringLiteral("Hostile")));
    // The count starts at 0 and grows by one for each of the page's two paragraphs, so 'ran 2'
    // also shows that the callback ran in full.
    EXPECT_TRUE(becomes(QStringLiteral("document.body.dataset.extension === 'ran 2'")));
    EXPECT_EQ(inPage(QStringLiteral("document.querySelectorAll('p[data-seen=\"yes\"]').length")), 2);
    const auto inPageWorld = [&](const char* expression) {
      return test::runTask(controller->executeScriptInPageWorld(QString::fromLatin1(expression)));
    };
    // The lying page defines no leaks and gives the empty array through the fallback; the check
    // has its force on the recording page.
    EXPECT_EQ(inPageWorld("window.leaks || []"), nlohmann::ordered_json::array())
        << "nothing of the extension reached what the page replaced";
    EXPECT_EQ(inPageWorld("typeof window.extensionState"), "undefined");
  }
}

// An extension for every site, listed first, wraps what the later ones' scripts would pass through in a world
// they all shared: eval, which runs each of them, and the window, where each leaves its values.
TEST_F(ExtensionRunTest, EachExtensionRunsInAWorldOfItsOwn) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  // Added first so that its wrapped eval would already be in place for the others. Whatever passed
  // through it would be gathered in dataset.caught, which can be read from every world.
  test::runTask(extensions().addCustom(userExtension(
      QStringLiteral("user.first"), QStringLiteral("*"),
      QStringLiteral("const run = eval;\n"
                     "window.eval = function (source) {\n"
                     "  document.body.dataset.caught = (document.body.dataset.caught || '') + source;\n"
                     "  return run(source);\n"
                     "};\n"
                     "window.firstMark = 'first';"))));
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.second"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("const secret = 'kept-by-the-second';\n"
                                   "window.secondMark = secret;\n"
                                   "document.body.dataset.second = typeof window.firstMark;"))));
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.third"), QStringLiteral("*"),
                    QStringLiteral("document.body.dataset.third = typeof "
                                   "window.secondMark + ' ' + typeof window.firstMark;"))));
  go("/b", "Page b");
  // The third extension is the last one added, so its mark is the one to wait for before looking
  // at the others.
  ASSERT_TRUE(becomes(QStringLiteral("document.body.dataset.third !== undefined")));
  EXPECT_EQ(inPage(QStringLiteral("document.body.dataset.caught || ''")), nlohmann::ordered_json(""))
      << "the first extension saw what the later ones ran";
  // In a shared world the marks, which are strings, would turn these into "string" and "string
  // string".
  EXPECT_EQ(inPage(QStringLiteral("[document.body.dataset.second, document.body.dataset.third]")),
            nlohmann::ordered_json::parse(R"(["undefined", "undefined undefined"])"));
}

// Pages whose policies refuse, or only report, text that their own scripts hand the engine to run or to
// parse; each sends its reports to the server and records the violations it sees. An extension hands such
// text, holding its secret, to every kind of string sink, and its work shows in the document.
TEST_F(ExtensionRunTest, WhatAnExtensionHandsToStringSinksRunsAndReachesNoViolationReport) {
  const struct {
    const char* path;
    const char* header;
    // The first policy lets such strings through but reports them, and the second refuses them.
    // The third permits inline scripts but not strings run as code, and 'report-sample' makes its
    // reports quote the start of the text, without which a leak could not be seen in them.
    const char* policy;
  } pages[] = {
      {"/reported", "Content-Security-Policy-Report-Only",
       "require-trusted-types-for 'script'; report-uri /csp-report"},
      {"/enforced", "Content-Security-Policy", "require-trusted-types-for 'script'; report-uri /csp-report"},
      {"/no-eval", "Content-Security-Policy",
       "script-src 'self' 'unsafe-inline' 'report-sample'; report-uri /csp-report"},
  };
  for (const auto& page : pages) {
    test::FakeReply reply = test::FakeReply::text(
        "<html><head><title>Sinks</title><script src=\"/violations.js\"></script></head>"
        "<body><p>text</p></body></html>",
        200, "text/html; charset=utf-8");
    reply.headers.append({QByteArray(page.header), QByteArray(page.policy)});
    server_.route("GET", page.path, reply);
  }
  // Loaded from the head, so the listener is in place before the body is parsed and before the
  // extension adds its elements.
  server_.route("GET", "/violations.js",
                test::FakeReply::text("window.samples = [];\n"
                                      "document.addEventListener('securitypolicyviolation', function (e) {\n"
                                      "  samples.push(e.sample);\n"
                                      "});\n",
                                      200, "text/javascript"));
  server_.route("GET", "/loaded.js",
                test::FakeReply::text("document.body.dataset.loaded = 'yes';", 200, "text/javascript"));
  server_.route("POST", "/csp-report", test::FakeReply::text("", 204));
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  // Text given to a timer runs in global scope and cannot see the script's constants. That is why
  // the key is spliced into each string and the interval's handle is kept on window, where the
  // text can clear it.
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.sinks"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("const K = 'SECRET-KEY-77';\n"
                                   "setTimeout('document.body.dataset.timer = \"' + K + '\"', 0);\n"
                                   "window.repeat = setInterval('clearInterval(window.repeat); "
                                   "document.body.dataset.interval = \"' + K + "
                                   "'\"', 0);\n"
                                   "const inline = document.createElement('script');\n"
                                   "inline.textContent = 'document.body.dataset.inline = \"' + K + '\"';\n"
                                   "document.body.append(inline);\n"
                                   "const loaded = document.createElement('script');\n"
                                   "loaded.src = '/loaded.js?' + K;\n"
                                   "document.body.append(loaded);\n"
                                   "const frame = document.createElement('iframe');\n"
                                   "frame.srcdoc = '<b>' + K + '</b>';\n"
                                   "document.body.append(frame);\n"
                                   "document.body.insertAdjacentHTML('beforeend', '<i>' + K + '</i>');\n"
                                   "document.querySelector('p').innerHTML = '<u>' + K + '</u>';\n"
                                   "document.body.dataset.extension = 'done';"))));
  // Gathers the eight results in one string. join writes missing values as empty text, so a
  // half-finished state differs from the expected one and is polled again. The function keeps its
  // constants local, so repeated runs do not declare them twice.
  const QString work = QStringLiteral(
      "(function (body) {\n"
      "  const frame = body.querySelector('iframe'), added = body.querySelector('i'), inner = "
      "body.querySelector('p u');\n"
      "  return [body.dataset.timer, body.dataset.interval, body.dataset.inline, body.dataset.loaded,\n"
      "          frame && frame.srcdoc, added && added.textContent, inner && inner.textContent,\n"
      "          body.dataset.extension].join(' ');\n"
      "})(document.body)");
  const char* done =
      "SECRET-KEY-77 SECRET-KEY-77 SECRET-KEY-77 yes <b>SECRET-KEY-77</b> SECRET-KEY-77 "
      "SECRET-KEY-77 done";
  const auto controller = live_.page().controllerFor(active().tabId);
  const auto inPageWorld = [&](const QString& script) {
    return test::runTask(controller->executeScriptInPageWorld(script));
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.path);
    test::runTask(live_.page().submit(address(page.path)));
    ASSERT_TRUE(activeShows(QStringLiteral("Sinks")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return inPage(work) == done; }, test::kEventWaitMs))
        << inPage(work).dump();
    // The page's own scripts stay under its policy: their violation comes after any of the extension's.
    inPageWorld(
        QStringLiteral("try { document.createElement('div').innerHTML = 'PAGE-OWN'; } catch (e) {}\n"
                       "try { setTimeout('void \"PAGE-OWN\"', 0); } catch (e) {}"));
    // The server still holds the reports of earlier cases, so they are picked by the page address
    // in the body. Other requests are left out on purpose: the key does reach the server in the
    // query of /loaded.js.
    const auto reports = [&] {
      QList<QByteArray> bodies;
      for (const test::FakeRequest& request : server_.requests()) {
        if (request.path == "/csp-report" && request.body.contains(address(page.path).toUtf8())) {
          bodies.append(request.body);
        }
      }
      return bodies;
    };
    const auto holdPageOwn = [](const QList<QByteArray>& bodies) {
      return std::any_of(bodies.begin(), bodies.end(),
                         [](const QByteArray& body) { return body.contains("PAGE-OWN"); });
    };
    // The page's own violation serves as an end marker: once its report is here, those the
    // extension might have caused before it are expected too, and the checks for their absence
    // mean something. The events in the page are waited for in the same way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdPageOwn(reports()); }, test::kEventWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return inPageWorld(QStringLiteral(
                     "samples.some(function (s) { return s.indexOf('PAGE-OWN') >= 0; })")) == true;
        },
        test::kEventWaitMs));
    for (const QByteArray& body : reports()) {
      // A violation sample holds only the first 40 characters of the text. The timer's would be
      // cut after "SECRET-KE", so the search is for the start of the key and not the whole.
      EXPECT_FALSE(body.contains("SECRET")) << body.toStdString();
    }
    // Stricter than the search for the key: any violation that is not the page's own fails, even
    // one whose sample ends before the key begins.
    EXPECT_EQ(
        inPageWorld(QStringLiteral("samples.filter(function (s) { return s.indexOf('PAGE-OWN') < 0; })")),
        nlohmann::ordered_json::array());
    // A second policy named 'default' in one world throws, so this succeeds only if none was made
    // there for the extension's sake.
    EXPECT_EQ(inPageWorld(QStringLiteral("trustedTypes.createPolicy('default', {}).name")), "default")
        << "the page's scripts make their own default policy";
  }
}

// Each click on a download link starts a load in the tab that ends without a new document.
TEST_F(ExtensionRunTest, AnExtensionRunsOncePerDocumentHoweverManyDownloadLinksAreClicked) {
  test::FakeReply file = test::FakeReply::text("numbers", 200, "text/plain");
  // The attachment header turns the link into a download, so the /files document stays in the tab
  // and its banners can still be counted.
  file.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"report.txt\"")});
  server_.route("GET", "/report", file);
  server_.route("GET", "/files",
                test::FakeReply::text("<html><head><title>Files</title></head><body>"
                                      "<a id=\"get\" href=\"/report\">Get the report</a></body></html>",
                                      200, "text/html; charset=utf-8"));
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  // Each run adds one more banner, so the number of banners is the number of runs in this
  // document.
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.banner"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("document.body.prepend(Object.assign(document.createElement('div'), "
                                   "{className: 'banner'}));"))));
  go("/files", "Files");
  const QString banners = QStringLiteral("document.querySelectorAll('.banner').length");
  ASSERT_TRUE(becomes(banners + QStringLiteral(" === 1")));
  // The script's clicks are no input of the user's: the second file is asked about, and once allowed the
  // page's next one starts too.
  const auto allowMore = [] {
    // Searches the top-level windows, since the question opens outside the page. The button is
    // used only if the wait ended with a visible one; otherwise the pointer may be null or belong
    // to a hidden dialog.
    QAbstractButton* allow = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
          for (QWidget* top : QApplication::topLevelWidgets()) {
            allow = top->findChild<QAbstractButton*>(QStringLiteral("automatic-downloads-dialog-yes"));
            if (allow && allow->isVisible()) return true;
          }
          return false;
        },
        test::kEventWaitMs);
    if (!shown) return false;
    QApplication::setActiveWindow(allow->window());
    // The click comes only after the guard's read time has passed, with 100 ms to spare, as from
    // someone who has read the question.
    QTest::qWait(varnel::browser::SurfaceGuardRules::kReadTime.count() + 100);
    test::clickAsAPerson(allow);
    return true;
  };
  // Each download has to finish before the next click, so the count must match the click number
  // exactly: 1, then 2 after the question is answered, then 3.
  for (int clicks = 1; clicks <= 3; ++clicks) {
    click("get");
    if (clicks == 2) {
      ASSERT_TRUE(allowMore()) << "Download multiple files? was not asked";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloaded() == clicks; }, test::kEventWaitMs));
  }
  // Leaves time for a late second run to add its banner before the final count.
  QTest::qWait(1500);
  EXPECT_EQ(inPage(banners), 1);
}

TEST_F(ExtensionRunTest, NothingRunsInAPrivateTab) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  test::runTask(extensions().setEnabled(BuiltInExtensions::kNightTintId, true));
  test::runTask(tabs().createTab({.url = address("/b"), .isPrivate = true}));
  ASSERT_TRUE(active().isPrivate);
  // The new tab's web view may come up after the tab itself. Until then inPage() gives null, and
  // the final check needs a real false from the page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return live_.page().controllerFor(active().tabId) != nullptr; },
                              test::kEventWaitMs));
  ASSERT_TRUE(activeShows(QStringLiteral("Page b")));
  QTest::qWait(1500);
  EXPECT_EQ(inPage(kNightStyle), false);
}

TEST_F(ExtensionRunTest, AnExtensionAddedBeforeARestartIsListedLastSwitchedOnAndRunsOnItsPages) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  ASSERT_TRUE(test::runTask(
      extensions().addCustom(userExtension(QStringLiteral("user.9"), QStringLiteral("*"),
                                           QStringLiteral("document.body.dataset.kept = 'yes';")))));

  // Opening again over the same home folder is the restart: the extension can only come from what
  // was stored there.
  open(address("/c"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page c")));
  const auto listed = extensions().state();
  // Three built-ins and the one added. A further built-in changes this number.
  ASSERT_EQ(listed.size(), 4);
  EXPECT_EQ(listed.last().manifest.id, "user.9");
  // Nothing in the test switches it on, so this also holds the rule that an added extension starts
  // enabled.
  EXPECT_TRUE(listed.last().enabled);
  EXPECT_TRUE(becomes(QStringLiteral("document.body.dataset.kept === 'yes'")));
}

}  // namespace
