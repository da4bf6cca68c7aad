#include "event_wait.h"
#include "fake_http_server.h"
#include "foundation/async/spawn.h"
#include "live_browser_page.h"
#include "person_pointer.h"
#include "plugins/webview/webview_plugin.h"
#include "print_qstring.h"
#include "run_task.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/page_translation.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/browser_menu.h"
#include "varnel/browser/widgets/browser_menu_row.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_question_sheet.h"
#include "varnel/browser/widgets/popup_blocked_bar.h"
#include "varnel/browser/widgets/surface_guard_rules.h"
#include "varnel/browser/widgets/tab_strip.h"
#include "varnel/browser/widgets/tab_switcher_rules.h"
#include "varnel/browser/widgets/tab_web_view.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/browser/widgets/translation_bar.h"
#include "varnel/browser/widgets/webview_surface.h"
#include "varnel/pages/settings/reset_section.h"
#include "varnel/pages/settings/settings_confirm_dialog.h"
#include "varnel/pages/settings/settings_page.h"
#include "varnel/services/download_notifier.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/persistent_message.h"
#include "varnel_platform/fake_known_folders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace {

using varnel::browser::PageQuestionSheet;
using varnel::browser::TabManager;
using varnel::browser::VarnelBrowser;

// A page of `title` that runs `script`.
test::FakeReply scriptPage(const QByteArray& title, const QByteArray& script) {
  return test::FakeReply::text(
      "<html><head><title>" + title + "</title></head><body><script>" + script + "</script></body></html>",
      200, "text/html; charset=utf-8");
}

test::FakeReply page(const QByteArray& title) {
  return test::FakeReply::text("<html><head><title>" + title + "</title></head><body><h1>" + title +
                                   "</h1><p>Some text to find.</p></body></html>",
                               200, "text/html; charset=utf-8");
}

// The browser page over the real native web views, the real preference file in a temporary folder and a
// local web server. "Restarting" builds a new provider container and page over the same files.
class BrowserPageEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    server_.route("GET", "/a", page("Page A"));
    server_.route("GET", "/b", page("Page B"));
    server_.route("GET", "/c", page("Page C"));
  }

  VarnelBrowser& open(std::optional<QString> launchUrl) {
    auto& browser = live_.open(std::move(launchUrl));
    EXPECT_TRUE(live_.activate());
    return browser;
  }
  void press(const QKeySequence& keys) { live_.press(keys); }
  foundation::ProviderContainer& container() { return live_.container(); }
  VarnelBrowser& browserPage() { return live_.page(); }
  TabManager& tabs() { return live_.tabs(); }
  varnel::BrowserTab active() { return live_.active(); }
  bool activeShows(const QString& title) { return live_.activeShows(title); }
  int requestsFor(const QByteArray& path) const {
    int count = 0;
    for (const auto& request : server_.requests()) count += request.path == path ? 1 : 0;
    return count;
  }
  QString address(const char* path) const { return server_.url(QString::fromLatin1(path)).toString(); }

  QTemporaryDir home_;
  test::FakeHttpServer server_;
  test::LiveBrowserPage live_{home_.path(), server_.url(QStringLiteral("/feed"))};
};

TEST_F(BrowserPageEndToEndTest, BrowseTwoTabsSwitchWithoutReloadRecordHistoryAndRestoreAfterARestart) {
  auto& browser = open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  const QString first = active().tabId;

  // Typed as a user would: the field, the address without a scheme, Enter.
  auto* field = browser.toolbar()->field();
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("127.0.0.1:%1/b").arg(server_.port()));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(activeShows(QStringLiteral("Page B")));
  EXPECT_EQ(active().url, address("/b"));
  EXPECT_EQ(requestsFor("/b"), 1) << "a typed address loads once";
  auto* firstView = browser.viewFor(first);
  ASSERT_NE(firstView, nullptr);

  press(QKeySequence(Qt::CTRL | Qt::Key_T));
  // A loaded machine may take seconds to build the new tab's page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == 2; }, test::kEventWaitMs));
  const QString second = active().tabId;
  test::runTask(browser.submit(address("/c")));
  ASSERT_TRUE(activeShows(QStringLiteral("Page C")));

  const int loadsOfB = requestsFor("/b");
  press(QKeySequence(Qt::CTRL | Qt::Key_1));
  EXPECT_EQ(active().tabId, first);
  QTest::qWait(1000);
  EXPECT_EQ(browser.viewFor(first), firstView);
  EXPECT_EQ(browser.currentPage(), static_cast<QWidget*>(firstView));
  EXPECT_EQ(requestsFor("/b"), loadsOfB) << "switching back showed the live page without loading it again";

  auto store = container().read(varnel::app::localStoreProvider);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& entry : test::runTask(store->loadHistory())) {
          if (entry.url == address("/b") && entry.title == u"Page B") return true;
        }
        return false;
      },
      test::kEventWaitMs));

  test::runTask(tabs().persist());
  auto& restarted = open(std::nullopt);
  const auto restored = tabs().state();
  ASSERT_EQ(restored.tabs.size(), 2);
  EXPECT_EQ(restored.tabs[0].tabId, first);
  EXPECT_EQ(restored.tabs[0].url, address("/b"));
  EXPECT_EQ(restored.tabs[1].tabId, second);
  EXPECT_EQ(restored.tabs[1].url, address("/c"));
  EXPECT_EQ(restored.activeTabId, first);
  // The restored active tab gets its view and shows its page again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return restarted.controllerFor(first) != nullptr; }, test::kEventWaitMs));
  ASSERT_TRUE(activeShows(QStringLiteral("Page B")));
}

