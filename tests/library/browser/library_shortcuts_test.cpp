/*
 * Runs the browser page and the library pages together and checks, through real key presses and
 * mouse clicks, what the web page gets back when a library page closes. The fixture moves the
 * browser page into a page stack and gives it a page registry bound to that stack, so a shortcut
 * or a menu row puts a page on top. Tests call startApp() before browse(), which loads a tab and
 * returns its view number for later checks on the fake hosts. Pages and sheets come up
 * asynchronously, so results are waited for rather than read at once.
 */
#include "browser_page_fixture.h"
#include "event_wait.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/history_notifier.h"
#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/browser/widgets/browser_menu.h"
#include "varnel/browser/widgets/browser_menu_row.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/pages/bookmark_list_model.h"
#include "varnel/pages/bookmark_list_view.h"
#include "varnel/pages/bookmarks_page.h"
#include "varnel/pages/history_page.h"
#include "varnel/pages/library_page_entries.h"
#include "varnel/pages/swipe_to_delete.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/sheet_overlay.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using varnel::pages::BookmarksPage;
using varnel::pages::HistoryPage;

// The browser page as the app shows it: the root of the page stack, with the library pages registered.
class LibraryShortcutsTest : public test::BrowserPageTest {
 protected:
  void startApp() {
    create();
    // The list is empty until the first readiness report, so the empty check has to come before
    // back().
    ASSERT_TRUE(QTest::qWaitFor([this] { return !hosts_.readiness.empty() && hosts_.readiness.back(); },
                                test::kEventWaitMs));
    // The page leaves its Qt parent and its smart pointer before the stack gets it. After
    // release() page_ no longer holds the page, so the tests reach it through browser().
    page_->setParent(nullptr);
    stack_.setRoot(page_.release());
    stack_.resize(1000, 700);
    stack_.show();
    registry_ = std::make_shared<varnel::browser::InternalPageRegistry>(&stack_, [](const QString&) {});
    varnel::pages::addLibraryPages(*registry_, container_, {});
    // The current handoffs are copied, only pages is changed and the whole set is put back, so
    // whatever else the fixture configured stays in place.
    browser()->setHandoffs([this] {
      varnel::browser::BrowserHandoffs handoffs = browser()->handoffs();
      handoffs.pages = registry_;
      return handoffs;
    }());
  }

  // The cast is unchecked and rests on startApp() having made the browser page the root, so call
  // this only after it.
  varnel::browser::VarnelBrowser* browser() {
    return static_cast<varnel::browser::VarnelBrowser*>(stack_.root());
  }

  // Waits until the top of the stack is a Page. The cast gives null for a page of another type, so
  // the result is null after a timeout and callers assert on it.
  template <typename Page>
  Page* shown() {
    Page* page = nullptr;
    (void)QTest::qWaitFor([&] { return (page = qobject_cast<Page*>(stack_.top())) != nullptr; },
                          test::kEventWaitMs);
    return page;
  }

  // Loads a page in the active tab, which takes the focus as after any navigation; answers its view.
  std::int64_t browse(const QString& url) {
    test::runTask(browser()->submit(url));
    const QString tab = tabs().state().activeTab()->tabId;
    // The last line dereferences this tab's controller, which may appear only after submit() has
    // finished, so the wait comes first.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return browser()->controllerFor(tab) != nullptr; }, test::kEventWaitMs));
    test::FakeWebviewHosts::settle();
    return browser()->controllerFor(tab)->textureId();
  }

  // Sends the keys to the browser page itself, whichever widget has the focus. The menu test sends
  // them to the focus widget instead, because there the focus is what is being tested.
  void press(QKeySequence keys) {
    QTest::keySequence(browser(), keys);
    test::FakeWebviewHosts::settle();
  }

  varnel::design::PageStack stack_;
  // The browser's handoffs share this registry, so pages a test adds after startApp() can be
  // opened from the menu too.
  std::shared_ptr<varnel::browser::InternalPageRegistry> registry_;
};