// Settings chosen beside the real browser page outlive a restart over the same preference file, and
// "Restore defaults" brings back the personal preferences but no privacy choice.
TEST_F(BrowserPageEndToEndTest, SettingsSurviveARestartAndRestoreDefaults) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  auto settings = std::make_unique<varnel::pages::SettingsPage>(
      container(), varnel::browser::SiteDataCommands{}, [](varnel::browser::InternalPage) {});
  settings->resize(1100, 760);
  settings->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(settings.get(), test::kEventWaitMs));
  const auto category = [&](const char* id) {
    QTest::keyClick(settings->findChild<QWidget*>(QStringLiteral("settings-nav-") + QLatin1String(id)),
                    Qt::Key_Return);
    QApplication::processEvents();
  };
  const auto control = [&](const QString& name) { return settings->findChild<QAbstractButton*>(name); };
  // What the holders show once they have read the preference file.
  const auto holders = [&] {
    return std::tuple(container().read(varnel::app::searchEngineProvider)->state(),
                      container().read(varnel::app::themeModeProvider)->state(),
                      container().read(varnel::app::appearanceSettingsProvider)->state().accent,
                      container().read(varnel::app::appearanceSettingsProvider)->state().textScale,
                      container().read(varnel::app::translateTargetProvider)->state(),
                      container().read(varnel::app::privacySettingsProvider)->state().recordHistory);
  };
  constexpr quint32 kRose = 0xFFCA2870;

  category("search");
  control(QStringLiteral("settings-engine-duckduckgo"))->click();
  category("appearance");
  control(QStringLiteral("settings-theme-dark"))->click();
  control(QStringLiteral("settings-accent-") + QString::number(kRose))->click();
  category("accessibility");
  auto* slider = settings->findChild<QSlider*>(QStringLiteral("settings-text-size"));
  ASSERT_NE(slider, nullptr);
  slider->setValue(slider->maximum());
  category("languages");
  auto* language = settings->findChild<QComboBox*>(QStringLiteral("settings-translate-en"));
  ASSERT_NE(language, nullptr);
  language->activated(language->findData(QStringLiteral("de")));
  category("tabs");
  control(QStringLiteral("settings-switch-record-history"))->click();
  const auto chosen = std::tuple(QStringLiteral("duckduckgo"), varnel::app::ThemeMode::dark, kRose, 1.3,
                                 QStringLiteral("de"), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return holders() == chosen; }, test::kEventWaitMs));

  settings.reset();
  open(std::nullopt);
  EXPECT_TRUE(QTest::qWaitFor([&] { return holders() == chosen; }, test::kEventWaitMs))
      << "every choice is read back from the preference file";

  settings = std::make_unique<varnel::pages::SettingsPage>(container(), varnel::browser::SiteDataCommands{},
                                                           [](varnel::browser::InternalPage) {});
  settings->resize(1100, 760);
  settings->show();
  category("reset");
  auto* reset = settings->findChild<varnel::pages::ResetSection*>();
  ASSERT_NE(reset, nullptr);
  reset->restoreButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return reset->question() && reset->question()->isVisible(); },
                              test::kEventWaitMs));
  reset->question()->confirmButton()->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return settings->messages()->shownText() == QStringLiteral("Default preferences restored."); },
      test::kEventWaitMs));
  EXPECT_EQ(holders(), std::tuple(QStringLiteral("google"), varnel::app::ThemeMode::system,
                                  quint32{0xFF5748FF}, 1.0, QStringLiteral("en"), false));
  EXPECT_EQ(container().read(varnel::app::wallpaperIdProvider)->state(), QStringLiteral("paper"));
}

// The menu's commands with real views: the star and its count after Ctrl+D, a translation through the
// service (here the local server under another host name, so the two hosts differ) and back, and a PDF
// that lands in the download folder as a completed download.
TEST_F(BrowserPageEndToEndTest, BookmarkTranslateAndSaveAsPdfWithRealViews) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  server_.route("GET", "/translate", page("Translated"));
  auto& browser = open(address("/a"));
  container().overrideWith(varnel::browser::translationServiceProvider, [this](foundation::Ref&) {
    return QUrl(QStringLiteral("http://localhost:%1").arg(server_.port()));
  });
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  // The menu translates into the language chosen in settings.
  test::runTask(container().read(varnel::app::translateTargetProvider)->setTarget(QStringLiteral("de")));

  press(QKeySequence(Qt::CTRL | Qt::Key_D));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return container().read(varnel::app::bookmarkProvider)->isBookmarked(address("/a")); },
      test::kEventWaitMs));
  browser.openMenuSheet();
  ASSERT_NE(browser.menu(), nullptr);
  EXPECT_EQ(browser.menu()->quickAction(2)->label(), QStringLiteral("Remove bookmark"));
  EXPECT_EQ(browser.menu()->row(QStringLiteral("Bookmarks"))->trailingText(), QStringLiteral("1"));
  QTest::mouseClick(browser.menu()->row(QStringLiteral("Translate")), Qt::LeftButton);

  QMessageBox* consent = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        consent = browser.findChild<QMessageBox*>(QStringLiteral("translation-consent"));
        return consent && consent->isVisible();
      },
      test::kEventWaitMs));
  consent->findChild<QPushButton*>(QStringLiteral("translation-accept"))->click();
  ASSERT_TRUE(activeShows(QStringLiteral("Translated")));
  QByteArray target;
  for (const auto& request : server_.requests())
    if (request.path == "/translate") target = request.target;
  EXPECT_EQ(target, "/translate?sl=auto&tl=de&u=" + QUrl::toPercentEncoding(address("/a")));
  EXPECT_TRUE(active().url.startsWith(QStringLiteral("http://localhost:")));
  ASSERT_TRUE(browser.translationBar()->isVisible());
  EXPECT_TRUE(browser.translationBar()->translated());
  browser.translationBar()->originalButton()->click();
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  EXPECT_EQ(active().url, address("/a"));

  test::runTask(browser.saveAsPdf());
  const auto items = container().read(varnel::services::downloadProvider)->state();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items.front().status, varnel::DownloadStatus::completed);
  ASSERT_TRUE(items.front().localPath);
  EXPECT_TRUE(items.front().localPath->startsWith(downloads.path()));
  QFile saved(*items.front().localPath);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.read(5) == "%PDF-");
}

// A site's own error page is a page; a refused connection shows a sentence over the page before it, and
// Back from there lands on that page, from the toolbar as from Alt+Left.
TEST_F(BrowserPageEndToEndTest, ErrorPagesShowAndBackFromAFailedLoadLandsOnThePageBefore) {
  server_.route(
      "GET", "/missing",
      test::FakeReply::text("<html><head><title>Gone</title></head><body><h1>We lost it</h1></body></html>",
                            404, "text/html; charset=utf-8"));
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
  closed.close();

  auto& browser = open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  const QString id = active().tabId;
  test::runTask(browser.submit(address("/missing")));
  ASSERT_TRUE(activeShows(QStringLiteral("Gone")));
  EXPECT_FALSE(browser.viewFor(id)->error().has_value());

  test::runTask(browser.submit(address("/b")));
  ASSERT_TRUE(activeShows(QStringLiteral("Page B")));
  QAbstractButton* back = nullptr;
  for (auto* button : browser.toolbar()->findChildren<QAbstractButton*>()) {
    if (button->accessibleName() == QStringLiteral("Back")) back = button;
  }
  ASSERT_NE(back, nullptr);
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"toolbar", [back] { QTest::mouseClick(back, Qt::LeftButton); }},
      {"Alt+Left", [this] { press(QKeySequence(Qt::ALT | Qt::Key_Left)); }},
  };
  for (const auto& [way, goBack] : ways) {
    test::runTask(browser.submit(refused));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.viewFor(id)->error().has_value(); }, 30000)) << way;
    EXPECT_EQ(*browser.viewFor(id)->error(),
              QStringLiteral("The site refused the connection or couldn’t be reached."));
    EXPECT_TRUE(
        browser.viewFor(id)->findChild<QWidget*>(QStringLiteral("tab-webview-error-panel"))->isVisible());

    goBack();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.viewFor(id)->error().has_value(); }, 30000)) << way;
    ASSERT_TRUE(activeShows(QStringLiteral("Page B"))) << way;
    EXPECT_EQ(active().url, address("/b")) << way;
    EXPECT_EQ(browser.toolbar()->field()->text(), QStringLiteral("127.0.0.1:%1/b").arg(server_.port()))
        << way;
  }
  EXPECT_EQ(requestsFor("/b"), 1) << "the page before the failure was shown again, not fetched again";
  EXPECT_EQ(requestsFor("/missing"), 1);
}

// The page's question shown over its tab, if any: a question belongs to its tab's view.
QWidget* questionOf(VarnelBrowser& browser, const QString& tabId) {
  QWidget* view = browser.viewFor(tabId);
  if (!view) return nullptr;
  for (auto* question : view->findChildren<QWidget*>(QStringLiteral("script-dialog"))) {
    if (!question->isHidden()) return question;
  }
  return nullptr;
}

// Answers the page's question over the tab with a click on its button, as the keys may be elsewhere, once
// the question has been on screen long enough to be read.
void clickAnswer(VarnelBrowser& browser, const QString& tabId, const char* button) {
  const QPointer<QWidget> question = questionOf(browser, tabId);
  ASSERT_TRUE(question);
  // The question counts its time on screen from when it comes into view, not from when it was put.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !question || question->isVisible(); }, test::kEventWaitMs));
  QTest::qWait(varnel::browser::SurfaceGuardRules::kReadTime.count() + 100);
  ASSERT_TRUE(question);
  test::clickAsAPerson(question->findChild<QPushButton*>(QString::fromLatin1(button)));
}

// Steps a user takes while a page waits for an answer, each once its condition holds. The page waits in
// an event loop of its own, above whatever wait of the test's let it ask, so that wait resumes only once
// the question is answered: the steps run from the question's loop instead, on a timer.
class StepsWhileAsked {
 public:
  using Step = std::pair<std::function<bool()>, std::function<void()>>;

  explicit StepsWhileAsked(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      if (busy_ || done() || !steps_[next_].first()) return;
      busy_ = true;
      steps_[next_++].second();
      busy_ = false;
    });
    tick_.start(10);
  }
  bool done() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool busy_ = false;
  QTimer tick_;
};

// A page's alert, confirm and prompt hold only their own tab: a question from the background neither
// comes forward nor takes the keys, the tab in front (also one opened while it waits, and after the user
// left the question) says who asks and shows it on "Show", the tab strip's keys work while a page asks, a
// page that asks again and again can be stopped from asking, and closing a tab whose page alerts in a loop
// ends the loop with the tab.
TEST_F(BrowserPageEndToEndTest, PageQuestionsHoldOnlyTheirOwnTab) {
  server_.route("GET", "/many",
                test::FakeReply::text("<html><head><title>Many</title></head><body><script>"
                                      "for (let i = 1; i <= 50; i++) alert('Alert ' + i);"
                                      "document.title = 'Done';</script></body></html>",
                                      200, "text/html; charset=utf-8"));
  server_.route("GET", "/loop",
                test::FakeReply::text("<html><head><title>Loop</title></head><body><script>"
                                      "for (;;) alert('loop forever');</script></body></html>",
                                      200, "text/html; charset=utf-8"));
  auto& browser = open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  const QString first = active().tabId;
  press(QKeySequence(Qt::CTRL | Qt::Key_T));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == 2; }, test::kEventWaitMs));
  const QString second = active().tabId;
  test::runTask(browser.submit(address("/b")));
  ASSERT_TRUE(activeShows(QStringLiteral("Page B")));
  const auto asked = [&] { return questionOf(browser, first) != nullptr; };
  const auto focused = [&] {
    QWidget* question = questionOf(browser, first);
    return question && question->isVisible() && question->isAncestorOf(QApplication::focusWidget());
  };
  const auto click = [&](const char* name) { clickAnswer(browser, first, name); };
  auto* bar = browser.questionBar();
  // The bar as the user sees it: it takes its place over the page a turn after it shows, and a click on
  // its Show button before then meets a button of no height and shows nothing.
  const auto barShown = [&] { return bar->isVisible() && !bar->showButton()->rect().isEmpty(); };
  // "Show" takes a click only once the bar could be read, as a person's click comes, the pointer brought to
  // it.
  const auto clickShow = [&] {
    QTest::qWait(varnel::browser::SurfaceGuardRules::kReadTime.count() + 100);
    test::clickAsAPerson(bar->showButton());
  };
  const auto marked = [&] { return browser.tabStrip()->tile(0)->item().asking; };

  // Asked from the background: the tab in front stays in front with its keys, and says who asks. "Show"
  // opens the question, which takes the keys then; left for another tab, it is told of again there, and
  // so it is in a tab opened while it waits.
  {
    browser.toolbar()->field()->setFocus();
    QPointer<QWidget> keysBefore;
    QString opened;
    StepsWhileAsked steps({{barShown,
                            [&] {
                              EXPECT_EQ(active().tabId, second);
                              EXPECT_EQ(bar->text(),
                                        QStringLiteral("127.0.0.1 is asking a question; pages wait "
                                                       "until it is answered"));
                              EXPECT_TRUE(marked());
                              EXPECT_FALSE(focused());
                              EXPECT_EQ(QApplication::focusWidget(), browser.toolbar()->field());
                              clickShow();
                            }},
                           {focused,
                            [&] {
                              EXPECT_EQ(active().tabId, first);
                              EXPECT_FALSE(bar->isVisible());
                              press(QKeySequence(Qt::CTRL | Qt::Key_T));
                            }},
                           {[&] { return tabs().state().tabs.size() == 3 && barShown(); },
                            [&] {
                              opened = active().tabId;
                              EXPECT_NE(opened, first);
                              EXPECT_FALSE(focused());
                              clickShow();
                            }},
                           {focused, [&] {
                              EXPECT_EQ(active().tabId, first);
                              QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                            }}});
    test::runTask(browser.controllerFor(first)->executeScript(QStringLiteral(
        "setTimeout(() => { document.title = confirm('Your session expired') ? 'Yes' : 'No' }, 0)")));
    ASSERT_TRUE(
        test::runEventsUntil([&] { return steps.done(); }, std::chrono::milliseconds(test::kEventWaitMs)));
    EXPECT_EQ(active().tabId, first);
    ASSERT_TRUE(activeShows(QStringLiteral("No")));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(marked());
    test::runTask(tabs().closeTab(opened));
    ASSERT_EQ(tabs().state().tabs.size(), 2);
    tabs().switchTab(first);
  }

  // Fifty alerts: from the second on the page can be stopped from asking.
  {
    QPointer<QWidget> shown;
    StepsWhileAsked steps({{asked,
                            [&] {
                              shown = questionOf(browser, first);
                              EXPECT_EQ(shown->findChild<QCheckBox*>(), nullptr) << "a first question";
                              click("script-dialog-ok");
                            }},
                           {[&] { return asked() && questionOf(browser, first) != shown; },
                            [&] {
                              auto* stop = questionOf(browser, first)->findChild<QCheckBox*>();
                              ASSERT_NE(stop, nullptr);
                              EXPECT_EQ(stop->text(),
                                        QStringLiteral("Don't let this page ask more questions"));
                              stop->setChecked(true);
                              click("script-dialog-ok");
                            }}});
    test::runTask(browser.submit(address("/many")));
    ASSERT_TRUE(activeShows(QStringLiteral("Done")));
    EXPECT_TRUE(steps.done());
    EXPECT_FALSE(asked());
  }

  // A page stopped from asking does not come to the front from the background when it asks again.
  {
    press(QKeySequence(Qt::CTRL | Qt::Key_2));
    ASSERT_EQ(active().tabId, second);
    test::runTask(browser.controllerFor(first)->executeScript(
        QStringLiteral("setTimeout(() => { alert('Back here'); document.title = 'Quiet'; }, 0)")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.at(0).title == QStringLiteral("Quiet"); },
                                test::kEventWaitMs));
    EXPECT_EQ(active().tabId, second);
    EXPECT_FALSE(asked());
    press(QKeySequence(Qt::CTRL | Qt::Key_1));
  }

  // A page that alerts forever holds its tab alone; closing the tab ends the loop and the view.
  {
    std::int64_t looping = 0;
    StepsWhileAsked steps({{asked, [&] {
                              EXPECT_TRUE(browser.viewFor(first)->isAncestorOf(questionOf(browser, first)));
                              EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                              press(QKeySequence(Qt::CTRL | Qt::Key_2));
                              EXPECT_EQ(active().tabId, second);
                              press(QKeySequence(Qt::CTRL | Qt::Key_1));
                              EXPECT_EQ(active().tabId, first);
                              looping = browser.controllerFor(first)->textureId();
                              press(QKeySequence(Qt::CTRL | Qt::Key_W));
                            }}});
    foundation::spawn(browser.submit(address("/loop")), QStringLiteral("loading the page"));
    ASSERT_TRUE(test::runEventsUntil([&] { return steps.done() && tabs().state().tabs.size() == 1; },
                                     std::chrono::milliseconds(test::kEventWaitMs)));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return live_.plugin().webview(looping) == nullptr; }, test::kEventWaitMs));
    ASSERT_TRUE(activeShows(QStringLiteral("Page B")));
  }
}