TEST_F(LibraryShortcutsTest, ABookmarkChosenFromCtrlBLoadsInTheActiveTabWithoutReloadingItsView) {
  test::runTask(
      app_.store->saveBookmarks({{QStringLiteral("1"), QStringLiteral("https://saved.example/page"),
                                  QStringLiteral("Saved"), std::nullopt, foundation::Time::now()}}));
  startApp();
  test::runTask(container_.read(varnel::app::bookmarkProvider)->ready());
  const std::int64_t view = browse(QStringLiteral("https://first.example/"));
  // Baseline for the check at the end: choosing the bookmark must not raise the number of created
  // views.
  const std::size_t created = hosts_.created.size();

  press(QKeySequence(Qt::CTRL | Qt::Key_B));
  BookmarksPage* bookmarks = shown<BookmarksPage>();
  ASSERT_NE(bookmarks, nullptr);
  ASSERT_EQ(bookmarks->model()->rowCount(), 1);
  const QModelIndex first = bookmarks->model()->index(0);
  // A row has no valid rectangle until the list has laid it out, and a click at the centre of an
  // empty rectangle would miss it.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return bookmarks->list()->visualRect(first).isValid(); }, test::kEventWaitMs));
  // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates.
  QTest::mouseClick(bookmarks->list()->viewport(), Qt::LeftButton, {},
                    bookmarks->list()->visualRect(first).center());

  // The two loads are first.example from browse() and then the bookmark, both in the same view.
  ASSERT_TRUE(QTest::qWaitFor([&] { return hosts_.loadedUrls(view).size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(hosts_.loadedUrls(view).back(), QStringLiteral("https://saved.example/page"));
  EXPECT_EQ(stack_.depth(), 0);
  EXPECT_EQ(hosts_.created.size(), created);
  EXPECT_TRUE(hosts_.disposed.empty());
  EXPECT_TRUE(hosts_.methods(view, QStringLiteral("reload")).empty());
}

TEST_F(LibraryShortcutsTest, CtrlHRemovesAnEntryThenClearsTheStoredHistory) {
  startApp();
  browse(QStringLiteral("https://first.example/"));
  test::runTask(app_.store->addHistory({QStringLiteral("1"), QStringLiteral("https://a.example/"),
                                        QStringLiteral("A"), foundation::Time::now()}));
  test::runTask(app_.store->addHistory({QStringLiteral("2"), QStringLiteral("https://b.example/"),
                                        QStringLiteral("B"), foundation::Time::now()}));
  // The browser reads the history again after each visit it stores; these two came from outside.
  test::runTask(container_.read(varnel::app::historyProvider)->refresh());
  // The count is read rather than assumed, because the visit to first.example may be stored next
  // to the two added entries.
  const qsizetype stored = test::runTask(app_.store->loadHistory()).size();
  ASSERT_GE(stored, 2);

  press(QKeySequence(Qt::CTRL | Qt::Key_H));
  HistoryPage* history = shown<HistoryPage>();
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return history->rows().size() == static_cast<std::size_t>(stored); },
                              test::kEventWaitMs));
  history->showEntrySheet(test::runTask(app_.store->loadHistory())[0]);
  QPushButton* remove = nullptr;
  // The sheet's tiles share one object name, so the right one is found by its text. The search
  // starts at the window, not at the history page.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (auto* tile : stack_.window()->findChildren<QPushButton*>(QStringLiteral("entry-sheet-tile"))) {
          if (tile->text() == QStringLiteral("Remove from history")) remove = tile;
        }
        return remove != nullptr;
      },
      test::kEventWaitMs));
  remove->click();
  // The store is checked first and then the page, as the rows may follow later. With three stored
  // entries both must come down to two.
  ASSERT_TRUE(QTest::qWaitFor([&] { return test::runTask(app_.store->loadHistory()).size() == stored - 1; },
                              test::kEventWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return history->rows().size() == static_cast<std::size_t>(stored - 1); },
                              test::kEventWaitMs));

  history->confirmClear();
  QMessageBox* box = nullptr;
  // The dialog may exist before it is on screen, so both are waited for before its button is
  // clicked.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        box = history->findChild<QMessageBox*>(QStringLiteral("clear-history-dialog"));
        return box != nullptr && box->isVisible();
      },
      test::kEventWaitMs));
  box->findChild<QPushButton*>(QStringLiteral("clear-history-dialog-confirm"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return history->rows().empty(); }, test::kEventWaitMs));
  // Clearing must take the key itself out of the preferences; an empty list stored under it would
  // fail here.
  EXPECT_FALSE(app_.prefs.contains(QString::fromLatin1(varnel::storage::LocalStore::kHistoryKey)));
}

// The menu slides away as the page it opened comes up. Once that page is closed the keys belong to the web
// page again: its shortcuts work, and Enter does not reach an entry of the hidden menu.
TEST_F(LibraryShortcutsTest, APageOpenedFromTheMenuGivesTheKeysBackToTheWebPageWhenItCloses) {
  startApp();
  // QApplication::focusWidget() is null while no window of the application is active, and the
  // steps below send keys to it.
  QApplication::setActiveWindow(&stack_);
  for (const auto page : {varnel::browser::InternalPage::extensions, varnel::browser::InternalPage::settings})
    registry_->add(page, [](const varnel::browser::PageRequest&) { return new QLineEdit; });
  const std::int64_t view = browse(QStringLiteral("https://first.example/"));
  hosts_.load(view, QStringLiteral("https://first.example/"), QStringLiteral("First"));
  QWidget* render = views_.view(view)->findChild<QWidget*>(QStringLiteral("render-widget"));
  render->setFocus(Qt::MouseFocusReason);
  auto* sheet = stack_.findChild<varnel::design::SideSheet*>(QStringLiteral("browser-menu-sidebar"));

  for (const char* label : {"History", "Extensions", "Settings"}) {
    browser()->openMenuSheet();
    // Looked up again on each pass, so that the waits follow the sheet opened in this pass.
    sheet = stack_.findChild<varnel::design::SideSheet*>(QStringLiteral("browser-menu-sidebar"));
    ASSERT_NE(sheet, nullptr);
    // A presence of 1.0 means the sheet has slid in fully; a click on a row that is still moving
    // could miss it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->presence() == 1.0; }, test::kEventWaitMs));
    QTest::mouseClick(browser()->menu()->row(QString::fromUtf8(label)), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stack_.depth() == 1 && !sheet->isVisible(); }, test::kEventWaitMs))
        << label;
    // Escape goes to the widget with the focus, as a real key would, so the opened page must have
    // taken the focus to be closed by it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack_.depth() == 0; }, test::kEventWaitMs)) << label;
    test::FakeWebviewHosts::settle();
    EXPECT_EQ(QApplication::focusWidget(), render) << label;
  }

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(stack_.depth(), 0) << "Enter opened a page of the hidden menu";
  QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_R));
  test::FakeWebviewHosts::settle();
  // Exactly one reload: none would mean the key was lost, two that it was handled twice.
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("reload")).size(), 1U);
  QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_L));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(browser()->toolbar()->field()));
}

}  // namespace