// Words typed into a page as its question comes up reach neither the page, which waits for the answer, nor
// the question, which takes the keys only once the user has stopped: once it is gone, answered or ended by an
// address entered in its tab, the user is told how many keys went nowhere.
TEST_F(BrowserPageEndToEndTest, HeldKeysAreToldOfOnceAPageQuestionIsGone) {
  server_.route(
      "GET", "/search",
      test::FakeReply::text("<html><head><title>Search</title></head><body style='margin:0'>"
                            "<input id='q' style='width:100%;height:300px'><script>"
                            "addEventListener('keydown', () => { if (window.asked) return;"
                            " window.asked = true; document.title = String(prompt('Your city?')); });"
                            "</script></body></html>",
                            200, "text/html; charset=utf-8"));
  auto& browser = open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  const QString id = active().tabId;
  const auto enter = [&](const char* path) {
    auto* field = browser.toolbar()->field();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field,
                     QStringLiteral("127.0.0.1:%1%2").arg(server_.port()).arg(QString::fromLatin1(path)));
    QTest::keyClick(field, Qt::Key_Return);
  };
  struct Case {
    const char* how;
    // Ends the question that has the keys now.
    std::function<void()> end;
    QString title;
  };
  const Case cases[] = {
      {"answered with Escape", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
       QStringLiteral("null")},
      {"ended by an address entered in its tab", [&] { enter("/b"); }, QStringLiteral("Page B")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    browser.messages()->queue().clear();
    enter("/search");
    ASSERT_TRUE(activeShows(QStringLiteral("Search")));
    auto* surface = browser.viewFor(id)->findChild<varnel::browser::WebviewSurface*>();
    ASSERT_NE(surface, nullptr);
    // The engine may give a page it loaded a widget of its own a moment after it shows: the click goes to
    // the one the page has once it takes it.
    QWidget* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QWidget* native = surface->nativeView();
          page = native->focusProxy() ? native->focusProxy() : native;
          QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(200, 100));
          return test::runTask(browser.controllerFor(id)->executeScript(
                     QStringLiteral("navigator.userActivation.hasBeenActive"))) == true;
        },
        test::kEventWaitMs));
    // The question takes keys only in the window the user is in.
    ASSERT_TRUE(live_.activate());
    page->setFocus();
    const auto focused = [&] {
      QWidget* question = questionOf(browser, id);
      return question && question->isAncestorOf(QApplication::focusWidget());
    };
    StepsWhileAsked steps({{[&] { return questionOf(browser, id) != nullptr; },
                            [&] {
                              QTest::keyClicks(page, QStringLiteral("heap flights"));
                              EXPECT_FALSE(focused());
                            }},
                           {focused, [&] {
                              EXPECT_EQ(browser.messages()->shownText(), QString()) << "told before it went";
                              c.end();
                            }}});
    QTest::keyClick(page, Qt::Key_C);
    ASSERT_TRUE(
        test::runEventsUntil([&] { return steps.done(); }, std::chrono::milliseconds(test::kEventWaitMs)))
        << "asked: " << (questionOf(browser, id) != nullptr);
    ASSERT_TRUE(activeShows(c.title));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return browser.messages()->shownText() == varnel::browser::SurfaceGuardRules::notSent(12); },
        test::kEventWaitMs))
        << browser.messages()->shownText().toStdString();
  }
}

// A page that asks as the user presses the mouse in its article: the word and the Enter typed next reach
// neither the page nor the question and the user is told so, and Escape, typed at once, dismisses the
// question, whatever the press left the keys on.
TEST_F(BrowserPageEndToEndTest, KeysTypedAfterAPressThatRaisedAQuestionAreToldOf) {
  server_.route(
      "GET", "/article",
      test::FakeReply::text("<html><head><title>Article</title></head><body style='margin:0'>"
                            "<div style='height:200px'>Header</div>"
                            "<div id='article' style='height:3000px'>Long article text</div><script>"
                            "article.addEventListener('mousedown', () => { if (window.asked) return;"
                            " window.asked = true; document.title = String(location.search ==="
                            " '?prompt' ? prompt('Your secret words?') : confirm('Subscribe?')); });"
                            "</script></body></html>",
                            200, "text/html; charset=utf-8"));
  auto& browser = open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  const QString id = active().tabId;
  struct Case {
    const char* how;
    const char* path;
    int clicks;
    QString answer;
  };
  const Case cases[] = {
      {"a click raises a confirm", "/article?confirm", 1, QStringLiteral("false")},
      {"a double click raises a prompt", "/article?prompt", 2, QStringLiteral("null")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    browser.messages()->queue().clear();
    auto* field = browser.toolbar()->field();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field,
                     QStringLiteral("127.0.0.1:%1%2").arg(server_.port()).arg(QString::fromLatin1(c.path)));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(activeShows(QStringLiteral("Article")));
    ASSERT_TRUE(live_.activate());
    auto* surface = browser.viewFor(id)->findChild<varnel::browser::WebviewSurface*>();
    ASSERT_NE(surface, nullptr);
    // The engine may give a page it loaded a widget of its own a moment after it shows: the press goes to
    // the one the page has once it takes a click in its header.
    QWidget* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QWidget* native = surface->nativeView();
          page = native->focusProxy() ? native->focusProxy() : native;
          QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(200, 100));
          return test::runTask(browser.controllerFor(id)->executeScript(
                     QStringLiteral("navigator.userActivation.hasBeenActive"))) == true;
        },
        test::kEventWaitMs));
    const QPoint at(200, 300);
    // Keys go where the window has them, or to the window itself when no part of it has them.
    const auto keys = [&](const QString& text, Qt::Key key) {
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : surface->window();
      if (!text.isEmpty()) QTest::keyClicks(target, text);
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : surface->window(), key);
    };
    StepsWhileAsked steps({{[&] { return questionOf(browser, id) != nullptr; },
                            [&] {
                              if (c.clicks == 2) {
                                QWidget* now = surface->nativeView()->focusProxy();
                                QWidget* under = now->window()->childAt(now->mapTo(now->window(), at));
                                ASSERT_NE(under, nullptr);
                                QTest::mouseClick(under, Qt::LeftButton, {},
                                                  under->mapFromGlobal(now->mapToGlobal(at)));
                              }
                              keys(QStringLiteral("planet"), Qt::Key_Return);
                              keys(QString(), Qt::Key_Escape);
                              EXPECT_EQ(questionOf(browser, id), nullptr) << "Escape dismissed nothing";
                            }}});
    QTest::mouseClick(page, Qt::LeftButton, {}, at);
    ASSERT_TRUE(
        test::runEventsUntil([&] { return steps.done(); }, std::chrono::milliseconds(test::kEventWaitMs)))
        << "asked: " << (questionOf(browser, id) != nullptr);
    ASSERT_TRUE(activeShows(c.answer));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return browser.messages()->shownText() == varnel::browser::SurfaceGuardRules::notSent(7); },
        test::kEventWaitMs))
        << browser.messages()->shownText().toStdString();
  }
}

// Cancel on the question whether to leave a page keeps the tab as it was: its page's address in the
// tab and the field, its title, not loading.
TEST_F(BrowserPageEndToEndTest, PageQuestionsHoldALeftPageWhenCancelled) {
  server_.route("GET", "/stay",
                test::FakeReply::text("<html><head><title>Unsaved</title></head><body style='margin:0'>"
                                      "<div style='height:600px'>Draft</div><script>"
                                      "onbeforeunload = (e) => { e.preventDefault(); e.returnValue = 'x'; };"
                                      "</script></body></html>",
                                      200, "text/html; charset=utf-8"));
  auto& browser = open(address("/stay"));
  ASSERT_TRUE(activeShows(QStringLiteral("Unsaved")));
  const QString id = active().tabId;
  // The engine asks before leaving only a page the user acted in.
  auto* surface = browser.viewFor(id)->findChild<varnel::browser::WebviewSurface*>();
  ASSERT_NE(surface, nullptr);
  QWidget* native = surface->nativeView();
  QWidget* target = native->focusProxy() ? native->focusProxy() : native;
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return test::runTask(browser.controllerFor(id)->executeScript(
                   QStringLiteral("navigator.userActivation.hasBeenActive"))) == true;
      },
      test::kEventWaitMs));

  // The keys stay in the address field: the user answers with the mouse.
  bool asked = false;
  StepsWhileAsked steps({{[&] { return questionOf(browser, id) != nullptr; },
                          [&] {
                            asked = true;
                            clickAnswer(browser, id, "script-dialog-cancel");
                          }}});
  auto* field = browser.toolbar()->field();
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("127.0.0.1:%1/b").arg(server_.port()));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(
      test::runEventsUntil([&] { return steps.done(); }, std::chrono::milliseconds(test::kEventWaitMs)));
  ASSERT_TRUE(asked);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !active().isLoading; }, test::kEventWaitMs));
  EXPECT_EQ(active().url, address("/stay"));
  EXPECT_EQ(active().title, QStringLiteral("Unsaved"));
  EXPECT_EQ(field->text(), QStringLiteral("127.0.0.1:%1/stay").arg(server_.port()));
  EXPECT_EQ(requestsFor("/b"), 0);
}

// An address entered in the tab whose page asks answers the question as Cancel would, takes the question
// off the tab and loads: the page hears null, and the tab shows the page it was sent to.
TEST_F(BrowserPageEndToEndTest, PageQuestionsHoldNoAddressEnteredInTheirTab) {
  server_.route(
      "GET", "/asks",
      scriptPage("Asks", "setTimeout(() => navigator.sendBeacon('/answered?' + prompt('Code?')), 0);"));
  server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
  auto& browser = open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  const QString id = active().tabId;
  auto* field = browser.toolbar()->field();
  const auto enter = [&](const char* path) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field,
                     QStringLiteral("127.0.0.1:%1%2").arg(server_.port()).arg(QString::fromLatin1(path)));
    QTest::keyClick(field, Qt::Key_Return);
  };
  bool asked = false;
  StepsWhileAsked steps({{[&] { return questionOf(browser, id) != nullptr; },
                          [&] {
                            asked = true;
                            enter("/b");
                          }}});
  enter("/asks");
  ASSERT_TRUE(
      test::runEventsUntil([&] { return steps.done(); }, std::chrono::milliseconds(test::kEventWaitMs)));
  ASSERT_TRUE(asked);
  ASSERT_TRUE(activeShows(QStringLiteral("Page B")));
  EXPECT_EQ(active().tabId, id);
  EXPECT_EQ(active().url, address("/b"));
  EXPECT_EQ(questionOf(browser, id), nullptr);
  EXPECT_FALSE(browser.questionBar()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor("/answered") == 1; }, test::kEventWaitMs));
  for (const auto& request : server_.requests()) {
    if (request.path == "/answered") {
      EXPECT_EQ(request.target.toStdString(), "/answered?null");
    }
  }
}

// A page stopped from asking stays stopped until a new document is shown: the question whether to leave
// it is answered "leave" without a panel, and a load that ends without a new document (a reply without
// content) keeps it stopped.
TEST_F(BrowserPageEndToEndTest, APageStoppedFromAskingStaysStoppedUntilANewDocument) {
  server_.route("GET", "/nocontent", test::FakeReply::text(QByteArray(), 204));
  auto& browser = open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  const QString id = active().tabId;
  const auto asked = [&] { return questionOf(browser, id) != nullptr; };
  const auto run = [&](const QString& script) {
    test::runTask(browser.controllerFor(id)->executeScript(script));
  };
  {
    QPointer<QWidget> shown;
    StepsWhileAsked steps({{asked,
                            [&] {
                              shown = questionOf(browser, id);
                              clickAnswer(browser, id, "script-dialog-ok");
                            }},
                           {[&] { return asked() && questionOf(browser, id) != shown; },
                            [&] {
                              questionOf(browser, id)->findChild<QCheckBox*>()->setChecked(true);
                              clickAnswer(browser, id, "script-dialog-ok");
                            }}});
    run(QStringLiteral("setTimeout(() => { alert(1); alert(2); document.title = 'Stopped'; }, 0)"));
    ASSERT_TRUE(activeShows(QStringLiteral("Stopped")));
    ASSERT_TRUE(steps.done());
  }

  {
    StepsWhileAsked unasked({{asked, [&] {
                                ADD_FAILURE() << "a stopped page asked";
                                clickAnswer(browser, id, "script-dialog-ok");
                              }}});
    run(QStringLiteral(
        "setTimeout(() => { document.title = [1, 2, 3].map(() => confirm('Are you sure you want "
        "to leave this page? Changes that you made may not be saved.')).join(); }, 0)"));
    ASSERT_TRUE(activeShows(QStringLiteral("true,true,true")));

    std::vector<webview_windows::LoadingState> states;
    auto listening = browser.controllerFor(id)->loadingState().listen(
        [&states](webview_windows::LoadingState state) { states.push_back(state); });
    run(QStringLiteral("location.href = '/nocontent'"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return requestsFor("/nocontent") == 1 && !states.empty() &&
                 states.back() == webview_windows::LoadingState::navigationCompleted;
        },
        test::kEventWaitMs));
    run(QStringLiteral("setTimeout(() => { alert(3); document.title = 'Still stopped'; }, 0)"));
    ASSERT_TRUE(activeShows(QStringLiteral("Still stopped")));
    EXPECT_EQ(active().url, address("/a"));
  }

  // Loaded again, the page is a new document, which may ask again.
  std::vector<webview_windows::LoadingState> states;
  auto listening = browser.controllerFor(id)->loadingState().listen(
      [&states](webview_windows::LoadingState state) { states.push_back(state); });
  test::runTask(browser.controllerFor(id)->reload());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return states.size() >= 2 && states.back() == webview_windows::LoadingState::navigationCompleted;
      },
      test::kEventWaitMs));
  StepsWhileAsked again({{asked, [&] { clickAnswer(browser, id, "script-dialog-ok"); }}});
  run(QStringLiteral("setTimeout(() => { alert(4); document.title = 'Asked again'; }, 0)"));
  ASSERT_TRUE(activeShows(QStringLiteral("Asked again")));
  EXPECT_TRUE(again.done());
}

// An address written with "%20" in a link is a web page wherever it comes from: each way of opening it
// asks the server for the path as the link wrote it, once per load, and the tab keeps that address
// through a restart, also when an earlier version stored it with a literal space.
TEST_F(BrowserPageEndToEndTest, AddressesAsWrittenInALinkLoadStoreAndRestoreAsWritten) {
  server_.route("GET", "/links",
                test::FakeReply::text("<html><head><title>Links</title><style>"
                                      "body { margin: 0 } a, button { display: block; height: 150px;"
                                      " width: 100%; margin: 0; border: 0; padding: 0 }</style></head><body>"
                                      "<a href='/My%20Doc.html'>In this tab</a>"
                                      "<a href='/My%20Doc.html' target='_blank'>In a new tab</a>"
                                      "<button onclick=\"window.open('/My%20Doc.html')\">By script</button>"
                                      "</body></html>",
                                      200, "text/html; charset=utf-8"));
  server_.route("GET", "/My%20Doc.html", page("My Doc"));
  const QString doc = QStringLiteral("http://127.0.0.1:%1/My%20Doc.html").arg(server_.port());
  const auto loads = [this] {
    int count = 0;
    for (const auto& request : server_.requests()) count += request.path.startsWith("/My") ? 1 : 0;
    return count;
  };
  // Whether the document was asked for `count` times in all, each time as the link wrote it.
  const auto loaded = [&](int count) {
    const bool reached = QTest::qWaitFor([&] { return loads() >= count; }, test::kEventWaitMs);
    for (const auto& request : server_.requests()) {
      if (request.path.startsWith("/My")) {
        EXPECT_EQ(request.target, "/My%20Doc.html");
      }
    }
    return reached && loads() == count;
  };
  // Clicks the links page, whose links are stacked 150 px apart from its top.
  const auto click = [this](int link) {
    auto* surface = browserPage().viewFor(active().tabId)->findChild<varnel::browser::WebviewSurface*>();
    ASSERT_NE(surface, nullptr);
    QWidget* native = surface->nativeView();
    QTest::mouseClick(native->focusProxy() ? native->focusProxy() : native, Qt::LeftButton, {},
                      QPoint(200, 75 + 150 * link));
  };

  auto& browser = open(address("/links"));
  ASSERT_TRUE(activeShows(QStringLiteral("Links")));
  const QString links = active().tabId;
  for (const int link : {1, 2}) {
    click(link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return active().tabId != links; }, test::kEventWaitMs)) << link;
    ASSERT_TRUE(activeShows(QStringLiteral("My Doc"))) << link;
    EXPECT_EQ(active().url, doc) << link;
    ASSERT_TRUE(loaded(link)) << link;
    tabs().switchTab(links);
  }
  click(0);
  ASSERT_TRUE(activeShows(QStringLiteral("My Doc")));
  EXPECT_EQ(active().url, doc);
  ASSERT_TRUE(loaded(3));
  browser.openMenuSheet();
  ASSERT_NE(browser.menu(), nullptr);
  EXPECT_TRUE(browser.menu()->inputs().hasWebPage)
      << "Find on page, Translate, the star and Reload are offered";
  browser.menu()->inputs().onClose();
  test::runTask(browser.controllerFor(links)->reload());
  ASSERT_TRUE(loaded(4));

  press(QKeySequence(Qt::CTRL | Qt::Key_W));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().indexOf(links) < 0; }, test::kEventWaitMs));
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  ASSERT_TRUE(QTest::qWaitFor([&] { return active().url == doc; }, test::kEventWaitMs));
  ASSERT_TRUE(activeShows(QStringLiteral("My Doc")));
  ASSERT_TRUE(loaded(5));

  test::runTask(tabs().persist());
  open(std::nullopt);
  ASSERT_TRUE(activeShows(QStringLiteral("My Doc")));
  EXPECT_EQ(active().url, doc);
  ASSERT_TRUE(loaded(6));

  // The tab list as an earlier version stored it: the engine's display form, with a space.
  live_.close();
  varnel::storage::LocalStore store;
  QList<varnel::BrowserTab> stored = test::runTask(store.loadTabs());
  for (varnel::BrowserTab& tab : stored) tab = tab.copyWith({.url = QString(tab.url).replace("%20", " ")});
  test::runTask(store.saveTabs(stored));
  open(std::nullopt);
  ASSERT_TRUE(activeShows(QStringLiteral("My Doc")));
  EXPECT_EQ(active().url, doc);
  EXPECT_TRUE(loaded(7));
}

// A page without a title of its own is titled by its host as the address field shows it, a look-alike name
// in its xn-- form, in the tab, the tab switcher and the stored history, whether it opened at start or was
// typed into the field.
TEST_F(BrowserPageEndToEndTest, TitlelessPagesAreTitledByTheirHostAsTheFieldShowsIt) {
  // The look-alike names lead nowhere from here: the local server answers for them, as a proxy would.
  const QNetworkProxy direct = QNetworkProxy::applicationProxy();
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server_.port()));
  const auto restore = qScopeGuard([&] { QNetworkProxy::setApplicationProxy(direct); });
  const QStringList hosts{QStringLiteral("xn--btwarden-tkb.com"), QStringLiteral("xn--protonmal-2pb.com")};
  for (const QString& host : hosts) {
    server_.route(
        "GET", ("http://" + host + "/").toUtf8(),
        test::FakeReply::text("<html><body><p>Sign in</p></body></html>", 200, "text/html; charset=utf-8"));
  }
  // The title the visit was stored with, once the load has ended and the visit is stored.
  const auto storedTitle = [&](const QString& url) -> std::optional<QString> {
    auto store = container().read(varnel::app::localStoreProvider);
    std::optional<QString> title;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          for (const auto& entry : test::runTask(store->loadHistory())) {
            if (entry.url == url) title = entry.title;
          }
          return title.has_value();
        },
        test::kEventWaitMs))
        << url.toStdString();
    return title;
  };

  auto& browser = open(QStringLiteral("http://%1/").arg(hosts[0]));
  EXPECT_EQ(storedTitle(QStringLiteral("http://%1/").arg(hosts[0])), hosts[0]);
  EXPECT_EQ(active().title, hosts[0]);
  EXPECT_EQ(varnel::browser::TabSwitcherRules::cardTitle(active()), hosts[0]);

  auto* field = browser.toolbar()->field();
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("http://%1/").arg(hosts[1]));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(storedTitle(QStringLiteral("http://%1/").arg(hosts[1])), hosts[1]);
  EXPECT_EQ(active().title, hosts[1]);
  EXPECT_EQ(varnel::browser::TabSwitcherRules::cardTitle(active()), hosts[1]);
}

}  // namespace

namespace {

// Page files are saved into a folder of the test's own.
class PageInteractionEndToEndTest : public BrowserPageEndToEndTest {
 protected:
  QTemporaryDir downloadsDir_;
  varnel::platform::FakeKnownFolders folders_{downloadsDir_.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders_{folders_};
};

// The page also opens one from a frame's first blank document, which only the engine sees: it gives the page
// null while the site's pop-ups are blocked, and opens once they are allowed.
TEST_F(PageInteractionEndToEndTest, APopupWithoutAGestureIsBlockedUntilAllowedForTheVisit) {
  server_.route("GET", "/popper",
                scriptPage("Popper",
                           "setTimeout(function () {"
                           "  window.open('/b');"
                           "  var frame = document.createElement('iframe');"
                           "  document.body.appendChild(frame);"
                           "  var given = frame.contentWindow.open('/c');"
                           "  fetch('/given?' + (given === null ? 'null' : 'window'));"
                           "}, 300);"));
  const auto given = [this](const QByteArray& what) {
    int count = 0;
    for (const auto& request : server_.requests()) count += request.target == "/given?" + what ? 1 : 0;
    return count;
  };
  open(address("/popper"));
  // Tabs an earlier test left in the process's preference store come back with the session.
  const qsizetype before = tabs().state().tabs.size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return browserPage().popupBar()->isVisible(); }, test::kEventWaitMs));
  EXPECT_EQ(browserPage().popupBar()->text(), QStringLiteral("Pop-up blocked"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return given("null") == 1; }, test::kEventWaitMs));
  EXPECT_EQ(tabs().state().tabs.size(), before);

  // Allowed, the pop-up the page tried opens in a tab of its own, and the page's next one opens as it comes.
  const QString opener = active().tabId;
  browserPage().popupBar()->optionsButton()->menu()->actions().first()->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == before + 1; }, test::kEventWaitMs));
  EXPECT_FALSE(browserPage().popupBar()->isVisible());
  EXPECT_EQ(browserPage().messages()->queue().current(),
            QStringLiteral("Pop-ups allowed. The blocked pop-up opened in a new tab."));
  EXPECT_TRUE(activeShows(QStringLiteral("Page B")));
  EXPECT_EQ(requestsFor("/b"), 1);
  test::runTask(browserPage().controllerFor(opener)->reload());
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == before + 3; }, test::kEventWaitMs));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return requestsFor("/b") == 2 && requestsFor("/c") == 1; }, test::kEventWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return given("window") == 1; }, test::kEventWaitMs));

  // The permission is the site's: the same tab on another site is blocked again, in every frame.
  QUrl otherSite = server_.url(QStringLiteral("/popper"));
  otherSite.setHost(QStringLiteral("localhost"));
  tabs().switchTab(opener);
  test::runTask(browserPage().controllerFor(opener)->loadUrl(otherSite.toString()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return given("null") == 2; }, test::kEventWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return browserPage().popupBar()->isVisible(); }, test::kEventWaitMs));
  EXPECT_EQ(tabs().state().tabs.size(), before + 3);
  EXPECT_EQ(requestsFor("/b"), 2);
}

// A page left showing under the tab's error page, still asking for pop-ups, blocks nothing in the failed
// address's name: no bar tells of its pop-ups while the error shows.
TEST_F(PageInteractionEndToEndTest, APopupAskedForByAPageUnderTheTabsErrorPageBringsNoBar) {
  server_.route(
      "GET", "/ticker",
      scriptPage("Ticker", "setInterval(function () { window.open('/b'); fetch('/ticked'); }, 200);"));
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  QUrl refused = server_.url(QStringLiteral("/"));
  refused.setHost(QStringLiteral("localhost"));
  refused.setPort(closed.serverPort());
  closed.close();

  auto& browser = open(address("/ticker"));
  const QString id = active().tabId;
  ASSERT_TRUE(QTest::qWaitFor([&] { return browserPage().popupBar()->isVisible(); }, test::kEventWaitMs));
  test::runTask(browser.submit(refused.toString()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser.viewFor(id)->error().has_value(); }, 30000));
  const int ticked = requestsFor("/ticked");
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor("/ticked") >= ticked + 5; }, test::kEventWaitMs))
      << "the page under the error page asks on";
  EXPECT_FALSE(browserPage().popupBar()->isVisible());
  EXPECT_EQ(requestsFor("/b"), 0);
}

// A page that asks for a pop-up as it is left blocks nothing in the name of the page that comes next, on the
// same host at another port.
TEST_F(PageInteractionEndToEndTest, APopupAskedForAsAPageIsLeftBlocksNothingOnTheNextPage) {
  server_.route("GET", "/leaving",
                scriptPage("Leaving", "addEventListener('pagehide', function () { window.open('/b'); });"));
  test::FakeHttpServer next;
  next.route(
      "GET", "/next",
      scriptPage("Next", "onload = function () { setTimeout(function () { fetch('/settled'); }, 500); };"));
  auto& browser = open(address("/leaving"));
  ASSERT_TRUE(activeShows(QStringLiteral("Leaving")));
  test::runTask(browser.submit(next.url(QStringLiteral("/next")).toString()));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& request : next.requests())
          if (request.path == "/settled") return true;
        return false;
      },
      test::kEventWaitMs));
  EXPECT_FALSE(browserPage().popupBar()->isVisible());
}

// The blocked pop-up bar tells of the page whose pop-up it blocked: it stays while that document moves within
// itself (a #hash, a pushState) and goes once the tab loads another document, of the same site or another,
// which never opened a pop-up.
TEST_F(PageInteractionEndToEndTest, APopupBlockedBarGoesWhenTheTabLoadsAnotherDocument) {
  server_.route("GET", "/popper",
                scriptPage("Popper", "setTimeout(function () { window.open('/b'); }, 300);"));
  struct Case {
    const char* name;
    // A script run in the page, or else the host of the page of /b to load.
    QString script;
    QString host;
    bool barStays;
  };
  open(address("/b"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page B")));
  for (const Case& c :
       {Case{"a #hash", QStringLiteral("location.hash = 'moved'; true"), {}, true},
        Case{"a pushState", QStringLiteral("history.pushState({}, '', '/popper/later'); true"), {}, true},
        Case{"another document of the same site", {}, QStringLiteral("127.0.0.1"), false},
        Case{"another site", {}, QStringLiteral("localhost"), false}}) {
    SCOPED_TRACE(c.name);
    test::runTask(browserPage().controllerFor(active().tabId)->loadUrl(address("/popper")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browserPage().popupBar()->isVisible(); }, test::kEventWaitMs));
    if (!c.script.isEmpty()) {
      const QString before = active().url;
      ASSERT_TRUE(test::runTask(browserPage().evaluateJsOnTab(active().tabId, c.script)).has_value());
      ASSERT_TRUE(QTest::qWaitFor([&] { return active().url != before; }, test::kEventWaitMs));
    } else {
      QUrl next = server_.url(QStringLiteral("/b"));
      next.setHost(c.host);
      test::runTask(browserPage().controllerFor(active().tabId)->loadUrl(next.toString()));
      ASSERT_TRUE(QTest::qWaitFor([&] { return active().url == next.toString() && !active().isLoading; },
                                  test::kEventWaitMs));
    }
    if (c.barStays) {
      // A new document tells of itself at once: the bar would be gone by now.
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_TRUE(browserPage().popupBar()->isVisible());
    } else {
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return !browserPage().popupBar()->isVisible(); }, test::kEventWaitMs));
    }
  }
}

// The blocked pop-up bar goes with the site when the tab goes back to the New Tab page, so that its buttons
// cannot allow the site left.
TEST_F(PageInteractionEndToEndTest, APopupBlockedBarGoesWhenTheTabGoesBackHome) {
  server_.route("GET", "/popper",
                scriptPage("Popper", "setTimeout(function () { window.open('/b'); }, 300);"));
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page A")));
  press(QKeySequence(Qt::CTRL | Qt::Key_T));
  QLineEdit* field = browserPage().toolbar()->field();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, test::kEventWaitMs));
  QTest::keyClicks(field, address("/popper"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return browserPage().popupBar()->isVisible(); }, test::kEventWaitMs));
  press(QKeySequence(Qt::ALT | Qt::Key_Left));
  ASSERT_TRUE(QTest::qWaitFor([&] { return active().url == varnel::browser::BrowserState::kHomeUrl; },
                              test::kEventWaitMs));
  EXPECT_FALSE(browserPage().popupBar()->isVisible());
}

// A page that posts a file to save ten times a second: nothing asks until the user clicks the page, the
// click lets it ask once, and the saved file is listed under the name shown.
TEST_F(PageInteractionEndToEndTest, APostedPageFileAsksOnceAfterAClickAndIsSavedUnderTheNameShown) {
  server_.route("GET", "/maker",
                test::FakeReply::text("<html><head><title>Maker</title></head><body style='margin:0'>"
                                      "<div style='height:600px'>Maker</div><script>"
                                      "var posts = 0;"
                                      "setInterval(function () {"
                                      "  document.title = 'Posted ' + (++posts);"
                                      "  window.VarnelContext.postMessage(JSON.stringify({"
                                      "    type: 'blob_download', dataUrl: 'data:text/plain;base64,aGVsbG8=',"
                                      "    suggestedFileName: 'notes:1.txt', mimeType: 'text/plain'}));"
                                      "}, 100);"
                                      "</script></body></html>",
                                      200, "text/html; charset=utf-8"));
  open(address("/maker"));
  const auto question = [&] {
    auto* sheet = browserPage().findChild<PageQuestionSheet*>(QStringLiteral("page-file-dialog"));
    return sheet && sheet->isVisible() && sheet->isOpen() ? sheet : nullptr;
  };
  // Waits until the page has posted `more` files past what it had posted before.
  const auto postsMore = [&](int more) {
    const auto posted = [&] { return active().title.section(u' ', 1).toInt(); };
    const int until = posted() + more;
    return QTest::qWaitFor([&] { return posted() >= until; }, test::kEventWaitMs);
  };
  ASSERT_TRUE(postsMore(10));
  EXPECT_EQ(question(), nullptr) << "no question without the user's input";

  auto* surface = browserPage().viewFor(active().tabId)->findChild<varnel::browser::WebviewSurface*>();
  ASSERT_NE(surface, nullptr);
  QWidget* native = surface->nativeView();
  QTest::mouseClick(native->focusProxy() ? native->focusProxy() : native, Qt::LeftButton, {},
                    QPoint(100, 100));
  ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }, test::kEventWaitMs));
  question()->findChild<QAbstractButton*>(QStringLiteral("page-file-dialog-yes"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browserPage().pageMessage()->shownText().isEmpty(); },
                              test::kEventWaitMs));
  const auto& items = container().read(varnel::services::downloadProvider)->manager().items();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(browserPage().pageMessage()->shownText(),
            QStringLiteral("Downloaded: ") + items.first().fileName);
  ASSERT_TRUE(items.first().localPath.has_value());
  EXPECT_TRUE(items.first().localPath->endsWith(u'/' + items.first().fileName));
  QFile saved(*items.first().localPath);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), QByteArray("hello"));

  ASSERT_TRUE(postsMore(10));
  EXPECT_EQ(question(), nullptr) << "the click was used up";
  EXPECT_EQ(items.size(), 1);
}

}  // namespace
